// Bullets, explosions, enemies and particles call these every fixed step: none may touch the heap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/core/Random.h"
#include "kit/math/MathUtility.h"
#include "kit/math/QuaternionUtility.h"
#include "kit/math/Random32.h"
#include "tests/support/AllocationCounter.h"

using engine::Quaternion;
using engine::Vector3;
using Orvell::MathUtility;
using Orvell::QuaternionUtility;

namespace {

// The zero counts below mean something only if the counter sees what it should.
TEST(NoAllocation, CounterSeesAnAllocation) {
    static void* volatile block;  // volatile: an optimiser may not drop the pair
    test_support::AllocationCounter counter;
    block = ::operator new(16);
    ::operator delete(block);
    block = std::malloc(16);
    std::free(block);
    EXPECT_GE(counter.Count(), 1);
}

TEST(NoAllocation, AMillionVectorAndQuaternionUpdates) {
    Orvell::Random32 random(1);
    engine::Random::State saved = engine::Random::GetState();
    float sink = 0;
    long count;
    {
        test_support::AllocationCounter counter;
        for (int i = 0; i < 1000000; ++i) {
            float t = static_cast<float>(i) * 0.001f;
            Quaternion x = QuaternionUtility::Exp({0.1f, t, -0.2f});
            Vector3 v{std::sin(t), 2, std::cos(t) * 3};
            Vector3 out = MathUtility::GetNearestPointOnLineSegmentTo({0, 0, 0}, {1, 1, 0}, v);
            out += MathUtility::LimitLength(v, 1.5f);
            out += MathUtility::SmoothNormalize(v, 0.5f);
            out += MathUtility::SphereSurfaceDistribution();
            out += QuaternionUtility::Log(x) + QuaternionUtility::Right(x) + QuaternionUtility::Forward(x);
            sink += MathUtility::NormalizeRadian(t) + QuaternionUtility::NormalizeHalfRadian(t) +
                    QuaternionUtility::GetRollAmount(x) + MathUtility::AbsMaxElement(v) +
                    MathUtility::SignedSqrt(-t) + MathUtility::ApproxExp2(t) + MathUtility::ApproxExp3(t) +
                    static_cast<float>(MathUtility::ApproxExp4(t) + MathUtility::ApproxExp3Integrated(t) +
                                       MathUtility::RoundForMoney(1 + t * 1000)) +
                    random.Value() + random.InsideUnitCircle().x;
            sink += out.x + out.y + out.z;
        }
        count = counter.Count();
    }
    engine::Random::SetState(saved);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(std::isfinite(sink));
}

}  // namespace
