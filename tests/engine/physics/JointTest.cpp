// Joints: a ragdoll chain that holds and falls apart, hinge limits, fixed joints, re-connecting.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsScene.h"

namespace physics_test {
namespace {

// A kinematic anchor with a chain of links hanging below it, each a child node of the one above
// (as ragdoll parts are), each jointed to its parent.
struct Chain : PhysicsScene {
    Rigidbody* anchor;
    std::vector<Rigidbody*> links;
    std::vector<CharacterJoint*> joints;

    explicit Chain(int count) {
        Floor();
        Node* top = NodeAt("Anchor", {0, 6, 0});
        anchor = top->AddComponent<Rigidbody>();
        anchor->isKinematic = true;
        top->AddComponent<SphereCollider>()->radius = 0.1f;
        Node* parent = top;
        Rigidbody* parentBody = anchor;
        for (int i = 0; i < count; ++i) {
            Node* n = scene->CreateNode("Link" + std::to_string(i), parent);
            n->SetLocalPosition({0, -0.5f, 0});
            auto* rb = n->AddComponent<Rigidbody>();
            auto* c = n->AddComponent<CapsuleCollider>();
            c->radius = 0.1f;
            c->height = 0.4f;
            auto* j = n->AddComponent<CharacterJoint>();
            j->connectedBody = parentBody;
            j->anchor = {0, 0.25f, 0};
            links.push_back(rb);
            joints.push_back(j);
            parent = n;
            parentBody = rb;
        }
    }
    float Gap(int i) const {
        Vector3 above = i == 0 ? anchor->node().Position() : links[i - 1]->node().Position();
        return Vector3::Distance(above, links[i]->node().Position());
    }
};

TEST(Joints, RagdollChainHoldsUnderGravityAndFallsApartWhenItsJointsGo) {
    Chain s(6);
    // A push so that the chain swings and its joints work.
    s.links.back()->SetVelocity({3, 0, 1});
    s.Step(150);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(s.Gap(i), 0.5f, 0.03f) << "link " << i;
    EXPECT_GT(s.links.back()->node().Position().y, 2.5f);
    EXPECT_EQ(s.anchor->node().Position(), Vector3(0, 6, 0));

    // Cut in the middle: the upper part still hangs, the lower part drops to the floor.
    Destroy(s.joints[3]);
    s.Step(100);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.Gap(i), 0.5f, 0.03f) << "link " << i;
    EXPECT_GT(s.Gap(3), 1.0f);
    EXPECT_LT(s.links[5]->node().Position().y, 0.5f);
    s.manager.EndOfFrame();  // the joint is freed

    for (int i = 0; i < 3; ++i) Destroy(s.joints[i]);
    s.manager.EndOfFrame();
    s.Step(100);
    EXPECT_GT(s.Gap(0), 4.0f);
    for (Rigidbody* rb : s.links) EXPECT_LT(rb->node().Position().y, 0.5f);
}

TEST(Joints, HingeTurnsAboutItsAxisWithinItsLimits) {
    auto hangAngle = [](bool limited, JointLimits limits) {
        PhysicsScene s;
        Node* bar = s.NodeAt("Bar", {1, 5, 0});
        auto* rb = bar->AddComponent<Rigidbody>();
        rb->angularDrag = 4;
        bar->AddComponent<BoxCollider>()->size = {2, 0.2f, 0.2f};
        auto* hinge = bar->AddComponent<HingeJoint>();
        hinge->anchor = {-1, 0, 0};  // the bar's left end, at (0, 5, 0) in the world
        hinge->axis = {0, 0, 1};
        hinge->useLimits = limited;
        hinge->limits = limits;
        s.Step(400);
        Vector3 along = bar->Rotation() * Vector3(1, 0, 0);
        EXPECT_NEAR(along.z, 0, 1e-3f);  // no turn out of the hinge plane
        Vector3 left = bar->TransformPoint({-1, 0, 0});
        EXPECT_NEAR(Vector3::Distance(left, {0, 5, 0}), 0, 0.02f);
        return std::atan2(along.y, along.x) * 57.29578f;
    };
    EXPECT_NEAR(hangAngle(true, {-30, 30}), -30, 3);
    // Lopsided limits: the bar swings down by a negative turn about the axis, which the joint
    // measures from the bar's side (the world's turn relative to it), so the 60 stops it.
    EXPECT_NEAR(hangAngle(true, {-10, 60}), -60, 3);
    EXPECT_NEAR(hangAngle(false, {}), -90, 5);
}

TEST(Joints, FixedJointCarriesTheConnectedBodyAlong) {
    PhysicsScene s({0, 0, 0});
    Rigidbody* a = s.Sphere("A", {0, 0, 0});
    Rigidbody* b = s.Sphere("B", {1.5f, 0.5f, 0});
    b->node().SetRotation(Quaternion::Euler(0, 0, 40));
    auto* j = b->node().AddComponent<FixedJoint>();
    j->connectedBody = a;
    s.Step();
    a->SetVelocity({0, 0, 2});
    a->SetAngularVelocity({0, 1, 0});
    s.Step(100);
    Vector3 rel = a->node().InverseTransformPoint(b->node().Position());
    EXPECT_NEAR(rel.x, 1.5f, 0.02f);
    EXPECT_NEAR(rel.y, 0.5f, 0.02f);
    EXPECT_NEAR(rel.z, 0, 0.02f);
    EXPECT_NEAR(Quaternion::Angle(a->node().Rotation() * Quaternion::Euler(0, 0, 40), b->node().Rotation()),
                0, 1);
    EXPECT_GT(b->node().Position().z, 1);
}

TEST(Joints, ConnectedBodySetAtRunTimeRebuildsTheJoint) {
    PhysicsScene s({0, 0, 0});
    Rigidbody* owner = s.Sphere("Owner", {0, 0, 0});
    Rigidbody* gun = s.Sphere("Gun", {0, 1, 0}, 0.2f);
    auto* j = gun->node().AddComponent<CharacterJoint>();
    j->anchor = {0, -0.5f, 0};
    j->swing1Limit.limit = 180;
    j->swing2Limit.limit = 180;
    j->lowTwistLimit.limit = -180;
    j->highTwistLimit.limit = 180;
    s.Step();  // held to the world for now
    owner->SetVelocity({1, 0, 0});
    s.Step(10);
    EXPECT_NEAR(gun->node().Position().x, 0, 1e-3f);

    j->connectedBody = owner;  // from now on it hangs on the owner
    Vector3 pivotOnOwner = owner->node().InverseTransformPoint(gun->node().TransformPoint(j->anchor));
    s.Step(50);
    EXPECT_GT(owner->node().Position().x, 0.5f);
    Vector3 pivotOnGun = gun->node().TransformPoint(j->anchor);
    EXPECT_NEAR(Vector3::Distance(pivotOnGun, owner->node().TransformPoint(pivotOnOwner)), 0, 0.02f);
}

}  // namespace
}  // namespace physics_test
