// An enemy runs up to nine controllers per fixed step: an update must not touch the heap.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/math/QuaternionUtility.h"
#include "kit/pid/PidController1.h"
#include "kit/pid/PidController3.h"
#include "kit/pid/PidControllerAxis.h"
#include "kit/pid/PidControllerRotation.h"
#include "tests/support/AllocationCounter.h"

using engine::Quaternion;
using engine::Vector3;
using namespace Orvell;

namespace {

TEST(NoAllocation, AMillionPidUpdates) {
    PidSettings settings(2, 0.5f, 0.1f);
    PidController1 c1(settings);
    PidController3 c3(settings);
    PidControllerRotation rotation(settings, Quaternion::AngleAxis(10, Vector3::Forward()));
    PidControllerPitch pitch(settings);
    PidControllerYaw yaw(settings);
    PidControllerRoll roll(settings);
    float sink = 0;
    long count;
    {
        test_support::AllocationCounter counter;
        for (int i = 0; i < 1000000; ++i) {
            float t = static_cast<float>(i) * 0.001f;
            Quaternion x = QuaternionUtility::Exp({0.3f * t, t, 0.2f});
            Quaternion goal = QuaternionUtility::Exp({0.1f, -t, -0.2f});
            Vector3 v{std::sin(t), 2, std::cos(t) * 3};
            sink += c1.Update(t, 1, 0.02f);
            Vector3 out = c3.Update(v, {1, 2, 3}, 0.02f);
            out += rotation.Update(x, goal, 0.02f, 1);
            out += pitch.Update(x, QuaternionUtility::Forward(goal), 0.02f);
            out += yaw.Update(x, goal, 0.02f);
            out += roll.Update(x, QuaternionUtility::Up(goal), 0.02f);
            sink += out.x + out.y + out.z;
            if (i % 1000 == 999) {  // keep the integrals bounded, as actors do when motions restart
                c1.Reset();
                c3.Reset();
                rotation.Reset();
                pitch.Reset();
                yaw.Reset();
                roll.Reset();
            }
        }
        count = counter.Count();
    }
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(std::isfinite(sink));
}

}  // namespace
