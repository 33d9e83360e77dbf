#pragma once
// The world's bookkeeping for each registered component, and the tag that Bullet objects carry.
// Records live as long as their component is registered; their addresses never change.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"

namespace engine {
class Rigidbody;
}

namespace engine::detail {

struct ActorRec;
struct ColliderRec;

// Carried by every Bullet object as its user pointer; read by the pair filter, queries and reports.
struct ObjectTag {
    ActorRec* actor = nullptr;        // solid side: a body or one static collider
    ColliderRec* trigger = nullptr;   // set on trigger objects
    const Rigidbody* body = nullptr;  // the body moving this object; null for static scenery
    int layer = 0;
    bool dynamic = false;  // moved by a non-kinematic body
    bool parked = false;   // kept in Bullet's world while off, so that turning it on again allocates nothing
};

// What a collider looked like when its Bullet shape was built. Poses are relative to the body's
// node (attached colliders) or the world (static colliders).
struct ShapeKey {
    ColliderShape shape = ColliderShape::Sphere;
    bool trigger = false;
    int layer = 0;
    float radius = 0, halfSegment = 0;
    int axis = 1;
    Vector3 halfExtents;
    Vector3 position;
    Quaternion rotation;
    bool operator==(const ShapeKey&) const = default;
};

struct ColliderRec {
    Collider* collider = nullptr;
    uint64_t id = 0;
    bool active = false;  // takes part now
    bool sizeErrorLogged = false;
    Rigidbody* attached = nullptr;
    Rigidbody* nodeBody = nullptr;  // the body on the collider's own node when last looked for
    ShapeKey key;
    // Kept while the collider is off, and reused while its size stays (a sphere is resized).
    std::unique_ptr<btCollisionShape> shape;
    ShapeKey shapeKey;  // what shape was built or last resized for
    // Trigger colliders are objects of their own that follow their body.
    std::unique_ptr<btCollisionObject> triggerObject;
    bool triggerInWorld = false;
    bool triggerParked = false;  // in Bullet's world, hidden from pairs and queries
    bool dirty = false;          // its own Bullet objects (shape, trigger object, static actor) rebuild
    ObjectTag triggerTag;
    uint32_t listenEpoch = 0;
    size_t listenComponents = 0;
    bool listens = false;
    // Solid colliders without a body are static actors of their own.
    std::unique_ptr<ActorRec> staticActor;
};

struct ActorRec {
    uint64_t id = 0;
    Rigidbody* rb = nullptr;  // null: a static collider
    ColliderRec* staticCollider = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ShapeKey> compoundKeys;  // the solids' keys when the compound was built
    std::vector<ColliderRec*> solids;    // in creation order; compound child i is solids[i]
    std::vector<ColliderRec*> triggers;
    ObjectTag tag;
    bool inWorld = false;
    bool parked = false;  // in Bullet's world but off: no pairs, no queries, not simulated
    bool dirty = true;
    uint32_t buildEpoch = 0;  // bumped whenever the Bullet frame may have moved

    // Body frame relative to the node's rigid frame (centre of mass, principal axes), and back.
    btTransform principal = btTransform::getIdentity();
    btTransform principalInv = btTransform::getIdentity();
    bool principalIsIdentity = true;
    btVector3 unitInertia{1, 1, 1};  // principal inertia per unit mass

    // Settings as last applied.
    bool wanted = false;
    bool nodeActive = false;  // the body's node is active in the hierarchy (this sync)
    bool everValid = false;
    float mass = 1;
    float rollingFriction = 0;
    float sleepThreshold = 0.1f;
    bool kinematic = false;
    int layer = 0;
    float badMassLogged = 0;
    bool badMassWasLogged = false;
    int depth = 0;

    // The node pose after our last write or teleport; a difference means code moved it.
    Vector3 nodePos;
    Quaternion nodeRot;
    // The node's world matrix and rotation as of poseStamp, for child bodies to build on.
    ActorRec* parentBody = nullptr;  // the body on the node's parent, if any
    bool hasChildBody = false;       // some body's node is a child of this one's
    uint32_t poseStamp = 0;
    Matrix4x4 world;
    Quaternion worldRot;
    // Whether the body's node has components other than ours (cached against the counts).
    uint32_t listenEpoch = 0;
    size_t listenComponents = 0;
    bool listens = false;

    // Forces since the last step, per mode (torques world-space).
    Vector3 force, accel, impulse, deltaV;
    Vector3 torque, angAccel, angImpulse, deltaW;
    bool hasForces = false;

    Vector3 preVelocity;
    bool activeBeforeStep = false;
    // Velocities set by code since the last step: a body that just stopped being kinematic keeps them.
    bool velocitySet = false;
    bool angularVelocitySet = false;
};

// A joint's Bullet constraint, made in the same memory every time the joint is rebuilt (turned on
// again, or its bodies rebuilt), so that rebuilding allocates nothing.
class ConstraintSlot {
public:
    ConstraintSlot() = default;
    ConstraintSlot(const ConstraintSlot&) = delete;
    ConstraintSlot& operator=(const ConstraintSlot&) = delete;
    ~ConstraintSlot() { Reset(); }
    template <class T, class... Args>
    T& Make(Args&&... args) {
        static_assert(sizeof(T) <= kBytes && alignof(T) <= kAlign);
        Reset();
        T* t = new (bytes_) T(std::forward<Args>(args)...);
        live_ = t;
        return *t;
    }
    void Reset() {
        if (live_) live_->~btTypedConstraint();
        live_ = nullptr;
    }
    btTypedConstraint* get() const { return live_; }
    explicit operator bool() const { return live_ != nullptr; }

private:
    static constexpr size_t kAlign = 16;
    static constexpr size_t kBytes = std::max(
        {sizeof(btPoint2PointConstraint), sizeof(btHingeConstraint), sizeof(btGeneric6DofSpring2Constraint)});
    alignas(kAlign) unsigned char bytes_[kBytes];
    btTypedConstraint* live_ = nullptr;
};

struct JointRec {
    Joint* joint = nullptr;
    uint64_t id = 0;
    ConstraintSlot constraint;  // the lightest that holds its settings (BuildJoint)
    bool inWorld = false;
    ActorRec* own = nullptr;
    ActorRec* connected = nullptr;
    uint32_t ownEpoch = 0, connectedEpoch = 0;
    JointConfig config;
    // Frames taken when the joint first came alive with this connected body.
    bool framesTaken = false;
    const Rigidbody* framesFor = nullptr;
    btTransform frameInOwnNode = btTransform::getIdentity();
    btTransform frameInConnected = btTransform::getIdentity();  // connected node frame, or world
    std::string loggedError;
};

}  // namespace engine::detail
