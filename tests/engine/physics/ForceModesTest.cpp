// Force and torque modes, drag, gravity and the angular-speed cap, checked after one step.
#include <gtest/gtest.h>

#include "PhysicsScene.h"
#include "tests/support/MathExpect.h"

namespace physics_test {
namespace {

struct ModeCase {
    ForceMode mode;
    float scale;  // expected change = value * scale, for mass 2 and inertia 0.2 (sphere r 0.5)
};

// The first case is for the force, the second for the torque; both halves of a pair use the same
// mode.
class ForceModeTest : public ::testing::TestWithParam<std::pair<ModeCase, ModeCase>> {};

// Names a case by its force half only, indexing by the enum's integer value, so the strings must
// follow the order of ForceMode and no two pairs may share a linear mode.
std::string ModeName(const ::testing::TestParamInfo<std::pair<ModeCase, ModeCase>>& info) {
    static const char* const names[] = {"Force", "Acceleration", "Impulse", "VelocityChange"};
    return names[static_cast<int>(info.param.first.mode)];
}

// A sphere of mass 2 and radius 0.5: inertia 0.4 * 2 * 0.25 = 0.2 about every axis.
TEST_P(ForceModeTest, VelocityChangeAfterOneStep) {
    auto [linear, angular] = GetParam();
    PhysicsScene s({0, 0, 0});
    Rigidbody* rb = s.Sphere("Ball", {0, 0, 0}, 0.5f, 2);
    rb->maxAngularVelocity = 100;
    s.Step();  // the body joins the world
    Vector3 value{1, 2, 3};
    rb->AddForce(value, linear.mode);
    rb->AddTorque(value, angular.mode);
    // Forces wait for the step.
    EXPECT_EQ(rb->Velocity(), Vector3());
    EXPECT_EQ(rb->AngularVelocity(), Vector3());
    s.Step();
    EXPECT_NEAR_V(rb->Velocity(), value * linear.scale, 1e-5f);
    EXPECT_NEAR_V(rb->AngularVelocity(), value * angular.scale, 1e-4f);
}

// Force is multiplied by the step time and divided by mass or inertia, Acceleration only
// multiplied, Impulse only divided (1 / 2 = 0.5 and 1 / 0.2 = 5), VelocityChange neither.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Values(
        std::pair{ModeCase{ForceMode::Force, kDt / 2}, ModeCase{ForceMode::Force, kDt / 0.2f}},
        std::pair{ModeCase{ForceMode::Acceleration, kDt}, ModeCase{ForceMode::Acceleration, kDt}},
        std::pair{ModeCase{ForceMode::Impulse, 0.5f}, ModeCase{ForceMode::Impulse, 5.0f}},
        std::pair{ModeCase{ForceMode::VelocityChange, 1.0f}, ModeCase{ForceMode::VelocityChange, 1.0f}}),
    ModeName);

TEST(TorqueModes, AccelerationIgnoresInertiaWhileForceDoesNot) {
    PhysicsScene s({0, 0, 0});
    Rigidbody* light = s.Sphere("Light", {0, 0, 0}, 0.5f, 1);
    Node* boxNode = s.NodeAt("Heavy", {5, 0, 0});
    boxNode->SetRotation(Quaternion::Euler(30, 40, 50));
    auto* heavy = boxNode->AddComponent<Rigidbody>();
    heavy->mass = 7;
    heavy->angularDrag = 0;
    boxNode->AddComponent<BoxCollider>()->size = {1, 2, 3};
    s.Step();

    // About the box's own z axis (a principal axis), so no gyroscopic coupling.
    Vector3 alpha = boxNode->Rotation() * Vector3(0, 0, 2);
    light->AddTorque(alpha, ForceMode::Acceleration);
    heavy->AddTorque(alpha, ForceMode::Acceleration);
    s.Step();
    EXPECT_NEAR_V(light->AngularVelocity(), alpha * kDt, 1e-5f);
    EXPECT_NEAR_V(heavy->AngularVelocity(), alpha * kDt, 1e-5f);

    light->SetAngularVelocity({});
    heavy->SetAngularVelocity({});
    light->AddTorque(alpha, ForceMode::Force);
    heavy->AddTorque(alpha, ForceMode::Force);
    s.Step();
    float lightInertia = 0.4f * 1 * 0.25f;
    float heavyInertia = 7 * (1.0f * 1 + 2.0f * 2) / 12;  // about z of a 1 x 2 x 3 box
    EXPECT_NEAR_V(light->AngularVelocity(), alpha * (kDt / lightInertia), 1e-5f);
    EXPECT_NEAR_V(heavy->AngularVelocity(), alpha * (kDt / heavyInertia), 1e-5f);
}

