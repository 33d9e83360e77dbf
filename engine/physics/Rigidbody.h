#pragma once
// A simulated body. Its colliders are the ones on its node and on descendants without a body of
// their own; centre of mass and inertia come from their volumes (uniform density).
//
// Settings are plain fields read by the physics world at every step:
//   drag              velocity *= 1 / (1 + dt * drag) each step (angularDrag likewise for spin)
//   maxAngularVelocity spin is clamped to this (rad/s) before and after each step
//   mass              a change rescales the inertia; a mass that is not positive is refused (logged).
//                     SetLiveMass overrides it for this instance while it plays (a copy has mass)
//   rollingFriction   resists rolling on what it touches (metres of lever; 0 none)
//   sleepThreshold    below this speed (m/s, and rad/s of spin) for sleepDelay seconds the body may
//   sleepDelay        sleep (with everything it touches); sleepDelay is at most 2
// Forces added between steps act on the next step; velocities set directly take effect at once.
// Velocity and force calls follow isKinematic as it is set now, even before the next step applies
// it: a kinematic body ignores them, and a body just made dynamic keeps what it was given.
#include <optional>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/physics/ForceMode.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
namespace detail {
struct ActorRec;
}

class Rigidbody final : public Component {
    ENGINE_COMPONENT(Rigidbody)
public:
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    float maxAngularVelocity = 7;
    float rollingFriction = 0;
    float sleepThreshold = 0.1f;
    float sleepDelay = 2;

    ~Rigidbody() override;
    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;

    // The node's world placement; setting it teleports the body (velocity kept).
    Vector3 Position() const;
    Quaternion Rotation() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion r);

    Vector3 Velocity() const;
    Vector3 AngularVelocity() const;  // world, rad/s
    void SetVelocity(Vector3 v);
    void SetAngularVelocity(Vector3 w);
    // Velocity of the body's material at a world point.
    Vector3 GetPointVelocity(Vector3 worldPoint) const;

    Vector3 WorldCenterOfMass() const;
    Vector3 CenterOfMass() const;  // in the node's frame (unscaled)

    void WakeUp();
    bool IsSleeping() const;

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    // The force at a world point: the same push as AddForce plus the torque about the centre of mass.
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);

    // The mass the world uses: mass, unless SetLiveMass gave this instance one of its own. An owner
    // that scales its bodies while playing sets it here, so the setting stays as loaded.
    float LiveMass() const { return liveMass_.value ? *liveMass_.value : mass; }
    void SetLiveMass(float m) { liveMass_.value = m; }

    // The world this body is registered with (null outside a scene with a PhysicsWorld).
    PhysicsWorld* World() const { return world_.value; }

private:
    friend class PhysicsWorld;
    RuntimeOnly<PhysicsWorld*> world_;
    RuntimeOnly<detail::ActorRec*> rec_;
    // Held until the body joins a world; copies start at rest.
    RuntimeOnly<Vector3> pendingVelocity_;
    RuntimeOnly<Vector3> pendingAngularVelocity_;
    RuntimeOnly<std::optional<float>> liveMass_;
};

}  // namespace engine
