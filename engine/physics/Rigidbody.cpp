#include "engine/physics/Rigidbody.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/BulletMath.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/scene/Node.h"

namespace engine {

using namespace detail;

// Repeats the check of OnDestroy, so that a component deleted without that call still leaves the
// world, whose cast results can point at it.
Rigidbody::~Rigidbody() {
    if (world_.value) world_.value->Unregister(*this);
}

void Rigidbody::Fields(FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "mass", mass, FieldRange::Positive());
    Visit(v, "drag", drag);
    Visit(v, "angularDrag", angularDrag);
    Visit(v, "useGravity", useGravity);
    Visit(v, "isKinematic", isKinematic);
    Visit(v, "maxAngularVelocity", maxAngularVelocity);
    Visit(v, "rollingFriction", rollingFriction);
    Visit(v, "sleepThreshold", sleepThreshold);
    Visit(v, "sleepDelay", sleepDelay);
}

void Rigidbody::Awake() {
    if (PhysicsWorld* w = PhysicsWorld::Of(node())) {
        w->Register(*this);
        return;
    }
    Log::Warning("Rigidbody '" + node().PathFrom(nullptr) + "': its scene has no PhysicsWorld");
}

void Rigidbody::OnDestroy() {
    if (world_.value) world_.value->Unregister(*this);
}

Vector3 Rigidbody::Position() const {
    return GetNode() ? GetNode()->Position() : Vector3();
}
Quaternion Rigidbody::Rotation() const {
    return GetNode() ? GetNode()->Rotation() : Quaternion();
}

void Rigidbody::SetPosition(Vector3 p) {
    if (!GetNode()) return;
    GetNode()->SetPosition(p);
    ActorRec* a = rec_.value;
    // The pose is read back from the node, so the teleport carries its resulting world position
    // together with its current rotation.
    if (a && a->inWorld) world_.value->impl_->Teleport(*a, GetNode()->Position(), GetNode()->Rotation());
}

void Rigidbody::SetRotation(Quaternion r) {
    if (!GetNode()) return;
    GetNode()->SetRotation(r);
    ActorRec* a = rec_.value;
    if (a && a->inWorld) world_.value->impl_->Teleport(*a, GetNode()->Position(), GetNode()->Rotation());
}

Vector3 Rigidbody::Velocity() const {
    return rec_.value ? FromBt(rec_.value->body->getLinearVelocity()) : pendingVelocity_.value;
}

Vector3 Rigidbody::AngularVelocity() const {
    return rec_.value ? FromBt(rec_.value->body->getAngularVelocity()) : pendingAngularVelocity_.value;
}

void Rigidbody::SetVelocity(Vector3 v) {
    ActorRec* a = rec_.value;
    if (!a) {
        pendingVelocity_.value = v;
        return;
    }
    // The setting decides, not the state of the last step: code may switch a body to dynamic and
    // launch it before the world has seen the switch.
    if (isKinematic) return;
    a->body->setLinearVelocity(ToBt(v));
    a->velocitySet = true;
    // Bullet does not move a sleeping body, so a nonzero velocity has to wake it; a zero one
    // leaves it asleep. Passing true wakes it even while Bullet still flags it as kinematic, as
    // right after a switch to dynamic.
    if (a->inWorld && !(v == Vector3())) a->body->activate(true);
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    ActorRec* a = rec_.value;
    if (!a) {
        pendingAngularVelocity_.value = w;
        return;
    }
    if (isKinematic) return;
    a->body->setAngularVelocity(ToBt(w));
    a->angularVelocitySet = true;
    if (a->inWorld && !(w == Vector3())) a->body->activate(true);
}

Vector3 Rigidbody::CenterOfMass() const {
    ActorRec* a = rec_.value;
    return a && a->inWorld ? FromBt(a->principal.getOrigin()) : Vector3();
}

// Applies rotation and position but no scale, since CenterOfMass is in the unscaled frame. A node
// at (0, 1, 0) turned 180 degrees about z, with local centre (0, 0.5, 0), gives (0, 0.5, 0).
Vector3 Rigidbody::WorldCenterOfMass() const {
    if (!GetNode()) return Vector3();
    const Node& n = *GetNode();
    return n.Position() + n.Rotation() * CenterOfMass();
}

// Adds the spin's share at that distance from the centre of mass: a spin of (0, 0, 2) adds (0, 6,
// 0) at a point 3 units along x from it.
Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
    return Velocity() + Vector3::Cross(AngularVelocity(), worldPoint - WorldCenterOfMass());
}

void Rigidbody::WakeUp() {
    if (rec_.value && rec_.value->inWorld) rec_.value->body->activate(true);
}

bool Rigidbody::IsSleeping() const {
    return rec_.value && rec_.value->inWorld && rec_.value->body->getActivationState() == ISLAND_SLEEPING;
}

// Forces wait for the next step, which sees the body as its settings say now.
void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
    ActorRec* a = rec_.value;
    if (!a || isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            a->force += f;
            break;
        case ForceMode::Acceleration:
            a->accel += f;
            break;
        case ForceMode::Impulse:
            a->impulse += f;
            break;
        case ForceMode::VelocityChange:
            a->deltaV += f;
            break;
    }
    a->hasForces = true;
}

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
    ActorRec* a = rec_.value;
    if (!a || isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            a->torque += t;
            break;
        case ForceMode::Acceleration:
            a->angAccel += t;
            break;
        case ForceMode::Impulse:
            a->angImpulse += t;
            break;
        case ForceMode::VelocityChange:
            a->deltaW += t;
            break;
    }
    a->hasForces = true;
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
    AddForce(force, mode);
    // The lever arm starts at the centre of mass as it is now: (0, 10, 0) applied 2 units along x
    // from it gives the torque (0, 0, 20).
    AddTorque(Vector3::Cross(position - WorldCenterOfMass(), force), mode);
}

}  // namespace engine
