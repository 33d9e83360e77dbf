/*
 * Builds a small simulated world for a test and logs the contacts it produces. A test constructs
 * the scene, places nodes through the helpers, attaches a recorder where callbacks matter, then
 * advances time explicitly and inspects positions or the log. The scene and world pointers come
 * from the manager held beside them, so they must not be used after the fixture is gone.
 */
#pragma once
// A scene with a physics world and helpers that place bodies and colliders in it.
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

namespace physics_test {

using namespace engine;

constexpr float kDt = 0.02f;

struct PhysicsScene {
    SceneManager manager;
    Scene* scene;
    PhysicsWorld* world;

    explicit PhysicsScene(Vector3 gravity = {0, -9.81f, 0}, const char* name = "Test") {
        scene = manager.CreateScene(name);
        world = scene->AddSystem<PhysicsWorld>();
        world->SetGravity(gravity);
    }

    // Fifty steps of 0.02 make one simulated second; zero or a negative count does nothing.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world->Step(kDt);
    }

    Node* NodeAt(const std::string& name, Vector3 p, Node* parent = nullptr) {
        Node* n = scene->CreateNode(name, parent);
        // The position is set after parenting and is in world space, not relative to the parent.
        n->SetPosition(p);
        return n;
    }

    Rigidbody* Sphere(const std::string& name, Vector3 p, float radius = 0.5f, float mass = 1,
                      Node* parent = nullptr) {
        Node* n = NodeAt(name, p, parent);
        auto* rb = n->AddComponent<Rigidbody>();
        rb->mass = mass;
        // With both drags zero, a body free of forces and contacts keeps its velocity, so tests
        // can predict exact travel.
        rb->drag = 0;
        rb->angularDrag = 0;
        auto* c = n->AddComponent<SphereCollider>();
        c->radius = radius;
        return rb;
    }

    // Adds no Rigidbody, so the box stays static unless a parent carries one.
    BoxCollider* StaticBox(const std::string& name, Vector3 p, Vector3 size, Node* parent = nullptr) {
        Node* n = NodeAt(name, p, parent);
        auto* c = n->AddComponent<BoxCollider>();
        c->size = size;
        return c;
    }

    // Centred at -0.5 with height 1, its top lies at y = 0, so a sphere of radius 0.5 rests at y =
    // 0.5.
    BoxCollider* Floor() { return StaticBox("Floor", {0, -0.5f, 0}, {20, 1, 20}); }
};

// Records every physics call a node's components get.
struct Recorder final : Component {
    ENGINE_COMPONENT(Recorder)
public:
    struct Call {
        std::string kind;  // "enter", "stay", "trigger"
        std::string self;
        std::string other;
        Rigidbody* otherBody = nullptr;
        std::vector<ContactPoint> contacts;
        Vector3 relativeVelocity;
    };
    // While null, callbacks are dropped.
    std::vector<Call>* log = nullptr;

    void OnCollisionEnter(const Collision& c) override { Add("enter", c); }
    void OnCollisionStay(const Collision& c) override { Add("stay", c); }
    void OnTriggerEnter(Collider& other) override {
        if (log)
            log->push_back({"trigger", node().name, other.node().name, other.attachedRigidbody(), {}, {}});
    }

private:
    void Add(const char* kind, const Collision& c) {
        if (!log) return;
        Call call{kind,        node().name, c.collider ? c.collider->node().name : "",
                  c.rigidbody, {},          c.relativeVelocity};
        // Copies the contacts so the log can be read after the callback returns.
        call.contacts.assign(c.contacts.begin(), c.contacts.end());
        log->push_back(call);
    }
};

inline Recorder* Record(Node* n, std::vector<Recorder::Call>& log) {
    auto* r = n->AddComponent<Recorder>();
    // Stores the vector's address, so the log must outlive any stepping; several recorders may
    // share one.
    r->log = &log;
    return r;
}

}  // namespace physics_test
