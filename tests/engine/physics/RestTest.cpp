// Bodies come to rest and sleep: rolling friction stops a rolling capsule, a shorter sleep delay
// puts a still body to sleep sooner, and a body only keeps company (awake) with what it touches.
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsScene.h"

namespace {

using namespace physics_test;

Rigidbody* Capsule(PhysicsScene& s, const std::string& name, Vector3 p) {
    Node* n = s.NodeAt(name, p);
    auto* rb = n->AddComponent<Rigidbody>();
    rb->angularDrag = 0;
    auto* c = n->AddComponent<CapsuleCollider>();
    c->radius = 0.1f;
    c->height = 0.5f;
    c->direction = 0;  // lying along x, free to roll along z
    return rb;
}

// Steps until the body sleeps; the seconds that took, or -1 past the limit.
float SecondsUntilAsleep(PhysicsScene& s, const Rigidbody& body, float limit) {
    for (int i = 0; static_cast<float>(i) * kDt < limit; ++i) {
        if (body.IsSleeping()) return static_cast<float>(i) * kDt;
        s.Step();
    }
    return -1;
}

TEST(Rest, RollingFrictionStopsARollingCapsule) {
    struct Case {
        float rollingFriction;
        bool stops;  // within 3 s
    };
    for (const Case c : {Case{0, false}, Case{0.1f, true}}) {
        SCOPED_TRACE(c.rollingFriction);
        PhysicsScene s;
        s.Floor();
        Rigidbody* rb = Capsule(s, "Limb", {0, 0.1f, 0});
        rb->rollingFriction = c.rollingFriction;
        s.Step();
        rb->SetVelocity({0, 0, 2});
        rb->SetAngularVelocity({20, 0, 0});  // rolling without slipping
        s.Step(150);
        EXPECT_EQ(rb->Velocity().Magnitude() < 0.05f, c.stops) << rb->Velocity().Magnitude();
        EXPECT_LT(rb->Position().y, 0.15f);  // on the floor either way
    }
}

TEST(Rest, AShorterSleepDelayPutsAStillBodyToSleepSooner) {
    struct Case {
        float delay;
        float earliest, latest;  // seconds
    };
    for (const Case c : {Case{2, 2, 3}, Case{0.5f, 0.5f, 1.2f}}) {
        SCOPED_TRACE(c.delay);
        PhysicsScene s;
        s.Floor();
        Rigidbody* rb = s.Sphere("Ball", {0, 0.5f, 0});
        rb->sleepDelay = c.delay;
        const float t = SecondsUntilAsleep(s, *rb, 5);
        EXPECT_GE(t, c.earliest);
        EXPECT_LE(t, c.latest);
    }
}

Rigidbody* Box(PhysicsScene& s, const std::string& name, Vector3 p) {
    Node* n = s.NodeAt(name, p);
    auto* rb = n->AddComponent<Rigidbody>();
    n->AddComponent<BoxCollider>()->size = {1, 1, 1};
    return rb;
}

TEST(Rest, ABodySleepsBesideOneThatNeverDoesUnlessTheyTouch) {
    // A box pushed every step never sleeps. A box beside it (their boxes overlap, the boxes
    // themselves do not touch) sleeps; a box resting on it stays awake with it.
    struct Case {
        const char* name;
        Vector3 place;
        bool sleeps;
    };
    for (const Case c : {Case{"beside", {1.03f, 0.5f, 0}, true}, Case{"on top", {0, 1.5f, 0}, false}}) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        s.Floor();
        Rigidbody* busy = Box(s, "Busy", {0, 0.5f, 0});
        Rigidbody* still = Box(s, "Still", c.place);
        bool asleep = false;
        for (int i = 0; i < 250; ++i) {
            busy->AddForce({0, 0.01f, 0});  // wakes it every step without moving it
            s.Step();
            asleep = asleep || still->IsSleeping();
        }
        EXPECT_FALSE(busy->IsSleeping());
        EXPECT_EQ(asleep, c.sleeps);
    }
}

}  // namespace