TEST(ForceModes, ForceAtPositionAddsTheTorqueAboutTheCentreOfMass) {
    PhysicsScene s({0, 0, 0});
    Rigidbody* rb = s.Sphere("Ball", {3, 0, 0}, 0.5f, 2);
    rb->maxAngularVelocity = 100;
    s.Step();
    rb->AddForceAtPosition({0, 1, 0}, {4, 0, 0}, ForceMode::Impulse);
    s.Step();
    EXPECT_NEAR_V(rb->Velocity(), {0, 0.5f, 0}, 1e-5f);
    EXPECT_NEAR_V(rb->AngularVelocity(), {0, 0, 5}, 1e-4f);  // (1,0,0) x (0,1,0) / 0.2
}

// The setting, or a live mass that leaves the setting as loaded: the world takes either at once.
TEST(ForceModes, MassChangedAtRunTimeScalesLinearAndAngularResponse) {
    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "SetLiveMass" : "mass");
        PhysicsScene s({0, 0, 0});
        Rigidbody* rb = s.Sphere("Ball", {0, 0, 0}, 0.5f, 1);
        rb->maxAngularVelocity = 100;
        s.Step();
        if (live)
            rb->SetLiveMass(4);
        else
            rb->mass = 4;
        rb->AddForce({8, 0, 0}, ForceMode::Impulse);
        rb->AddTorque({0, 8, 0}, ForceMode::Impulse);
        s.Step();
        EXPECT_NEAR_V(rb->Velocity(), {2, 0, 0}, 1e-5f);
        EXPECT_NEAR_V(rb->AngularVelocity(), {0, 8 / (0.4f * 4 * 0.25f), 0}, 1e-4f);
        EXPECT_EQ(rb->mass, live ? 1.0f : 4.0f);
        EXPECT_EQ(rb->LiveMass(), 4.0f);
    }
}

TEST(ForceModes, VelocitySetDirectlyActsAtOnceAndMovesTheNode) {
    PhysicsScene s({0, 0, 0});
    Rigidbody* rb = s.Sphere("Ball", {0, 0, 0});
    rb->SetVelocity({1, 0, 0});  // before the body joins the world
    EXPECT_EQ(rb->Velocity(), Vector3(1, 0, 0));
    s.Step();
    EXPECT_NEAR(rb->node().Position().x, kDt, 1e-6f);
    // Reads back with no step between, unlike AddForce, whose effect waits for one.
    rb->SetVelocity({0, 0, 2});
    EXPECT_EQ(rb->Velocity(), Vector3(0, 0, 2));
}

