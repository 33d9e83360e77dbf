#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Random.h"
#include "kit/math/QuaternionUtility.h"
#include "tests/support/MathExpect.h"

using engine::Quaternion;
using engine::Vector3;
using Orvell::MathUtility;
using Orvell::QuaternionUtility;
using test_support::Negated;

namespace {

constexpr float kPi = MathUtility::PI;
constexpr float kHalfPi = MathUtility::PI_HALF;

TEST(QuaternionUtility, AxesOfARotation) {
    Quaternion yaw90 = Quaternion::AngleAxis(90, Vector3::Up());
    EXPECT_NEAR_V(QuaternionUtility::Forward(yaw90), {1, 0, 0}, 1e-5f);
    EXPECT_NEAR_V(QuaternionUtility::Right(yaw90), {0, 0, -1}, 1e-5f);
    EXPECT_NEAR_V(QuaternionUtility::Up(yaw90), {0, 1, 0}, 1e-5f);
    Quaternion pitch90 = Quaternion::AngleAxis(90, Vector3::Right());
    EXPECT_NEAR_V(QuaternionUtility::Forward(pitch90), {0, -1, 0}, 1e-5f);
    EXPECT_NEAR_V(QuaternionUtility::Up(pitch90), {0, 0, 1}, 1e-5f);
}

// The amount is a sine, not an angle: a roll of 30 degrees lifts the right axis to y = 0.5 and 90
// degrees gives 1, while a pure yaw leaves it level at 0.
TEST(QuaternionUtility, RollAmountIsTheHeightOfTheRightAxis) {
    struct Case {
        Quaternion q;
        float want;
    } cases[] = {
        {Quaternion::Identity(), 0},
        {Quaternion::AngleAxis(30, Vector3::Forward()), 0.5f},
        {Quaternion::AngleAxis(-30, Vector3::Forward()), -0.5f},
        {Quaternion::AngleAxis(90, Vector3::Up()), 0},
        {Quaternion::AngleAxis(90, Vector3::Forward()), 1},
    };
    for (const auto& c : cases) EXPECT_NEAR(QuaternionUtility::GetRollAmount(c.q), c.want, 1e-6f);
    engine::Random::State saved = engine::Random::GetState();
    engine::Random::InitState(7);
    for (int i = 0; i < 200; ++i) {
        Quaternion q = engine::Random::Rotation();
        EXPECT_NEAR(QuaternionUtility::GetRollAmount(q), QuaternionUtility::Right(q).y, 1e-5f);
    }
    engine::Random::SetState(saved);
}

TEST(QuaternionUtility, ToStringListsTheRotatedAxes) {
    EXPECT_EQ(QuaternionUtility::ToString(Quaternion::Identity()),
              "X=(1.00, 0.00, 0.00) Y=(0.00, 1.00, 0.00) Z=(0.00, 0.00, 1.00)");
    EXPECT_EQ(QuaternionUtility::ToString(Quaternion::AngleAxis(90, Vector3::Up())),
              "X=(0.00, 0.00, -1.00) Y=(0.00, 1.00, 0.00) Z=(1.00, 0.00, 0.00)");
}

TEST(QuaternionLog, AxisTimesHalfAngleWithFoldedSign) {
    struct Case {
        Quaternion q;
        Vector3 want;
    } cases[] = {
        {Quaternion::Identity(), {0, 0, 0}},
        {{0, 0, 0, -1}, {0, 0, 0}},
        {Quaternion::AngleAxis(90, Vector3::Up()), {0, kPi / 4, 0}},
        {Quaternion::AngleAxis(-60, Vector3::Right()), {-kPi / 6, 0, 0}},
        // 270 degrees is -90: the half angle 135 degrees folds to -45.
        {Quaternion::AngleAxis(270, Vector3::Up()), {0, -kPi / 4, 0}},
        // Exactly a half turn: the half angle PI/2 folds to -PI/2.
        {{0, 0, 1, 0}, {0, 0, -kHalfPi}},
    };
    for (const auto& c : cases) EXPECT_NEAR_V(QuaternionUtility::Log(c.q), c.want, 1e-5f);
}

TEST(QuaternionLog, QAndMinusQAgreeAndExpInvertsLog) {
    engine::Random::State saved = engine::Random::GetState();
    engine::Random::InitState(99);
    for (int i = 0; i < 500; ++i) {
        Quaternion q = engine::Random::Rotation();
        if (std::fabs(q.w) < 1e-3f) continue;  // at a half turn the fold flips the sign by design
        Vector3 ln = QuaternionUtility::Log(q);
        EXPECT_NEAR_V(QuaternionUtility::Log(Negated(q)), ln, 1e-5f);
        Quaternion back = QuaternionUtility::Exp(ln);
        EXPECT_GE(back.w, 0.0f);
        EXPECT_NEAR_V(back, q.w >= 0 ? q : Negated(q), 2e-5f);
    }
    engine::Random::SetState(saved);
}

TEST(QuaternionExp, ValuesAndWrapping) {
    EXPECT_NEAR_V(QuaternionUtility::Exp({0, 0, 0}), Quaternion::Identity(), 1e-5f);
    EXPECT_NEAR_V(QuaternionUtility::Exp({0, kPi / 4, 0}), Quaternion::AngleAxis(90, Vector3::Up()), 1e-5f);
    // A half angle beyond PI wraps by PI: the same rotation.
    EXPECT_NEAR_V(QuaternionUtility::Exp({0, kPi + kPi / 4, 0}), Quaternion::AngleAxis(90, Vector3::Up()),
                  1e-5f);
    // Half angle 3PI/4 folds to -PI/4 about the same axis, i.e. -90 degrees, with w >= 0.
    EXPECT_NEAR_V(QuaternionUtility::Exp({0, 3 * kPi / 4, 0}), Quaternion::AngleAxis(-90, Vector3::Up()),
                  1e-5f);
}

TEST(NormalizeHalfRadian, IntoMinusHalfPiToHalfPi) {
    // Exact comparisons pin the half-open range: +PI/2 maps to the lower end, and -PI/2 stays put.
    EXPECT_EQ(QuaternionUtility::NormalizeHalfRadian(kHalfPi), -kHalfPi);
    EXPECT_EQ(QuaternionUtility::NormalizeHalfRadian(-kHalfPi), -kHalfPi);
    struct Case {
        float in, want;
    } cases[] = {
        {0, 0},
        {kPi / 4, kPi / 4},
        {-kPi / 4, -kPi / 4},
        {kPi, 0},
        {-kPi, 0},
        {3 * kPi / 4, -kPi / 4},
        {-3 * kPi / 4, kPi / 4},
        {10, 10 - 3 * kPi},
        {-10, 3 * kPi - 10},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(QuaternionUtility::NormalizeHalfRadian(c.in), c.want, 2e-6f) << c.in;
    for (float t = -20; t < 20; t += 0.0173f) {
        float r = QuaternionUtility::NormalizeHalfRadian(t);
        EXPECT_TRUE(r >= -kHalfPi && r < kHalfPi) << t;
        // tan has period PI, so matching tangents show that r differs from t by a whole multiple
        // of PI. The tolerance grows with 1 + tan^2, the slope of tan, because near the poles a
        // tiny angle error is magnified.
        EXPECT_NEAR(std::tan(r), std::tan(t), 1e-3f * (1 + std::tan(t) * std::tan(t))) << t;
    }
}

}  // namespace
