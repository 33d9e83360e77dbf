#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "kit/math/MathUtility.h"
#include "kit/pid/PidControllerAxis.h"
#include "kit/pid/PidControllerRotation.h"
#include "kit/pid/PidDebug.h"
#include "tests/support/MathExpect.h"

using engine::Quaternion;
using engine::Vector3;
using Orvell::PidControllerPitch;
using Orvell::PidControllerRoll;
using Orvell::PidControllerRotationBase;
using Orvell::PidControllerYaw;
using Orvell::PidSettings;

namespace {

constexpr float kPi = Orvell::MathUtility::PI;
constexpr float kPi2 = Orvell::MathUtility::PI2;
constexpr float kDeg = kPi / 180;

enum class Kind { Pitch, Yaw, Roll };

// Builds a new controller per call, so the result is that of a first update: no integral and no
// derivative yet, and the step of 0.02 has no effect on it.
Vector3 Steer(Kind kind, const PidSettings& s, Quaternion localToNatural, Quaternion q, Vector3 goal) {
    switch (kind) {
        case Kind::Pitch:
            return PidControllerPitch(s, localToNatural).Update(q, goal, 0.02f);
        case Kind::Yaw:
            return PidControllerYaw(s, localToNatural).Update(q, goal, 0.02f);
        case Kind::Roll:
            return PidControllerRoll(s, localToNatural).Update(q, goal, 0.02f);
    }
    return {};
}

// With kp 1 the first output is m * angle about the controlled axis, in world space. Goals are
// built by turning the steered axis the left-handed way, so a positive output turns toward them.
TEST(PidControllerAxis, TorqueAboutTheControlledAxisTowardTheGoal) {
    Quaternion yaw90 = Quaternion::AngleAxis(90, Vector3::Up());
    Quaternion id = Quaternion::Identity();
    Vector3 fwd = Vector3::Forward(), up = Vector3::Up(), right = Vector3::Right();
    float lever = std::sqrt(2.0f / 3);  // goal (1, -1, 1)/sqrt(3): |(y, z)| for pitch
    struct Case {
        Kind kind;
        Quaternion localToNatural, q;
        Vector3 goal, want;
    } cases[] = {
        {Kind::Pitch, id, id, Quaternion::AngleAxis(30, right) * fwd, {30 * kDeg, 0, 0}},
        {Kind::Pitch, id, id, Quaternion::AngleAxis(-50, right) * fwd, {-50 * kDeg, 0, 0}},
        {Kind::Yaw, id, id, Quaternion::AngleAxis(30, up) * fwd, {0, 30 * kDeg, 0}},
        {Kind::Yaw, id, id, Quaternion::AngleAxis(-120, up) * fwd, {0, -120 * kDeg, 0}},
        {Kind::Roll, id, id, Quaternion::AngleAxis(30, fwd) * up, {0, 0, 30 * kDeg}},
        {Kind::Roll, id, id, Quaternion::AngleAxis(-70, fwd) * up, {0, 0, -70 * kDeg}},
        // Goal already reached, and goal along the pitch axis itself (no lever).
        {Kind::Pitch, id, id, fwd, {0, 0, 0}},
        {Kind::Pitch, id, id, right, {0, 0, 0}},
        // The lever: pitch toward (1, -1, 1) sees 45 degrees with m = sqrt(2/3).
        {Kind::Pitch, id, id, {1, -1, 1}, {lever * 45 * kDeg, 0, 0}},
        // A body facing +X: its pitch axis is world -Z.
        {Kind::Pitch, id, yaw90, yaw90 * (Quaternion::AngleAxis(30, right) * fwd), {0, 0, -30 * kDeg}},
        // The natural frame is q * L^-1: here it is the identity.
        {Kind::Pitch, yaw90, yaw90, Quaternion::AngleAxis(30, right) * fwd, {30 * kDeg, 0, 0}},
        // Goal length does not matter.
        {Kind::Yaw, id, id, (Quaternion::AngleAxis(30, up) * fwd) * 7, {0, 30 * kDeg, 0}},
    };
    PidSettings settings(1, 0, 0);
    for (const auto& c : cases)
        EXPECT_NEAR_V(Steer(c.kind, settings, c.localToNatural, c.q, c.goal), c.want, 2e-5f);
}

TEST(PidControllerAxis, ScalarStateFollowsTheSharedRule) {
    PidSettings settings(2, 3, 0.5f);
    PidControllerYaw yaw(settings);
    Vector3 goal = Quaternion::AngleAxis(30, Vector3::Up()) * Vector3::Forward();
    EXPECT_NEAR_V(yaw.Update(Quaternion::Identity(), goal, 0.1f), {0, 2 * 30 * kDeg, 0}, 1e-5f);
    EXPECT_NEAR(yaw.PrevError(), 30 * kDeg, 1e-6f);
    EXPECT_NEAR(yaw.ErrorSum(), 30 * kDeg * 0.05f, 1e-6f);
    // Goal reached: proportional 0, integral 3 * eSum, derivative 0.5 * (0 - e) / 0.1.
    EXPECT_NEAR_V(yaw.Update(Quaternion::Identity(), Vector3::Forward(), 0.1f),
                  {0, 3 * 30 * kDeg * 0.05f - 5 * 30 * kDeg, 0}, 1e-5f);
}

// The orientation form steers toward r's forward (pitch, yaw) or up (roll) axis.
TEST(PidControllerAxis, GoalOrientationUsesTheMatchingAxis) {
    PidSettings settings(1, 0, 0);
    PidControllerPitch pitch(settings);
    PidControllerYaw yaw(settings);
    PidControllerRoll roll(settings);
    PidControllerRotationBase* base[] = {&pitch, &yaw, &roll};
    Vector3 want[] = {{20 * kDeg, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR_V(
            base[i]->Update(Quaternion::Identity(), Quaternion::AngleAxis(20, Vector3::Right()), 0.02f),
            want[i], 1e-5f);
    PidControllerRoll roll2(settings);
    EXPECT_NEAR_V(roll2.Update(Quaternion::Identity(), Quaternion::AngleAxis(20, Vector3::Forward()), 0.02f),
                  {0, 0, 20 * kDeg}, 1e-5f);
}

TEST(PidControllerRotationBase, NormalizeRadianWrapsOnce) {
    // One turn at most is added or removed: 10 becomes 3.717, still above PI, so an input must lie
    // within 3 PI of 0 to land in [-PI, PI]. Both ends of that range stay as they are.
    struct Case {
        float in, want;
    } cases[] = {{0, 0},         {kPi, kPi},      {-kPi, -kPi},    {4, 4 - kPi2},
                 {-4, kPi2 - 4}, {10, 10 - kPi2}, {-10, kPi2 - 10}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(PidControllerRotationBase::NormalizeRadian(c.in), c.want) << c.in;
}

class PidDebugTrace : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::SetConsoleEcho(false); }
    void TearDown() override {
        // TearDown runs even when an ASSERT leaves the test early, so the global flag does not
        // stay on and make later tests log.
        Orvell::PidDebug::D = 0;
        engine::Log::SetConsoleEcho(true);
    }
};

TEST_F(PidDebugTrace, OffByDefaultAndOneLinePerUpdateWhenOn) {
    PidSettings settings(1, 0, 0);
    PidControllerPitch pitch(settings);
    PidControllerYaw yaw(settings);
    PidControllerRoll roll(settings);
    Orvell::PidControllerRotation rotation(settings);
    Quaternion id = Quaternion::Identity();
    Vector3 goal = Quaternion::AngleAxis(45, Vector3::Right()) * Vector3::Forward();  // (0, -0.71, 0.71)
    {
        engine::LogCapture capture;
        pitch.Update(id, goal, 0.1f);
        rotation.Update(id, Quaternion::AngleAxis(10, Vector3::Up()), 0.1f, 1);
        EXPECT_TRUE(capture.Entries().empty());
    }
    Orvell::PidDebug::D = 1;
    engine::LogCapture capture;
    // Pitch has already run once. Without this Reset the sum would hold two steps, 0.0393 +
    // 0.0785, and the ES value expected below would not match.
    pitch.Reset();
    pitch.Update(id, goal, 0.1f);
    yaw.Update(id, goal, 0.1f);
    roll.Update(id, Vector3::Up(), 0.1f);
    rotation.Update(id, Quaternion::AngleAxis(10, Vector3::Up()), 0.1f, 1);
    ASSERT_EQ(capture.Entries().size(), 4u);
    const std::string& line = capture.Entries()[0].message;
    // rfind with position 0 can match just at the start, so this is a prefix test.
    EXPECT_EQ(
        line.rfind("Pitch: CZ=(0.00, 0.00, 1.00) CY=(0.00, 1.00, 0.00) GZ=(0.00, -0.71, 0.71) F=0.785", 0),
        0u)
        << line;
    // Each search starts at the previous match, which fixes the order of the keys as well as their
    // presence. ES is 0.7854 * 0.1 / 2 = 0.03927, matched by its first digits.
    size_t at = 0;
    for (const char* key : {" F=", " M=", " R=0.785", " E=0.785", " ES=0.0392"}) {
        size_t next = line.find(key, at);
        ASSERT_NE(next, std::string::npos) << key << " in " << line;
        at = next;
    }
    EXPECT_EQ(capture.Entries()[1].message.rfind("Yaw: CZ=", 0), 0u);
    EXPECT_NE(capture.Entries()[1].message.find(" GZ="), std::string::npos);
    EXPECT_EQ(capture.Entries()[2].message.rfind("Roll: CZ=", 0), 0u);
    // Roll is given an up axis as its goal, so its line shows GY where pitch and yaw show GZ.
    EXPECT_NE(capture.Entries()[2].message.find(" GY="), std::string::npos);
    // The rotation trace is a single entry that spans more than one line, so four updates still
    // make four entries.
    EXPECT_NE(capture.Entries()[3].message.find('\n'), std::string::npos);  // the rotation trace
}

}  // namespace
