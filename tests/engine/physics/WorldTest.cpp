// The world as a whole: explicit stepping, separate worlds, determinism, nodes moved by code,
// activation, compound bodies and scale.
#include <gtest/gtest.h>

#include <cstring>

#include "PhysicsScene.h"

namespace physics_test {
namespace {

TEST(World, NeverStepsByItself) {
    PhysicsScene s;
    Rigidbody* ball = s.Sphere("Ball", {0, 5, 0});
    s.manager.Update();
    s.manager.EndOfFrame();
    s.world->SyncTransforms();
    EXPECT_EQ(ball->node().Position(), Vector3(0, 5, 0));
    s.world->Step(0);
    s.world->Step(-1);
    EXPECT_EQ(ball->node().Position(), Vector3(0, 5, 0));
    s.Step();
    EXPECT_LT(ball->node().Position().y, 5);
}

TEST(World, TwoWorldsDoNotSeeEachOther) {
    SceneManager manager;
    Scene* main = manager.CreateScene("Main");
    Scene* showroom = manager.CreateScene("Showroom");
    PhysicsWorld* mainWorld = main->AddSystem<PhysicsWorld>();
    PhysicsWorld* showWorld = showroom->AddSystem<PhysicsWorld>();
    showWorld->SetGravity({0, 0, 0});
    main->CreateNode("Floor")->AddComponent<BoxCollider>()->size = {20, 1, 20};
    Node* mainBall = main->CreateNode("Ball");
    mainBall->SetPosition({0, 3, 0});
    mainBall->AddComponent<Rigidbody>();
    mainBall->AddComponent<SphereCollider>();
    Node* showBall = showroom->CreateNode("Ball");
    showBall->SetPosition({0, 0, 0});  // inside the other world's floor
    showBall->AddComponent<Rigidbody>()->SetVelocity({0, -1, 0});
    showBall->AddComponent<SphereCollider>();

    for (int i = 0; i < 100; ++i) mainWorld->Step(kDt);
    EXPECT_NEAR(mainBall->Position().y, 1.0f, 0.03f);   // resting on its floor
    EXPECT_EQ(showBall->Position(), Vector3(0, 0, 0));  // the other world did not move
    for (int i = 0; i < 50; ++i) showWorld->Step(kDt);
    EXPECT_NEAR(showBall->Position().y, -1.0f, 1e-3f);  // straight through where the floor is elsewhere

    std::vector<RaycastHit> hits;
    EXPECT_EQ(showWorld->RaycastAll(Ray({0, 10, 0}, {0, -1, 0}), hits), 1);
    EXPECT_EQ(hits[0].collider->GetNode(), showBall);
    EXPECT_EQ(mainWorld->RaycastAll(Ray({0, 10, 0}, {0, -1, 0}), hits), 2);
}

// Positions and rotations of every body after 500 steps of a busy scene.
std::vector<float> Simulate() {
    PhysicsScene s;
    s.Floor();
    s.StaticBox("Ramp", {0, 1, 3}, {6, 0.2f, 4})->node().SetRotation(Quaternion::Euler(20, 0, 0));
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 30; ++i)
        bodies.push_back(s.Sphere("Ball" + std::to_string(i),
                                  {(i % 5) * 0.7f - 1.4f, 3 + i * 0.4f, 3 + (i % 3) * 0.3f}, 0.3f,
                                  1 + i % 3));
    Node* parent = s.NodeAt("Hips", {4, 4, 0});
    Rigidbody* parentBody = parent->AddComponent<Rigidbody>();
    parent->AddComponent<BoxCollider>()->size = {0.6f, 0.4f, 0.3f};
    bodies.push_back(parentBody);
    for (int i = 0; i < 8; ++i) {
        Node* n = s.scene->CreateNode("Part" + std::to_string(i), parent);
        n->SetLocalPosition({0.1f, -0.45f, 0});
        auto* rb = n->AddComponent<Rigidbody>();
        auto* c = n->AddComponent<CapsuleCollider>();
        c->radius = 0.1f;
        c->height = 0.4f;
        auto* j = n->AddComponent<CharacterJoint>();
        j->connectedBody = parentBody;
        j->anchor = {0, 0.22f, 0};
        bodies.push_back(rb);
        parent = n;
        parentBody = rb;
    }
    bodies.back()->SetAngularVelocity({0, 3, 1});
    for (int i = 0; i < 500; ++i) {
        if (i == 200) bodies[5]->AddForce({30, 0, 0}, ForceMode::Impulse);
        s.Step();
    }
    std::vector<float> out;
    for (Rigidbody* rb : bodies) {
        Vector3 p = rb->node().Position();
        Quaternion r = rb->node().Rotation();
        out.insert(out.end(), {p.x, p.y, p.z, r.x, r.y, r.z, r.w});
    }
    return out;
}

TEST(World, SameInputsGiveBitIdenticalResults) {
    std::vector<float> a = Simulate();
    std::vector<float> b = Simulate();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // And the scene did something.
    EXPECT_LT(a[1], 2.0f);
}

// The same scene as recorded: a change to the physics layer that moves it (solver, contacts, joints,
// sleeping) updates this value in the same commit, saying why.
TEST(World, TheSceneEndsWhereItWasRecorded) {
    const std::vector<float> poses = Simulate();
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over the floats' bytes
    for (float f : poses) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xffu)) * 1099511628211ull;
    }
    EXPECT_EQ(hash, 0xf58a49e50d1b3aeeull) << std::hex << "now 0x" << hash;
}

