#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Random.h"
#include "kit/math/MathUtility.h"
#include "kit/pid/PidController1.h"
#include "kit/pid/PidController3.h"
#include "kit/pid/PidControllerRotation.h"
#include "tests/support/MathExpect.h"

using engine::Quaternion;
using engine::Vector3;
using Orvell::PidController1;
using Orvell::PidController3;
using Orvell::PidControllerRotation;
using Orvell::PidSettings;
using Orvell::PidState;
using test_support::Negated;

namespace {

constexpr float kPi = Orvell::MathUtility::PI;

// kp 2, ki 3, kd 5 on errors 4, 6, 1 (goal 5, 7, 2 from current 1) with dt 0.1:
//   1: 2*4                              = 8      eSum (4+0)/2*0.1 = 0.2
//   2: 2*6 + 3*0.2 + 5*(6-4)/0.1        = 112.6  eSum + (6+4)/2*0.1 = 0.7
//   3: 2*1 + 3*0.7 + 5*(1-6)/0.1        = -245.9 eSum + (1+6)/2*0.1 = 1.05
// The integral term uses the sum from before the step; the first step has no derivative.
TEST(PidController1, StepsFollowTheTrapezoidRuleWithLaggingIntegral) {
    PidSettings settings(2, 3, 5);
    PidController1 pid(settings);
    struct Step {
        float goal, out, eSum;
    } steps[] = {{5, 8, 0.2f}, {7, 112.6f, 0.7f}, {2, -245.9f, 1.05f}};
    for (const auto& s : steps) {
        EXPECT_NEAR(pid.Update(1, s.goal, 0.1f), s.out, 1e-3f);
        EXPECT_NEAR(pid.ErrorSum(), s.eSum, 1e-6f);
        EXPECT_FLOAT_EQ(pid.PrevError(), s.goal - 1);
    }
}

TEST(PidController1, ZeroStepAddsNoIntegralAndNoDerivative) {
    PidSettings settings(2, 3, 5);
    PidController1 pid(settings);
    pid.Update(0, 4, 0.1f);  // eSum 0.2, prevE 4, started
    // A step of 0 would divide by zero in the derivative, so that term is left out and the sum
    // stays, giving 12 + 0.6 = 12.6. The error memory still moves on to 6.
    float out = pid.Update(0, 6, 0);
    EXPECT_TRUE(std::isfinite(out));
    EXPECT_FLOAT_EQ(out, 2 * 6 + 3 * 0.2f);
    EXPECT_FLOAT_EQ(pid.ErrorSum(), 0.2f);
    EXPECT_FLOAT_EQ(pid.PrevError(), 6);
}

TEST(PidController1, FirstUpdateAfterResetIsProportionalOnly) {
    PidSettings settings(2, 3, 5);
    PidController1 pid(settings);
    for (int i = 0; i < 5; ++i) pid.Update(i, 10, 0.1f);
    pid.Reset();
    EXPECT_EQ(pid.ErrorSum(), 0);
    EXPECT_EQ(pid.PrevError(), 0);
    // A leftover flag or sum would add terms here; 2 * 4 = 8 shows both are gone. The new sum
    // starts from a previous error of 0: 4 * 0.1 / 2 = 0.2.
    EXPECT_FLOAT_EQ(pid.Update(1, 5, 0.1f), 2 * 4);
    EXPECT_FLOAT_EQ(pid.ErrorSum(), 4 * 0.1f / 2);
}

// Restore replaces the memory but keeps "started": a controller that has run gets its derivative.
TEST(PidController1, RestoreKeepsStartedResetClearsIt) {
    PidSettings settings(2, 3, 5);
    PidController1 ran(settings);
    ran.Update(0, 1, 0.1f);
    ran.Restore(PidState<float>(2, 1));
    EXPECT_EQ(ran.State().prevE, 2);
    EXPECT_EQ(ran.State().eSum, 1);
    // Proportional 8, integral 3 and derivative 5 * 2 / 0.1 = 100, together 111.
    EXPECT_NEAR(ran.Update(0, 4, 0.1f), 2 * 4 + 3 * 1 + 5 * (4 - 2) / 0.1f, 1e-3f);

    PidController1 fresh(settings);
    fresh.Restore(PidState<float>(2, 1));
    // No update has run yet, so the restored error feeds no derivative: 8 + 3 = 11.
    EXPECT_FLOAT_EQ(fresh.Update(0, 4, 0.1f), 2 * 4 + 3 * 1);
}

TEST(PidSettings, SharedObjectChangesEveryControllerAtTheNextUpdate) {
    PidSettings shared(1, 0, 0);
    PidController1 a(shared);
    PidController3 b(shared);
    PidControllerRotation c(shared);
    Quaternion goal = Quaternion::AngleAxis(90, Vector3::Up());
    EXPECT_FLOAT_EQ(a.Update(0, 2, 0.1f), 2);
    EXPECT_NEAR_V(b.Update({}, {1, 2, 3}, 0.1f), {1, 2, 3}, 1e-5f);
    EXPECT_NEAR_V(c.Update(Quaternion::Identity(), goal, 0.1f, 1), {0, kPi / 2, 0}, 1e-5f);
    shared.kp = 3;
    EXPECT_FLOAT_EQ(a.Update(0, 2, 0), 6);
    EXPECT_NEAR_V(b.Update({}, {1, 2, 3}, 0), {3, 6, 9}, 1e-5f);
    EXPECT_NEAR_V(c.Update(Quaternion::Identity(), goal, 0, 1), {0, 3 * kPi / 2, 0}, 1e-4f);

    PidSettings other(10, 0, 0);
    a.SetSettings(other);
    EXPECT_FLOAT_EQ(a.Update(0, 2, 0), 20);
}

TEST(PidController3, ErrorIsGoalMinusCurrentPerComponent) {
    PidSettings settings(1, 0, 2);
    PidController3 pid(settings);
    EXPECT_NEAR_V(pid.Update({1, 1, 1}, {2, 0, 1}, 0.5f), {1, -1, 0}, 1e-5f);
    // derivative: kd * ((3,0,-1) - (1,-1,0)) / 0.5
    EXPECT_NEAR_V(pid.Update({0, 0, 0}, {3, 0, -1}, 0.5f), Vector3(3, 0, -1) + Vector3(2, 1, -1) * 4, 1e-5f);
    EXPECT_NEAR_V(pid.ErrorSum(), (Vector3(1, -1, 0) * 0.5f + Vector3(4, -1, -1) * 0.5f) * 0.5f, 1e-5f);
}

// kp 1 and a first update return the error itself: axis times the full signed angle, world space.
TEST(PidControllerRotation, ErrorIsTheWorldRotationFromNaturalToGoal) {
    Quaternion yaw90 = Quaternion::AngleAxis(90, Vector3::Up());
    Quaternion tilt = Quaternion::AngleAxis(25, Vector3::Forward());
    Quaternion natural =
        Quaternion::AngleAxis(60, Vector3::Up()) * Quaternion::AngleAxis(-20, Vector3::Right());
    struct Case {
        Quaternion x, r, localToNatural;
        Vector3 want;
    } cases[] = {
        {Quaternion::Identity(), Quaternion::Identity(), Quaternion::Identity(), {0, 0, 0}},
        {yaw90, yaw90, Quaternion::Identity(), {0, 0, 0}},
        // Goal equal to the natural orientation x * L^-1.
        {natural * tilt, natural, tilt, {0, 0, 0}},
        {Quaternion::Identity(), yaw90, Quaternion::Identity(), {0, kPi / 2, 0}},
        {Quaternion::Identity(),
         Quaternion::AngleAxis(-60, Vector3::Right()),
         Quaternion::Identity(),
         {-kPi / 3, 0, 0}},
        // Tilting a body that faces +X about its own right axis turns it about world -Z.
        {yaw90,
         yaw90 * Quaternion::AngleAxis(30, Vector3::Right()),
         Quaternion::Identity(),
         {0, 0, -kPi / 6}},
        // The shorter way: 270 degrees one way is 90 the other.
        {Quaternion::Identity(),
         Quaternion::AngleAxis(270, Vector3::Up()),
         Quaternion::Identity(),
         {0, -kPi / 2, 0}},
    };
    PidSettings settings(1, 0, 0);
    for (const auto& c : cases) {
        PidControllerRotation pid(settings, c.localToNatural);
        EXPECT_NEAR_V(pid.Update(c.x, c.r, 0.02f, 1), c.want, 2e-5f);
    }
}

TEST(PidControllerRotation, HalfTurnFoldsToMinusPi) {
    PidSettings settings(1, 0, 0);
    PidControllerRotation pid(settings);
    // w is exactly 0, a half angle of PI/2. The fold into [-PI/2, PI/2) makes it -PI/2, doubled to
    // -PI, so a half turn has one fixed direction and can be compared exactly.
    Vector3 e = pid.Update(Quaternion::Identity(), Quaternion(0, 1, 0, 0), 0.02f, 1);
    EXPECT_EQ(e, Vector3(0, -kPi, 0));
}

TEST(PidControllerRotation, GoalAndNegatedGoalGiveTheSameError) {
    PidSettings settings(1, 0, 0);
    engine::Random::State saved = engine::Random::GetState();
    engine::Random::InitState(5);
    for (int i = 0; i < 200; ++i) {
        Quaternion x = engine::Random::Rotation(), r = engine::Random::Rotation();
        PidControllerRotation a(settings), b(settings);
        Vector3 ea = a.Update(x, r, 0.02f, 1);
        if (ea.Magnitude() > kPi - 1e-3f) continue;  // a half turn flips by design
        EXPECT_NEAR_V(b.Update(x, Negated(r), 0.02f, 1), ea, 2e-5f);
    }
    engine::Random::SetState(saved);
}

TEST(PidControllerRotation, UpdateRatioScalesTheErrorAndItsMemory) {
    PidSettings settings(1, 1, 1);
    PidControllerRotation full(settings), half(settings);
    Quaternion goal = Quaternion::AngleAxis(40, Vector3::Right());
    for (int i = 0; i < 3; ++i) {
        Vector3 f = full.Update(Quaternion::Identity(), goal, 0.1f, 1);
        Vector3 h = half.Update(Quaternion::Identity(), goal, 0.1f, 0.5f);
        EXPECT_NEAR_V(h, f * 0.5f, 1e-5f);
    }
    EXPECT_NEAR_V(half.ErrorSum(), full.ErrorSum() * 0.5f, 1e-5f);
}

TEST(PidControllerRotation, ResetAndRestoreFollowTheSharedRule) {
    PidSettings settings(1, 0, 10);
    PidControllerRotation pid(settings);
    Quaternion goal = Quaternion::AngleAxis(90, Vector3::Up());
    pid.Update(Quaternion::Identity(), Quaternion::Identity(), 0.1f, 1);
    // Started: derivative of a jump from 0 to PI/2 in 0.1 s.
    EXPECT_NEAR_V(pid.Update(Quaternion::Identity(), goal, 0.1f, 1), {0, kPi / 2 + 10 * (kPi / 2) / 0.1f, 0},
                  1e-3f);
    pid.Reset();
    EXPECT_NEAR_V(pid.Update(Quaternion::Identity(), goal, 0.1f, 1), {0, kPi / 2, 0}, 1e-5f);
    EXPECT_NEAR_V(pid.ErrorSum(), {0, kPi / 2 * 0.05f, 0}, 1e-5f);
}

}  // namespace
