// Bodies and triggers that turn off leave Bullet's box tree, so a pool of parked shots costs the
// running world nothing; turned on again they are found by pairs and queries as before.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "PhysicsScene.h"

namespace {

using namespace engine;
using physics_test::PhysicsScene;

TEST(Parking, ParkedBodiesAndTriggersLeaveTheBoxTreeAndComeBackWhole) {
    PhysicsScene s({0, 0, 0});
    s.Floor();
    // A row of shots, each a body with a solid and a trigger (two boxes), over the floor.
    constexpr int kShots = 40;
    std::vector<Rigidbody*> shots;
    for (int i = 0; i < kShots; ++i) {
        Rigidbody* rb = s.Sphere("Shot" + std::to_string(i),
                                 {static_cast<float>(i % 10) - 5, 1, static_cast<float>(i / 10) * 2}, 0.2f);
        Node* fuse = s.scene->CreateNode("Fuse", rb->GetNode());
        auto* trigger = fuse->AddComponent<SphereCollider>();
        trigger->isTrigger = true;
        trigger->radius = 0.3f;
        shots.push_back(rb);
    }
    s.Step();
    const int all = s.world->BoxCount();
    EXPECT_EQ(all, 1 + 2 * kShots);

    // Parked and put back in a shuffled order, many times: the tree loses and regains exactly their
    // boxes, and every shot that is on is still hit by a ray from above.
    std::mt19937 random(7);
    std::vector<bool> on(kShots, true);
    for (int round = 0; round < 30; ++round) {
        for (int i = 0; i < kShots; ++i)
            if (random() % 3 == 0) {
                on[i] = !on[i];
                shots[i]->node().SetActive(on[i]);
            }
        s.Step();
        int expected = 1;
        for (int i = 0; i < kShots; ++i) expected += on[i] ? 2 : 0;
        ASSERT_EQ(s.world->BoxCount(), expected) << "round " << round;
        for (int i = 0; i < kShots; ++i) {
            Vector3 p = shots[i]->Position();
            RaycastHit hit;
            const bool found = s.world->Raycast(Ray({p.x, 5, p.z}, {0, -1, 0}), hit, 10,
                                                Layers::kDefaultRaycastLayers, QueryTriggers::Ignore);
            ASSERT_TRUE(found) << i;
            EXPECT_EQ(hit.rigidbody == shots[i], static_cast<bool>(on[i]))
                << "round " << round << " shot " << i;
        }
    }
    // Every shot on again: the tree holds all of them, and a shot dropped onto the floor lands there.
    for (int i = 0; i < kShots; ++i) shots[i]->node().SetActive(true);
    s.world->SetGravity({0, -9.81f, 0});
    s.Step(100);
    EXPECT_EQ(s.world->BoxCount(), all);
    for (Rigidbody* rb : shots) EXPECT_NEAR(rb->Position().y, 0.2f, 0.05f) << rb->node().name;
}

// A parked body is not looked at while it is off: what changed meanwhile must still hold when it
// comes back (a new mass and place, pushes given while off dropped, a body destroyed while parked
// leaving its collider behind as scenery).
TEST(Parking, WhatChangedWhileParkedHoldsWhenItComesBack) {
    PhysicsScene s({0, 0, 0});
    Rigidbody* shot = s.Sphere("Shot", {0, 1, 0}, 0.2f);
    Rigidbody* lone = s.Sphere("Lone", {3, 1, 0}, 0.2f);
    Node* loneNode = lone->GetNode();
    s.Step();
    shot->node().SetActive(false);
    loneNode->SetActive(false);
    s.Step(3);
    shot->mass = 2;
    shot->AddForce({1, 0, 0}, ForceMode::Impulse);
    s.Step();
    shot->node().SetPosition({0, 1, 2});
    Destroy(lone);
    s.manager.EndOfFrame();
    s.Step();
    shot->node().SetActive(true);
    loneNode->SetActive(true);
    s.Step();
    EXPECT_EQ(shot->Velocity(), Vector3());
    EXPECT_NEAR(shot->Position().z, 2, 1e-5f);
    shot->AddForce({1, 0, 0}, ForceMode::Impulse);
    s.Step();
    EXPECT_NEAR(shot->Velocity().x, 0.5f, 1e-5f);  // the mass given while parked
    RaycastHit hit;
    ASSERT_TRUE(s.world->Raycast(Ray({3, 5, 0}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.collider->GetNode(), loneNode);
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(s.world->SimulatedBodyCount(), 1);
}

}  // namespace