TEST(World, NodesMovedByCodeTeleportDynamicBodiesAndDriveKinematicOnes) {
    PhysicsScene s({0, 0, 0});
    Rigidbody* ball = s.Sphere("Ball", {0, 0, 0});
    Rigidbody* pusher = s.Sphere("Pusher", {-3, 0, 0});
    pusher->isKinematic = true;
    Rigidbody* target = s.Sphere("Target", {-1.5f, 0, 0});
    ball->SetVelocity({1, 0, 0});
    s.Step();
    ball->node().SetPosition({10, 0, 0});  // a teleport keeps the velocity
    s.Step();
    EXPECT_NEAR(ball->node().Position().x, 10 + kDt, 1e-5f);
    EXPECT_NEAR(ball->Velocity().x, 1, 1e-5f);
    ball->SetPosition({20, 0, 0});
    EXPECT_EQ(ball->node().Position(), Vector3(20, 0, 0));
    RaycastHit hit;
    ASSERT_TRUE(s.world->Raycast(Ray({20, 5, 0}, {0, -1, 0}), hit));  // queries see it at once
    EXPECT_EQ(hit.rigidbody, ball);

    // The kinematic body follows its node and shoves the target out of its way.
    for (int i = 1; i <= 25; ++i) {
        pusher->node().SetPosition({-3 + i * 0.1f, 0, 0});
        s.Step();
    }
    EXPECT_NEAR(pusher->node().Position().x, -0.5f, 1e-5f);
    EXPECT_GT(target->node().Position().x, 0.45f);
    EXPECT_GT(target->Velocity().x, 1);
}