// A pooled shot: kinematic (it exploded last time), maybe parked inactive, then made dynamic,
// placed and launched between two steps. The launch must survive the switch.
TEST(ForceModes, BodyMadeDynamicKeepsTheVelocityAndForcesGivenRightAfter) {
    for (bool parked : {false, true}) {
        SCOPED_TRACE(parked ? "re-activated" : "in the world");
        PhysicsScene s({0, 0, 0});
        Rigidbody* shot = s.Sphere("Shot", {0, 0, 0}, 0.1f);
        shot->isKinematic = true;
        shot->maxAngularVelocity = 100;
        s.Step();
        if (parked) {
            shot->node().SetActive(false);
            s.Step();
            shot->node().SetActive(true);
        }
        shot->isKinematic = false;
        shot->SetPosition({5, 0, 0});
        shot->SetVelocity({10, 0, 0});
        shot->SetAngularVelocity({0, 3, 0});
        shot->AddForce({0, 2, 0}, ForceMode::VelocityChange);
        EXPECT_EQ(shot->Velocity(), Vector3(10, 0, 0));
        s.Step();
        EXPECT_NEAR_V(shot->Velocity(), {10, 2, 0}, 1e-5f);
        EXPECT_NEAR_V(shot->AngularVelocity(), {0, 3, 0}, 1e-5f);
        EXPECT_NEAR_V(shot->node().Position(), {5 + 10 * kDt, 2 * kDt, 0}, 1e-5f);

        // Made kinematic again: it stops, and code can no longer push it.
        shot->isKinematic = true;
        shot->SetVelocity({0, 0, 7});
        shot->AddForce({0, 0, 7}, ForceMode::VelocityChange);
        Vector3 at = shot->node().Position();
        s.Step(3);
        EXPECT_NEAR_V(shot->node().Position(), at, 1e-5f);
        EXPECT_NEAR_V(shot->Velocity(), {}, 1e-5f);
    }
}

TEST(ForceModes, GravityDragAndKinematic) {
    PhysicsScene s;
    Rigidbody* falling = s.Sphere("Falling", {0, 10, 0});
    Rigidbody* floating = s.Sphere("Floating", {3, 10, 0});
    floating->useGravity = false;
    Rigidbody* dragged = s.Sphere("Dragged", {6, 10, 0});
    dragged->useGravity = false;
    dragged->drag = 2;
    dragged->angularDrag = 3;
    dragged->maxAngularVelocity = 100;
    Rigidbody* kinematic = s.Sphere("Kinematic", {9, 10, 0});
    kinematic->isKinematic = true;
    s.Step();
    EXPECT_NEAR(falling->Velocity().y, -9.81f * kDt, 1e-5f);
    EXPECT_EQ(floating->Velocity(), Vector3());

    dragged->SetVelocity({10, 0, 0});
    dragged->SetAngularVelocity({0, 10, 0});
    kinematic->AddForce({0, 100, 0}, ForceMode::VelocityChange);
    s.Step();
    // Drag divides by 1 + kDt * drag, so a large positive drag slows the body towards zero without
    // ever reversing it.
    EXPECT_NEAR(dragged->Velocity().x, 10 / (1 + kDt * 2), 1e-4f);
    EXPECT_NEAR(dragged->AngularVelocity().y, 10 / (1 + kDt * 3), 1e-4f);
    EXPECT_EQ(kinematic->node().Position(), Vector3(9, 10, 0));
}

TEST(MaxAngularVelocity, SpinIsCappedAtEveryStep) {
    PhysicsScene s({0, 0, 0});
    Rigidbody* byDefault = s.Sphere("Default", {0, 0, 0});
    Rigidbody* raised = s.Sphere("Raised", {3, 0, 0});
    raised->maxAngularVelocity = 62.831856f;
    s.Step();
    byDefault->SetAngularVelocity({0, 50, 0});
    // VelocityChange adds 500 whatever the inertia, far above even the raised cap.
    raised->AddTorque({0, 0, 500}, ForceMode::VelocityChange);
    s.Step();
    EXPECT_NEAR(byDefault->AngularVelocity().Magnitude(), 7.0f, 1e-4f);
    EXPECT_NEAR(raised->AngularVelocity().Magnitude(), 62.831856f, 1e-3f);
    // The cap is not a one-off: spin pushed up again is capped again.
    byDefault->AddTorque({0, 300, 0}, ForceMode::Acceleration);
    s.Step();
    EXPECT_NEAR(byDefault->AngularVelocity().Magnitude(), 7.0f, 1e-4f);
}

}  // namespace
}  // namespace physics_test
