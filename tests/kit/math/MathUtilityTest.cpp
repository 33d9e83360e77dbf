#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Random.h"
#include "kit/math/MathUtility.h"
#include "kit/math/Trunc.h"
#include "tests/support/MathExpect.h"

using engine::Vector3;
using Orvell::MathUtility;

namespace {

constexpr float kPi = MathUtility::PI;
constexpr float kPi2 = MathUtility::PI2;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// INT32_MIN has two meanings here: the true result for -2147483648.0 and the answer for whatever
// does not fit, so a caller cannot tell them apart. A bare C++ cast of an out-of-range double
// would be undefined.
TEST(TruncToInt32, TowardZeroAndMostNegativeWhenItDoesNotFit) {
    struct Case {
        double in;
        int32_t want;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.5, 0},
        {-0.5, 0},
        {2147483647.0, 2147483647},
        {-2147483648.0, -2147483647 - 1},
        {kInf, INT32_MIN},
        {-kInf, INT32_MIN},
        {kNaN, INT32_MIN},
        {3e9, INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(Orvell::TruncToInt32(c.in), c.want) << c.in;
}

TEST(RoundForMoney, TwoSignificantDigitsWithTheFormulasRounding) {
    struct Case {
        double in, want;
    } cases[] = {
        {1234, 1200.0000000000002}, {999, 1000}, {99, 99}, {9.96, 10}, {150, 150}, {0.123, 0.1},
        {1250, 1200.0000000000002},
    };
    // The comparison is exact, so even the trailing 2 in 1200.0000000000002 is part of the
    // contract, and reordering the arithmetic can break it. 1250 is 12.5 hundreds and goes to the
    // even 12. 0.123 gives 0.1, so an amount below 1 can keep fewer than two digits.
    for (const auto& c : cases) EXPECT_EQ(MathUtility::RoundForMoney(c.in), c.want) << c.in;
}

TEST(RoundForMoney, ResultHasAtMostTwoSignificantDigitsAndStaysClose) {
    // Growing by 37% a step covers twelve decades in about 88 samples with varied leading digits.
    for (double x = 1; x < 1e12; x *= 1.37) {
        double r = MathUtility::RoundForMoney(x);
        // The place value of the second digit of r. For r = 1200 the logarithm floors to 3, so the
        // unit is 100 and r / unit is 12, a whole number.
        double unit = std::pow(10.0, std::floor(std::log10(r)) - 1);
        EXPECT_NEAR(r / unit, std::round(r / unit), 1e-9) << x;
        // Rounding moves x by at most half a unit. That weighs most when r starts with 10: for r =
        // 1000 the unit is 100, and half of it is 5% of r.
        EXPECT_LE(std::fabs(r - x), 0.05 * r + 1e-9) << x;
    }
}

// Amounts the formula does not cover: zero stays 0, a negative rounds like its magnitude, NaN is 0,
// an infinite amount stays infinite (the bare formula would make it -0).
TEST(RoundForMoney, ZeroNegativeAndNaNStaySafe) {
    EXPECT_EQ(MathUtility::RoundForMoney(0.0), 0.0);
    // Negative zero compares equal to 0.0, so the sign bit needs its own check.
    EXPECT_FALSE(std::signbit(MathUtility::RoundForMoney(0.0)));
    EXPECT_EQ(MathUtility::RoundForMoney(-1234), -1200.0000000000002);
    EXPECT_EQ(MathUtility::RoundForMoney(-0.123), -0.1);
    EXPECT_EQ(MathUtility::RoundForMoney(kNaN), 0.0);
    EXPECT_EQ(MathUtility::RoundForMoney(kInf), kInf);
    EXPECT_EQ(MathUtility::RoundForMoney(-kInf), -kInf);
    EXPECT_EQ(MathUtility::RoundForMoney(1e300), 1e300);
}

// The input's sign decides which end of the range is open: inputs from 0 up land in [-pi, pi) and
// negative ones in (-pi, pi]. For 100 the nearest whole number of turns is 16, leaving about
// -0.53.
TEST(NormalizeRadian, WrapsIntoOneTurnWithSignDependentEnds) {
    struct Case {
        float in, want;
    } cases[] = {
        {0, 0},
        {kPi, -kPi},
        {-kPi, kPi},
        {kPi2, 0},
        {-kPi2, 0},
        {3, 3},
        {4, 4 - kPi2},
        {-4, kPi2 - 4},
        {7, 7 - kPi2},
        {-7, kPi2 - 7},
        {100, 100 - 16 * kPi2},
        {-100, 16 * kPi2 - 100},
    };
    for (const auto& c : cases) EXPECT_NEAR(MathUtility::NormalizeRadian(c.in), c.want, 2e-5f) << c.in;
    // The ends must match exactly, as the table's tolerance would accept a value just past them.
    EXPECT_EQ(MathUtility::NormalizeRadian(kPi), -kPi);
    EXPECT_EQ(MathUtility::NormalizeRadian(-kPi), kPi);
}

TEST(NormalizeRadian, SweepStaysInRangeAndKeepsTheAngle) {
    for (float x = -50; x <= 50; x += 0.0137f) {
        float a = MathUtility::NormalizeRadian(x);
        if (x >= 0) {
            EXPECT_TRUE(a >= -kPi && a < kPi) << x;
        } else {
            EXPECT_TRUE(a > -kPi && a <= kPi) << x;
        }
        // Cosine alone cannot tell an angle from its negative; together with sine it fixes the
        // angle up to whole turns.
        EXPECT_NEAR(std::cos(a), std::cos(x), 1e-4f) << x;
        EXPECT_NEAR(std::sin(a), std::sin(x), 1e-4f) << x;
    }
}

TEST(GetNearestPointOnLineSegmentTo, ClampsToTheEnds) {
    Vector3 l0{0, 0, 0}, l1{2, 0, 0};
    struct Case {
        Vector3 p, want;
    } cases[] = {
        {{-1, 1, 0}, l0}, {{-5, 0, 0}, l0},       {{3, -1, 0}, l1},
        {{9, 2, 2}, l1},  {{1, 0, 0}, {1, 0, 0}}, {{0.5f, 2, 3}, {0.5f, 0, 0}},
        {{2, 0, 0}, l1},  {{0, 0, 0}, l0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR_V(MathUtility::GetNearestPointOnLineSegmentTo(l0, l1, c.p), c.want, 1e-5f);
    // A slanted segment: the projection of p lies inside.
    EXPECT_NEAR_V(MathUtility::GetNearestPointOnLineSegmentTo({1, 1, 1}, {3, 3, 1}, {3, 1, 5}), {2, 2, 1},
                  1e-5f);
}

// A zero-length segment (a capsule with no axis) gives its one point instead of NaN.
TEST(GetNearestPointOnLineSegmentTo, ZeroLengthSegmentGivesItsPoint) {
    Vector3 l{1, 2, 3};
    EXPECT_EQ(MathUtility::GetNearestPointOnLineSegmentTo(l, l, {5, 5, 5}), l);
    EXPECT_EQ(MathUtility::GetNearestPointOnLineSegmentTo(l, l, l), l);
}

TEST(LimitLength, ShortensOnlyLongerVectors) {
    EXPECT_EQ(MathUtility::LimitLength({3, 4, 0}, 5), Vector3(3, 4, 0));  // exactly at the limit
    EXPECT_EQ(MathUtility::LimitLength({0.3f, 0.4f, 0}, 5), Vector3(0.3f, 0.4f, 0));
    EXPECT_EQ(MathUtility::LimitLength({0, 0, 0}, 1), Vector3(0, 0, 0));
    EXPECT_EQ(MathUtility::LimitLength({0, 0, 0}, 0), Vector3(0, 0, 0));
    EXPECT_NEAR_V(MathUtility::LimitLength({6, 8, 0}, 5), {3, 4, 0}, 1e-5f);
    EXPECT_NEAR_V(MathUtility::LimitLength({0, -10, 0}, 0.5f), {0, -0.5f, 0}, 1e-5f);
    EXPECT_NEAR_V(MathUtility::LimitLength({1, 2, 3}, 0), {0, 0, 0}, 1e-5f);
}

TEST(SmoothNormalize, UnitAboveThresholdLinearBelowContinuousAtIt) {
    EXPECT_NEAR_V(MathUtility::SmoothNormalize({3, 4, 0}, 5), {0.6f, 0.8f, 0}, 1e-5f);  // |v| == threshold
    EXPECT_NEAR(MathUtility::SmoothNormalize({3.0001f, 4, 0}, 5).Magnitude(), 1.0f, 1e-6f);
    EXPECT_NEAR(MathUtility::SmoothNormalize({2.9999f, 4, 0}, 5).Magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR_V(MathUtility::SmoothNormalize({30, 40, 0}, 5), {0.6f, 0.8f, 0}, 1e-5f);
    EXPECT_NEAR_V(MathUtility::SmoothNormalize({0.3f, 0.4f, 0}, 5), {0.06f, 0.08f, 0}, 1e-5f);
}

TEST(MathUtility, SmallScalarHelpers) {
    struct Case {
        float got, want;
    } cases[] = {
        {MathUtility::SignedSqrt(-4), -2},
        {MathUtility::SignedSqrt(4), 2},
        {MathUtility::SignedSqrt(0), 0},
        {MathUtility::AbsMaxElement({0, 0, 0}), 0},
        {MathUtility::AbsMaxElement({-3, 2, 1}), 3},
        {MathUtility::AbsMaxElement({1, -5, 4}), 5},
        {MathUtility::AbsMaxElement({0.5f, 0.25f, -7}), 7},
        {MathUtility::ApproxExp2(1), 2.5f},
        {MathUtility::ApproxExp2(-2), 1},
    };
    // Exact comparison works because each expected value is representable as a float.
    // ApproxExp2(-2), for example, is 1 - 2 + 2 = 1.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(MathUtility, ExponentialApproximationsHaveTheirCoefficients) {
    for (double x : {-2.0, -0.5, 0.0, 0.3, 1.0, 2.0, 5.0}) {
        double x2 = x * x, x3 = x2 * x, x4 = x3 * x;
        // The tolerance grows with the largest power, because rounding errors scale with the terms
        // being added.
        double tol = 1e-12 * (1 + x4);
        EXPECT_NEAR(MathUtility::ApproxExp3(x), 1 + x + x2 / 2 + x3 / 6, tol) << x;
        EXPECT_NEAR(MathUtility::ApproxExp4(x), 1 + x + x2 / 2 + x3 / 6 + x4 / 24, tol) << x;
        // Not the integral of ApproxExp3: the coefficients are 1, 1, 1/4, 1/18.
        EXPECT_NEAR(MathUtility::ApproxExp3Integrated(x), x + x2 + x3 / 4 + x4 / 18, tol) << x;
    }
    EXPECT_EQ(MathUtility::ApproxExp3(1.0), 2.6666666666666665);
    EXPECT_EQ(MathUtility::ApproxExp3(1.0f), 2.6666667f);
    // The float overload must equal the double result rounded once to float; summing in float
    // could differ in the last bit.
    EXPECT_EQ(MathUtility::ApproxExp3(0.1f),
              static_cast<float>(MathUtility::ApproxExp3(static_cast<double>(0.1f))));
}

// Draws from the engine's global source; the fixture keeps other tests' sequences untouched.
class MathUtilityRandom : public ::testing::Test {
protected:
    // The state is saved before seeding, or TearDown would restore the test's own seed. A fixed
    // seed makes the draws repeatable, so the statistical bounds do not fail by chance from one
    // run to the next.
    void SetUp() override {
        saved_ = engine::Random::GetState();
        engine::Random::InitState(20240611u);
    }
    void TearDown() override { engine::Random::SetState(saved_); }

private:
    engine::Random::State saved_{};
};

TEST_F(MathUtilityRandom, SphereSurfaceDistributionIsUniformOnTheSphere) {
    constexpr int n = 40000;
    Vector3 mean;
    double xx = 0, zz = 0, upper = 0;
    for (int i = 0; i < n; ++i) {
        Vector3 v = MathUtility::SphereSurfaceDistribution();
        ASSERT_NEAR(v.Magnitude(), 1.0f, 1e-5f);
        mean += v / n;
        xx += v.x * v.x / n;
        zz += v.z * v.z / n;
        upper += (v.z > 0.5f) ? 1.0 / n : 0.0;
    }
    EXPECT_NEAR_V(mean, {0, 0, 0}, 0.02f);
    EXPECT_NEAR(xx, 1.0 / 3, 0.01);
    EXPECT_NEAR(zz, 1.0 / 3, 0.01);
    EXPECT_NEAR(upper, 0.25, 0.01);  // the cap above z = 0.5 holds a quarter of the sphere's area
}

// A Poisson count has equal mean and variance, here 3 * 2 = 6, so checking both tests the spread
// as well as the average.
TEST_F(MathUtilityRandom, PoissonDistributionHasMeanAndVarianceRateTimesDuration) {
    constexpr int n = 20000;
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
        int k = MathUtility::PoissonDistribution(3, 2);
        ASSERT_GE(k, 0);
        sum += k;
        sum2 += static_cast<double>(k) * k;
    }
    double mean = sum / n, var = sum2 / n - mean * mean;
    EXPECT_NEAR(mean, 6, 0.1);
    EXPECT_NEAR(var, 6, 0.3);
}

// Arguments that would never let the loop reach the duration end it at once.
TEST_F(MathUtilityRandom, PoissonDistributionEdgeArgumentsReturn) {
    EXPECT_EQ(MathUtility::PoissonDistribution(3, 0), 0);
    EXPECT_EQ(MathUtility::PoissonDistribution(3, -1), 0);
    EXPECT_EQ(MathUtility::PoissonDistribution(0, 5), 0);
    EXPECT_EQ(MathUtility::PoissonDistribution(-2, 5), 0);
    EXPECT_EQ(MathUtility::PoissonDistribution(3, std::numeric_limits<float>::quiet_NaN()), 0);
    // An infinite duration has no finite count, so the result is the largest int32 and the call
    // still returns.
    EXPECT_EQ(MathUtility::PoissonDistribution(3, std::numeric_limits<float>::infinity()), INT32_MAX);
}

// At rate 4 the mean interval is 1 / 4 and the variance is 1 / 16 = 0.0625. An interval of exactly
// 0 is allowed.
TEST_F(MathUtilityRandom, ExponentialIntervalHasMeanOneOverRate) {
    constexpr int n = 40000;
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
        float t = MathUtility::ExponentialDistributionInterval(4);
        ASSERT_GE(t, 0.0f);
        sum += t;
        sum2 += static_cast<double>(t) * t;
    }
    double mean = sum / n, var = sum2 / n - mean * mean;
    EXPECT_NEAR(mean, 0.25, 0.005);
    EXPECT_NEAR(var, 0.0625, 0.004);
}

}  // namespace