TEST(World, NestedBodiesWriteWorldPosesThroughTheirParents) {
    PhysicsScene s({0, 0, 0});
    Node* root = s.NodeAt("Root", {5, 0, 0});
    root->SetRotation(Quaternion::Euler(0, 90, 0));
    root->SetLocalScale({2, 2, 2});
    Rigidbody* outer = s.Sphere("Outer", {0, 0, 0}, 0.25f, 1, root);
    Rigidbody* inner = s.Sphere("Inner", {0, 0, 0}, 0.25f, 1, &outer->node());
    outer->node().SetLocalPosition({0, 0, 0});
    inner->node().SetLocalPosition({1, 0, 0});  // world (5, 0, -2)
    outer->SetVelocity({0, 1, 0});
    inner->SetVelocity({1, 0, 0});
    s.Step(50);  // one second
    EXPECT_NEAR(outer->node().Position().y, 1, 1e-4f);
    EXPECT_NEAR(inner->node().Position().x, 6, 1e-4f);
    EXPECT_NEAR(inner->node().Position().y, 0, 1e-4f);
    EXPECT_NEAR(inner->node().Position().z, -2, 1e-4f);
    // Scale 2 makes the spheres radius 0.5 in the world.
    RaycastHit hit;
    ASSERT_TRUE(s.world->Raycast(Ray({6, 5, -2}, {0, -1, 0}), hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
}

TEST(World, CompoundCentreOfMassFollowsTheColliderVolumes) {
    PhysicsScene s({0, 0, 0});
    Node* n = s.NodeAt("Dumbbell", {0, 0, 0});
    auto* rb = n->AddComponent<Rigidbody>();
    auto* big = n->AddComponent<SphereCollider>();
    big->radius = 1;
    big->center = {-1, 0, 0};
    Node* end = s.scene->CreateNode("End", n);
    end->SetLocalPosition({2, 0, 0});
    end->AddComponent<SphereCollider>()->radius = 0.5f;  // an eighth of the volume
    s.Step();
    // (8 * -1 + 1 * 2) / 9
    EXPECT_NEAR(rb->WorldCenterOfMass().x, -2.0f / 3.0f, 1e-5f);
    // Spin about the centre of mass: the node turns about it too.
    rb->SetAngularVelocity({0, 1, 0});
    s.Step(10);
    EXPECT_NEAR(rb->WorldCenterOfMass().x, -2.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(rb->WorldCenterOfMass().z, 0, 1e-4f);
    EXPECT_GT(std::fabs(n->Position().z), 0.05f);
}

TEST(World, InactiveBodiesLeaveTheWorldAndComeBackWithTheirVelocity) {
    PhysicsScene s({0, 0, 0});
    Node* ragdoll = s.NodeAt("Ragdoll", {0, 0, 0});
    ragdoll->SetActive(false);
    Rigidbody* hips = s.Sphere("Hips", {0, 0, 0}, 0.5f, 1, ragdoll);
    s.Step(5);
    EXPECT_FALSE(s.world->IsSimulated(*hips));
    RaycastHit hit;
    EXPECT_FALSE(s.world->Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit));

    hips->SetVelocity({0, 0, 3});  // given before it wakes, kept for when it does
    ragdoll->SetActive(true);
    s.Step(50);
    EXPECT_TRUE(s.world->IsSimulated(*hips));
    EXPECT_NEAR(hips->node().Position().z, 3, 1e-3f);
    EXPECT_TRUE(s.world->Raycast(Ray({0, 5, 3}, {0, -1, 0}), hit));

    // A destroyed body leaves its colliders behind as static scenery.
    Destroy(hips);
    s.manager.EndOfFrame();
    s.Step();
    Rigidbody* ball = s.Sphere("Ball", {0, 3, 3});
    ball->useGravity = false;
    ball->SetVelocity({0, -2, 0});
    s.Step(100);
    EXPECT_NEAR(ball->node().Position().y, 1, 0.03f);
    EXPECT_EQ(s.world->SimulatedBodyCount(), 1);
}

// Whatever turns off in place and on again where it was must meet what it touches as before:
// resting on the floor, inside a trigger, and hidden from casts while off.
TEST(World, ThingsTurnedOffAndOnWhereTheyAreTouchAgain) {
    struct Case {
        const char* name;
        void (*turn)(Rigidbody& ball, Collider& zone, bool on);
        bool hiddenWhileOff;
        int floorEnters, zoneEnters;  // once back on (the zone counts each of the ball's colliders)
    };
    const Case cases[] = {
        {"node inactive", [](Rigidbody& b, Collider&, bool on) { b.node().SetActive(on); }, true, 1, 2},
        {"body disabled", [](Rigidbody& b, Collider&, bool on) { b.enabled = on; }, true, 1, 2},
        {"colliders disabled",
         [](Rigidbody& b, Collider&, bool on) {
             std::vector<Collider*> cs;
             b.node().GetComponentsInChildren<Collider>(cs, true);
             for (Collider* c : cs) c->enabled = on;
         },
         true, 1, 2},
        // Kinematic, it leaves the static floor but stays in the zone.
        {"made kinematic", [](Rigidbody& b, Collider&, bool on) { b.isKinematic = !on; }, false, 1, 0},
        {"zone disabled", [](Rigidbody&, Collider& z, bool on) { z.enabled = on; }, false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        BoxCollider* floor = s.Floor();
        BoxCollider* zone = s.StaticBox("Zone", {0, 0.5f, 0}, {4, 1, 4});
        zone->isTrigger = true;
        // A dumbbell lying on the floor: two spheres, so a compound body.
        Rigidbody* ball = s.Sphere("Ball", {0, 0.5f, 0});
        Node* end = s.scene->CreateNode("End", &ball->node());
        end->SetLocalPosition({1, 0, 0});
        end->AddComponent<SphereCollider>()->radius = 0.5f;
        std::vector<Recorder::Call> log;
        Record(&ball->node(), log);
        s.Step(20);
        ASSERT_FALSE(log.empty());

        c.turn(*ball, *zone, false);
        s.Step(3);
        RaycastHit hit;
        ASSERT_TRUE(s.world->Raycast(Ray({1, 5, 0}, {0, -1, 0}), hit, PhysicsWorld::kUnlimited, Layers::kAll,
                                     QueryTriggers::Ignore));
        EXPECT_EQ(hit.collider == floor, c.hiddenWhileOff);
        log.clear();
        c.turn(*ball, *zone, true);
        s.Step(20);
        EXPECT_NEAR(ball->node().Position().y, 0.5f, 0.02f);
        EXPECT_NEAR(end->Position().y, 0.5f, 0.02f);
        int floorEnters = 0, zoneEnters = 0;
        for (const Recorder::Call& call : log) {
            floorEnters += call.kind == "enter" && call.other == "Floor";
            zoneEnters += call.kind == "trigger" && call.other == "Zone";
        }
        EXPECT_EQ(floorEnters, c.floorEnters);
        EXPECT_EQ(zoneEnters, c.zoneEnters);
        ASSERT_TRUE(s.world->Raycast(Ray({1, 5, 0}, {0, -1, 0}), hit, PhysicsWorld::kUnlimited, Layers::kAll,
                                     QueryTriggers::Ignore));
        EXPECT_EQ(hit.rigidbody, ball);
    }
}

}  // namespace
}  // namespace physics_test
