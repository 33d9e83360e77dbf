// Step 1 of a step: bring the Bullet world in line with the scene. Then the force pass before the
// simulation and the write-back after it.
#include <algorithm>
#include <cmath>

#include "engine/core/BitCast.h"
#include "engine/core/Log.h"
#include "engine/core/Matrix4x4.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/BoxTreeParking.h"
#include "engine/physics/detail/BulletMath.h"
#include "engine/physics/detail/Prefetch.h"
#include "engine/physics/detail/Shapes.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/scene/Node.h"

namespace engine {

using namespace detail;

namespace {

std::string Describe(const Component& c) {
    return std::string(c.TypeName()) + " '" + c.GetNode()->PathFrom(nullptr) + "'";
}

std::string FormatFloat(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

int DepthOf(const Node& n) {
    int d = 0;
    for (const Node* p = n.Parent(); p; p = p->Parent()) ++d;
    return d;
}

// Shortens the spin to the limit and keeps its direction: (0, 6, 8) has length 10, so a limit of 5
// gives (0, 3, 4). A negative or NaN limit counts as zero, and the test for m > 0 avoids dividing
// by zero when there is no spin.
Vector3 ClampSpin(Vector3 w, float maxSpeed) {
    float m = w.Magnitude();
    float cap = maxSpeed > 0 ? maxSpeed : 0;
    return m > cap && m > 0 ? w * (cap / m) : w;
}

// Code that moves a node by less than this (relative to its distance from the origin) is not seen.
bool Moved(Vector3 p, Quaternion r, Vector3 oldP, Quaternion oldR) {
    // The tolerance grows with the largest coordinate because float precision shrinks there:
    // 0.000001 within one unit of the origin, 0.002 at 2000 units.
    float scale = std::fmax(1.0f, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
    float tol = 1e-6f * scale;
    if (std::fabs(p.x - oldP.x) > tol || std::fabs(p.y - oldP.y) > tol || std::fabs(p.z - oldP.z) > tol)
        return true;
    // Compares components, so a quaternion and its negation count as a move although they turn the
    // same way.
    return std::fabs(r.x - oldR.x) > 1e-6f || std::fabs(r.y - oldR.y) > 1e-6f ||
           std::fabs(r.z - oldR.z) > 1e-6f || std::fabs(r.w - oldR.w) > 1e-6f;
}

// Joint frame axes: x along axis, y along the secondary axis made perpendicular.
btMatrix3x3 FrameAxes(Vector3 axis, Vector3 secondary) {
    Vector3 x = axis.Normalized();
    if (x == Vector3()) x = Vector3::Right();
    Vector3 y = secondary - x * Vector3::Dot(x, secondary);
    // The secondary axis gives no direction when it is parallel to x or zero. The helper is chosen
    // away from x: for x = (0, 1, 0) up would be parallel again, so forward is taken.
    if (y.SqrMagnitude() < 1e-8f) {
        Vector3 other = std::fabs(x.y) < 0.9f ? Vector3::Up() : Vector3::Forward();
        y = other - x * Vector3::Dot(x, other);
    }
    y = y.Normalized();
    Vector3 z = Vector3::Cross(x, y);
    // The constructor takes rows, so x, y and z end up as the columns.
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

}  // namespace

// The order matters. Colliders read the wanted and nodeActive flags that the body pass sets, both
// passes mark what RebuildDirty rebuilds, and joints need the resulting inWorld flags and build
// epochs. The pose pass walks poseOrder, so that list is renewed before it.
void PhysicsWorld::Impl::SyncScene() {
    SyncBodySettings();
    SyncColliders();
    RebuildDirty();
    SyncJoints();
    if (writeOrderDirty) RebuildWriteOrder();
    SyncPoses();
    structureDirty = false;
}

void PhysicsWorld::Impl::SyncSubtree(const Node& root) {
    const bool wasDirty = anyDirty;
    only = &root;
    SyncBodySettings();
    SyncColliders();
    // What waits outside the subtree goes on waiting: its marks are set aside while it rebuilds.
    heldBodies.clear();
    heldColliders.clear();
    for (auto& a : bodies)
        if (a->dirty && Outside(*a->rb)) {
            a->dirty = false;
            heldBodies.push_back(a.get());
        }
    for (auto& c : colliders)
        if (c->dirty && Outside(*c->collider)) {
            c->dirty = false;
            heldColliders.push_back(c.get());
        }
    anyDirty = true;
    RebuildDirty();
    for (ActorRec* a : heldBodies) a->dirty = true;
    for (ColliderRec* c : heldColliders) c->dirty = true;
    SyncJoints();
    only = nullptr;
    anyDirty = wasDirty || !heldBodies.empty() || !heldColliders.empty();
}

// ---------------- bodies ----------------

void PhysicsWorld::Impl::SyncBodySettings() {
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (i + kAheadRecord < bodies.size()) Prefetch(bodies[i + kAheadRecord].get());
        if (i + kAheadComponent < bodies.size()) Prefetch(bodies[i + kAheadComponent]->rb);
        if (i + kAheadNode < bodies.size()) PrefetchBytes<192>(bodies[i + kAheadNode]->rb->GetNode());
        ActorRec& a = *bodies[i];
        Rigidbody& rb = *a.rb;
        if (Outside(rb)) continue;
        // A body whose own node is off and that was off already (a parked shot) is looked at no
        // further: its settings are read again in the step it comes back, before it is rebuilt.
        if (!rb.node().ActiveSelf()) {
            a.nodeActive = false;
            if (a.everValid && !a.wanted) continue;
        }
        const float mass = rb.LiveMass();
        bool massOk = std::isfinite(mass) && mass > 0;
        if (!massOk) {
            uint32_t bits = BitCast<uint32_t>(mass);
            if (!a.badMassWasLogged || BitCast<uint32_t>(a.badMassLogged) != bits) {
                a.badMassWasLogged = true;
                a.badMassLogged = mass;
                if (a.everValid)
                    Log::Error(Describe(rb) + ": mass " + FormatFloat(mass) + " is not positive; keeping " +
                               FormatFloat(a.mass));
                else
                    Log::Error(Describe(rb) + ": mass " + FormatFloat(mass) +
                               " is not positive; the body and its colliders are skipped");
            }
        } else {
            a.badMassWasLogged = false;
            if (!a.everValid) {
                a.everValid = true;
                a.mass = mass;
                a.dirty = anyDirty = true;
            } else if (mass != a.mass) {
                a.mass = mass;
                UpdateMass(a);
            }
        }
        if (rb.rollingFriction != a.rollingFriction) {
            a.rollingFriction = rb.rollingFriction;
            const float f = std::isfinite(a.rollingFriction) ? std::fmax(0.0f, a.rollingFriction) : 0.0f;
            a.body->setRollingFriction(f);
        }
        if (rb.sleepThreshold != a.sleepThreshold) {
            a.sleepThreshold = rb.sleepThreshold;
            const float t = std::isfinite(a.sleepThreshold) ? std::fmax(0.0f, a.sleepThreshold) : 0.0f;
            a.body->setSleepingThresholds(t, t);
        }
        a.nodeActive = rb.node().ActiveSelf() && rb.node().ActiveInHierarchy();
        bool want = a.everValid && rb.enabled && !rb.DestroyRequested() && a.nodeActive;
        if (want != a.wanted) {
            a.wanted = want;
            a.dirty = anyDirty = true;
        }
        if (want && (rb.isKinematic != a.kinematic || rb.node().layer != a.layer)) a.dirty = anyDirty = true;
    }
}

void PhysicsWorld::Impl::UpdateMass(ActorRec& a) {
    if (!a.inWorld || a.kinematic) return;
    a.body->setMassProps(a.mass, a.unitInertia * a.mass);
    a.body->updateInertiaTensor();
    a.body->activate(true);
}

// ---------------- colliders ----------------

void PhysicsWorld::Impl::SyncColliders() {
    for (size_t i = 0; i < colliders.size(); ++i) {
        if (i + kAheadRecord < colliders.size()) Prefetch(colliders[i + kAheadRecord].get());
        if (i + kAheadComponent < colliders.size()) Prefetch(colliders[i + kAheadComponent]->collider);
        if (i + kAheadNode < colliders.size())
            PrefetchBytes<192>(colliders[i + kAheadNode]->collider->GetNode());
        ColliderRec& c = *colliders[i];
        Collider& col = *c.collider;
        if (Outside(col)) continue;
        const Node& n = col.node();
        bool on = col.enabled && !col.DestroyRequested();
        Rigidbody* attached = nullptr;
        ActorRec* bodyActor = nullptr;
        if (on) {
            // A body on the collider's own node is the nearest there can be; it is remembered while
            // the collider is off, so that a parked body's colliders do not search the scene.
            Rigidbody* mine = c.attached ? c.attached : c.nodeBody;
            bool sameNode = mine && mine->GetNode() == &n && !mine->DestroyRequested();
            attached = sameNode ? mine : n.GetComponentInParent<Rigidbody>();
            c.nodeBody = attached && attached->GetNode() == &n ? attached : nullptr;
            bodyActor = RecOf(attached);
            if (attached && !bodyActor) attached = nullptr;  // a body of another world counts as none
            // On the body's own node the body has just read the node's activity.
            on = bodyActor && attached->GetNode() == &n ? bodyActor->nodeActive : n.ActiveInHierarchy();
            if (bodyActor && !bodyActor->wanted) on = false;  // moves with a body that is off or skipped
        }
        ShapeKey key;
        if (on) {
            bool sizeOk =
                col.HasValidSize() && ComputeShapeKey(col, n, attached ? attached->GetNode() : nullptr, key);
            if (!sizeOk) {
                if (!c.sizeErrorLogged)
                    Log::Error(Describe(col) + ": size is not positive; the collider is skipped");
                c.sizeErrorLogged = true;
                on = false;
            } else {
                c.sizeErrorLogged = false;
            }
        }
        bool changed = on != c.active || (on && (attached != c.attached || !(key == c.key)));
        if (!changed) continue;
        if (on && ResizeTriggerInPlace(c, attached, key)) continue;
        // The body it left and the body it joins both rebuild; its own objects always do.
        if (ActorRec* old = c.active && !c.key.trigger ? RecOf(c.attached) : nullptr) old->dirty = true;
        anyDirty = true;
        c.active = on;
        c.attached = on ? attached : nullptr;
        if (on) c.key = key;
        if (ActorRec* now = c.active && !c.key.trigger ? RecOf(c.attached) : nullptr) now->dirty = true;
        c.dirty = true;
    }
}

// A growing blast changes its sphere trigger's radius every step: resize the shape where it is
// instead of building a new one (no allocation, and its pairs stay as they are).
bool PhysicsWorld::Impl::ResizeTriggerInPlace(ColliderRec& c, Rigidbody* attached, const ShapeKey& key) {
    // Returns false whenever more than the radius or local pose of a sphere trigger may have
    // changed, and the caller then takes the normal rebuild. Nothing has been modified at that
    // point.
    if (!c.active || !c.triggerInWorld || c.dirty || attached != c.attached) return false;
    if (!key.trigger || !c.key.trigger || key.shape != ColliderShape::Sphere ||
        c.key.shape != ColliderShape::Sphere)
        return false;
    if (key.layer != c.key.layer || !c.shape) return false;
    ActorRec* body = RecOf(attached);
    // A body that is about to rebuild, or is out of the world, has no valid frame to place the
    // trigger in.
    if (attached && (!body || body->dirty || !body->inWorld)) return false;
    static_cast<btSphereShape*>(c.shape.get())->setUnscaledRadius(key.radius);
    // shapeKey has to follow as well, or a later ReuseShape would compare against a size the shape
    // no longer has.
    c.key = c.shapeKey = key;
    btTransform local = MakeTransform(key.position, key.rotation);
    btCollisionObject& o = *c.triggerObject;
    // The body's transform is that of its principal frame. Multiplying by principalInv leads back
    // to the node's frame, in which the key's pose is given.
    o.setWorldTransform(body ? body->body->getWorldTransform() * body->principalInv * local : local);
    world.updateSingleAabb(&o);
    return true;
}

void PhysicsWorld::Impl::RebuildDirty() {
    if (!anyDirty) return;
    anyDirty = false;
    // The step's own box pass sees to what is rebuilt (skipping it then left boxes unstaged, which
    // allocated).
    boxesFresh = false;
    // Triggers of a body that rebuilds follow its new frame and flags.
    for (auto& up : colliders)
        if (up->active && up->key.trigger)
            if (ActorRec* a = RecOf(up->attached); a && a->dirty) up->dirty = true;

    // 1. Park whatever is rebuilt (its pairs go), before any shape is replaced.
    for (auto& a : bodies)
        if (a->dirty && a->inWorld) {
            Park(*a->body, a->tag);
            a->inWorld = false;
            a->parked = true;
        }
    for (auto& up : colliders) {
        ColliderRec& c = *up;
        if (!c.dirty) continue;
        if (c.triggerInWorld) {
            Park(*c.triggerObject, c.triggerTag);
            c.triggerParked = true;
        }
        c.triggerInWorld = false;
        if (c.staticActor && c.staticActor->inWorld) world.removeRigidBody(c.staticActor->body.get());
        if (c.staticActor) c.staticActor->inWorld = false;
    }
    // 2. Shapes (the old one while its size serves); static colliders and static triggers go back in.
    for (auto& up : colliders) {
        ColliderRec& c = *up;
        if (!c.dirty || !c.active) continue;
        if (!c.shape || !ReuseShape(*c.shape, c.shapeKey, c.key)) c.shape = CreateShape(c.key);
        c.shapeKey = c.key;
        if (c.attached) continue;
        if (c.key.trigger)
            BuildTrigger(c);
        else
            BuildStatic(c);
    }
    // 3. Bodies (compound shapes around the child shapes), then the triggers that follow them.
    for (auto& a : bodies)
        if (a->dirty) RebuildBody(*a);
    for (auto& up : colliders) {
        ColliderRec& c = *up;
        if (c.dirty && c.active && c.key.trigger && c.attached) BuildTrigger(c);
        c.dirty = false;
    }
}

void PhysicsWorld::Impl::Park(btCollisionObject& o, ObjectTag& tag) {
    // Its pairs go (not just their contacts), then its box leaves the tree: nothing meets it.
    broadphase.getOverlappingPairCache()->removeOverlappingPairsContainingProxy(o.getBroadphaseHandle(),
                                                                                &dispatcher);
    TakeOutOfTree(broadphase, *static_cast<btDbvtProxy*>(o.getBroadphaseHandle()), spareTreeNodes);
    tag.parked = true;
    o.forceActivationState(DISABLE_SIMULATION);
    if (btRigidBody* b = btRigidBody::upcast(&o)) world.LeaveMovingList(*b);
}

void PhysicsWorld::Impl::Unpark(btCollisionObject& o, ObjectTag& tag) {
    PutBackInTree(broadphase, *static_cast<btDbvtProxy*>(o.getBroadphaseHandle()), spareTreeNodes);
    tag.parked = false;
    if (btRigidBody* b = btRigidBody::upcast(&o)) world.JoinMovingList(*b);
    world.updateSingleAabb(&o);
    // Pairs are only looked for when a box moves; a body turned on where it was needs the search.
    btBroadphaseProxy* p = o.getBroadphaseHandle();
    broadphase.setAabbForceUpdate(p, p->m_aabbMin, p->m_aabbMax, &dispatcher);
}

void PhysicsWorld::Impl::RemoveBody(ActorRec& a) {
    // Bullet frees the box from its tree: a parked one goes back there first.
    if (a.parked)
        PutBackInTree(broadphase, *static_cast<btDbvtProxy*>(a.body->getBroadphaseHandle()), spareTreeNodes);
    if (a.inWorld || a.parked) world.removeRigidBody(a.body.get());
    a.inWorld = a.parked = a.tag.parked = false;
}

void PhysicsWorld::Impl::RemoveTrigger(ColliderRec& c) {
    if (c.triggerParked)
        PutBackInTree(broadphase, *static_cast<btDbvtProxy*>(c.triggerObject->getBroadphaseHandle()),
                      spareTreeNodes);
    if (c.triggerInWorld || c.triggerParked) world.removeCollisionObject(c.triggerObject.get());
    c.triggerInWorld = c.triggerParked = c.triggerTag.parked = false;
}

void PhysicsWorld::Impl::SetBodyShape(ActorRec& a) {
    if (a.solids.empty()) {
        a.body->setCollisionShape(&emptyShape);
        return;
    }
    // A single solid is used without a compound, so no offset is stored in the shape. The
    // principal frame has to coincide with the collider's pose.
    if (a.solids.size() == 1) {
        a.body->setCollisionShape(a.solids[0]->shape.get());
        return;
    }
    // The same solids with the same keys: the compound built for them still holds.
    bool same = a.compound && a.compound->getNumChildShapes() == static_cast<int>(a.solids.size());
    for (size_t i = 0; same && i < a.solids.size(); ++i)
        same = a.compound->getChildShape(static_cast<int>(i)) == a.solids[i]->shape.get() &&
               a.compoundKeys[i] == a.solids[i]->key;
    if (!same) {
        a.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(a.solids.size()));
        a.compoundKeys.clear();
        for (ColliderRec* c : a.solids) {
            // Children are stored relative to the principal frame, so principalInv must be
            // current. Their order is what ColliderOf relies on to turn a child index into a
            // collider.
            a.compound->addChildShape(a.principalInv * MakeTransform(c->key.position, c->key.rotation),
                                      c->shape.get());
            a.compoundKeys.push_back(c->key);
        }
    }
    a.body->setCollisionShape(a.compound.get());
}

// Expects a body that is parked or was never added. The new epoch tells SyncJoints to rebuild
// joints that hold the old frames, and poseOrder is renewed because the body may have come, gone
// or changed depth.
void PhysicsWorld::Impl::RebuildBody(ActorRec& a) {
    a.dirty = false;
    ++a.buildEpoch;
    writeOrderDirty = true;
    a.solids.clear();
    a.triggers.clear();
    if (!a.wanted) {
        // Off: parked (or never in) with no shape of anyone's; the compound waits for its return.
        a.body->setCollisionShape(&emptyShape);
        return;
    }
    Rigidbody& rb = *a.rb;
    Node& n = rb.node();
    // Collected in the order of the collider list, which becomes the order of the compound's
    // children.
    for (auto& up : colliders)
        if (up->active && up->attached == &rb) (up->key.trigger ? a.triggers : a.solids).push_back(up.get());

    // Must come before SetBodyShape, which places the children with principalInv.
    ComputeMassLayout(a.solids, a.principal, a.unitInertia);
    a.principalInv = a.principal.inverse();
    a.principalIsIdentity = a.principal == btTransform::getIdentity();
    SetBodyShape(a);
    bool wasKinematic = a.kinematic;
    a.kinematic = rb.isKinematic;
    a.layer = n.layer;
    int flags = a.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (a.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    a.body->setCollisionFlags(flags);
    if (a.kinematic) {
        a.body->setMassProps(0, btVector3(0, 0, 0));
        // Massless reads as static to Bullet, which files statics apart when a body joins its
        // world; never static, a parked body can turn kinematic or dynamic in place.
        a.body->setCollisionFlags(a.body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
        a.body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        a.body->setMassProps(a.mass, a.unitInertia * a.mass);
        // Park left the body with its simulation disabled; this brings it back awake, and the
        // zeroed timer keeps it from going to sleep at once.
        a.body->forceActivationState(ACTIVE_TAG);
        a.body->setDeactivationTime(0);
    }
    if (a.kinematic != wasKinematic) {
        // A body made dynamic starts at rest unless code gave it a velocity after the switch
        // (a pooled shot is made dynamic and launched in one go).
        if (a.kinematic || !a.velocitySet) a.body->setLinearVelocity(btVector3(0, 0, 0));
        if (a.kinematic || !a.angularVelocitySet) a.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    // The marks count for one switch only. Left set, they would let an old velocity survive the
    // next one.
    a.velocitySet = a.angularVelocitySet = false;
    a.tag.layer = a.layer;
    a.tag.dynamic = !a.kinematic;
    a.depth = DepthOf(n);

    // Remembering the pose here keeps the following SyncPoses from taking the rebuilt body for a
    // moved one and teleporting it.
    a.nodePos = n.Position();
    a.nodeRot = n.Rotation();
    btTransform t = MakeTransform(a.nodePos, a.nodeRot) * a.principal;
    a.body->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the step between the interpolation pose and
    // the current one. Without this line the jump from the old pose would count as speed.
    a.body->setInterpolationWorldTransform(t);
    a.body->setInterpolationLinearVelocity(a.body->getLinearVelocity());
    a.body->setInterpolationAngularVelocity(a.body->getAngularVelocity());
    a.body->updateInertiaTensor();
    // A parked body is still in Bullet's world and must not be added twice.
    if (a.parked)
        Unpark(*a.body, a.tag);
    else
        world.addRigidBody(a.body.get(), 1, -1);
    a.parked = false;
    a.inWorld = true;
}

void PhysicsWorld::Impl::BuildStatic(ColliderRec& c) {
    // The record and its Bullet body are made once and reused. The tag lives inside the
    // heap-allocated record, so the user pointer stays valid for as long as the record does.
    if (!c.staticActor) {
        auto a = std::make_unique<ActorRec>();
        a->id = c.id;
        a->staticCollider = &c;
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &emptyShape);
        info.m_friction = kFriction;
        info.m_restitution = 0;
        a->body = std::make_unique<btRigidBody>(info);
        a->tag.actor = a.get();
        a->body->setUserPointer(&a->tag);
        c.staticActor = std::move(a);
    }
    ActorRec& s = *c.staticActor;
    s.dirty = false;
    ++s.buildEpoch;
    // The collider is its own only solid, so ColliderOf finds it whatever child index a contact
    // carries.
    s.solids.assign(1, &c);
    s.body->setCollisionShape(c.shape.get());
    s.layer = c.key.layer;
    s.tag.layer = c.key.layer;
    s.tag.dynamic = false;
    btTransform t = MakeTransform(c.key.position, c.key.rotation);
    s.body->setWorldTransform(t);
    s.body->setInterpolationWorldTransform(t);
    world.addRigidBody(s.body.get(), 1, -1);
    s.inWorld = true;
}

// An attached trigger takes its place from the body's transform and principalInv, so the body must
// have been rebuilt first. Without a body the key already holds the world pose.
void PhysicsWorld::Impl::BuildTrigger(ColliderRec& c) {
    if (!c.triggerObject) {
        c.triggerObject = std::make_unique<btCollisionObject>();
        c.triggerTag.trigger = &c;
        c.triggerObject->setUserPointer(&c.triggerTag);
    }
    ActorRec* body = RecOf(c.attached);
    btCollisionObject& o = *c.triggerObject;
    o.setCollisionShape(c.shape.get());
    int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // A trigger that follows a body moves without being simulated, which to Bullet is kinematic.
    // One without a body stays put and is static.
    flags |= body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    o.setCollisionFlags(flags);
    o.forceActivationState(body ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    // Lets PairFilter drop pairs between the trigger and the solids of its own body.
    c.triggerTag.body = c.attached;
    c.triggerTag.layer = c.key.layer;
    c.triggerTag.dynamic = body && !body->kinematic;
    btTransform local = MakeTransform(c.key.position, c.key.rotation);
    o.setWorldTransform(body ? body->body->getWorldTransform() * body->principalInv * local : local);
    o.setInterpolationWorldTransform(o.getWorldTransform());
    if (c.triggerParked)
        Unpark(o, c.triggerTag);
    else
        world.addCollisionObject(&o, 1, -1);
    c.triggerParked = false;
    c.triggerInWorld = true;
}

// ---------------- joints ----------------

void PhysicsWorld::Impl::SyncJoints() {
    for (size_t i = 0; i < joints.size(); ++i) {
        if (i + kAheadRecord < joints.size()) Prefetch(joints[i + kAheadRecord].get());
        if (i + kAheadComponent < joints.size()) Prefetch(joints[i + kAheadComponent]->joint);
        if (i + kAheadNode < joints.size()) PrefetchBytes<192>(joints[i + kAheadNode]->joint->GetNode());
        JointRec& j = *joints[i];
        Joint& jt = *j.joint;
        if (Outside(jt)) continue;
        Rigidbody* rbOwn =
            j.own && j.own->rb->GetNode() == &jt.node() ? j.own->rb : jt.node().GetComponent<Rigidbody>();
        ActorRec* own = RecOf(rbOwn);
        ActorRec* conn = nullptr;
        Rigidbody* rbConn = jt.connectedBody.Get();
        bool on =
            jt.enabled && !jt.DestroyRequested() && (own ? own->nodeActive : jt.node().ActiveInHierarchy());
        if (on) {
            std::string err;
            if (!own)
                err = "there is no Rigidbody on its node";
            else if (!own->everValid)
                err = "its own Rigidbody is skipped";
            else if (!rbConn && !jt.connectedBody.pendingPath.empty())
                err = "connected body '" + jt.connectedBody.pendingPath + "' is missing";
            else if (rbConn == rbOwn)
                err = "it is connected to its own body";
            else if (rbConn) {
                conn = RecOf(rbConn);
                if (!conn)
                    err = "connected body '" + rbConn->node().PathFrom(nullptr) +
                          "' is not in this physics world";
                else if (!conn->everValid)
                    err = "connected body '" + rbConn->node().PathFrom(nullptr) + "' is skipped";
            }
            if (!err.empty()) {
                if (err != j.loggedError) Log::Error(Describe(jt) + ": " + err + "; the joint is skipped");
                j.loggedError = err;
                on = false;
            } else {
                j.loggedError.clear();
            }
        }
        if (on) on = own->inWorld && (!conn || conn->inWorld);
        if (!on) {
            RemoveJoint(j, true);
            continue;
        }
        JointConfig cfg = jt.Config();
        bool rebuild = !j.inWorld || !(cfg == j.config) || own != j.own || conn != j.connected ||
                       own->buildEpoch != j.ownEpoch || (conn && conn->buildEpoch != j.connectedEpoch);
        if (!rebuild) continue;
        bool frameSettingsChanged =
            cfg.anchor != j.config.anchor || cfg.axis != j.config.axis ||
            cfg.secondaryAxis != j.config.secondaryAxis ||
            cfg.autoConfigureConnectedAnchor != j.config.autoConfigureConnectedAnchor ||
            cfg.connectedAnchor != j.config.connectedAnchor;
        RemoveJoint(j, true);
        j.own = own;
        j.connected = conn;
        if (!j.framesTaken || j.framesFor != rbConn || frameSettingsChanged) {
            const Node& on_ = jt.node();
            btTransform inOwn(FrameAxes(cfg.axis, cfg.secondaryAxis),
                              ToBt(Vector3::Scale(cfg.anchor, on_.LossyScale())));
            btTransform w = MakeTransform(on_.Position(), on_.Rotation()) * inOwn;
            j.frameInOwnNode = inOwn;
            if (conn) {
                const Node& cn = rbConn->node();
                btTransform connRigid = MakeTransform(cn.Position(), cn.Rotation());
                if (cfg.autoConfigureConnectedAnchor)
                    j.frameInConnected = connRigid.inverse() * w;
                else
                    j.frameInConnected =
                        btTransform(connRigid.getBasis().transpose() * w.getBasis(),
                                    ToBt(Vector3::Scale(cfg.connectedAnchor, cn.LossyScale())));
            } else {
                j.frameInConnected = cfg.autoConfigureConnectedAnchor
                                         ? w
                                         : btTransform(w.getBasis(), ToBt(cfg.connectedAnchor));
            }
            j.framesTaken = true;
            j.framesFor = rbConn;
        }
        j.config = cfg;
        BuildJoint(j, cfg);
    }
}

void PhysicsWorld::Impl::BuildJoint(JointRec& j, const JointConfig& cfg) {
    btRigidBody& a = j.connected ? *j.connected->body : btTypedConstraint::getFixedBody();
    btTransform frameA = j.connected ? j.connected->principalInv * j.frameInConnected : j.frameInConnected;
    btTransform frameB = j.own->principalInv * j.frameInOwnNode;
    auto locked = [&](int i) { return cfg.angularLower[i] == 0 && cfg.angularUpper[i] == 0; };
    auto free = [&](int i) { return cfg.angularLower[i] > cfg.angularUpper[i]; };
    if (!cfg.spring && free(0) && free(1) && free(2)) {
        // Turning freely about every axis: the anchors held together, nothing more.
        j.constraint.Make<btPoint2PointConstraint>(a, *j.own->body, frameA.getOrigin(), frameB.getOrigin());
    } else if (!cfg.spring && !locked(0) && locked(1) && locked(2)) {
        // Turning about axis 0 alone: a hinge, which turns about its frame's z. Its limit stops
        // hard at the same error correction and without bounce, as the six-axis limit does.
        const btMatrix3x3 zAlongAxis(0, 0, 1, 1, 0, 0, 0, 1, 0);  // columns: y, z, x
        auto& h = j.constraint.Make<btHingeConstraint>(
            a, *j.own->body, btTransform(frameA.getBasis() * zAlongAxis, frameA.getOrigin()),
            btTransform(frameB.getBasis() * zAlongAxis, frameB.getOrigin()));
        if (cfg.angularLower[0] <= cfg.angularUpper[0])
            h.setLimit(cfg.angularLower[0], cfg.angularUpper[0], 1, 1, 0);
    } else {
        auto& g = j.constraint.Make<btGeneric6DofSpring2Constraint>(a, *j.own->body, frameA, frameB, RO_XYZ);
        g.setLinearLowerLimit(btVector3(0, 0, 0));
        g.setLinearUpperLimit(btVector3(0, 0, 0));
        for (int i = 0; i < 3; ++i) g.setLimit(3 + i, cfg.angularLower[i], cfg.angularUpper[i]);
        if (cfg.spring) {
            g.enableSpring(3, true);
            g.setStiffness(3, cfg.stiffness);
            g.setDamping(3, cfg.damping);
            g.setEquilibriumPoint(3, cfg.equilibrium);
        }
    }
    btTypedConstraint& c = *j.constraint.get();
    world.addConstraint(&c, j.connected && !cfg.enableCollision);
    j.inWorld = true;
    j.ownEpoch = j.own->buildEpoch;
    j.connectedEpoch = j.connected ? j.connected->buildEpoch : 0;
    j.own->body->activate(true);
    if (j.connected) j.connected->body->activate(true);
}

void PhysicsWorld::Impl::RemoveJoint(JointRec& j, bool wake) {
    if (j.constraint) {
        if (j.inWorld) world.removeConstraint(j.constraint.get());
        j.constraint.Reset();
        if (wake) {
            if (j.own && j.own->inWorld) j.own->body->activate(true);
            if (j.connected && j.connected->inWorld) j.connected->body->activate(true);
        }
    }
    j.inWorld = false;
}

// ---------------- poses ----------------

void PhysicsWorld::Impl::ParentFrame(const ActorRec& a, const Node& n, Matrix4x4& pw, Quaternion& pr) const {
    // The node must have a parent. If the parent node carries a body already handled in this pass,
    // its stored matrix is taken; otherwise the matrix is read from the scene. The stamp shows
    // whether the stored one belongs to this pass.
    const Node* parent = n.Parent();
    const ActorRec* pb = a.parentBody;
    if (pb && pb->poseStamp == poseStamp && pb->rb->GetNode() == parent) {
        pw = pb->world;
        pr = pb->worldRot;
    } else {
        pw = parent->LocalToWorld();
        pr = parent->Rotation();
    }
}

void PhysicsWorld::Impl::SyncPoses() {
    ++poseStamp;
    for (size_t i = 0; i < poseOrder.size(); ++i) {
        if (i + kAheadRecord < poseOrder.size()) Prefetch(poseOrder[i + kAheadRecord]);
        if (i + kAheadComponent < poseOrder.size()) Prefetch(poseOrder[i + kAheadComponent]->rb);
        if (i + kAheadNode < poseOrder.size()) PrefetchBytes<192>(poseOrder[i + kAheadNode]->rb->GetNode());
        ActorRec& a = *poseOrder[i];
        if (!a.inWorld) continue;
        const Node& n = a.rb->node();
        Vector3 p = n.LocalPosition();
        Quaternion r = n.LocalRotation();
        if (n.Parent()) {
            Matrix4x4 pw;
            Quaternion pr;
            ParentFrame(a, n, pw, pr);
            if (a.hasChildBody) a.world = pw * Matrix4x4::TRS(p, r, n.LocalScale());
            p = pw.MultiplyPoint3x4(p);
            r = pr * r;
        } else if (a.hasChildBody) {
            a.world = Matrix4x4::TRS(p, r, n.LocalScale());
        }
        a.worldRot = r;
        a.poseStamp = poseStamp;
        if (!Moved(p, r, a.nodePos, a.nodeRot)) continue;
        if (a.kinematic) {
            // Driven by its node: Bullet derives the body's velocity from the move.
            a.body->setWorldTransform(MakeTransform(p, r) * a.principal);
            a.nodePos = p;
            a.nodeRot = r;
            aabbsDirty = true;
        } else {
            Teleport(a, p, r);
        }
    }
    for (ActorRec* a : poseOrder)
        if (a->inWorld && !a->triggers.empty()) FollowBody(*a);
}

// Puts the body in place without producing a velocity: the interpolation pose jumps along, and the
// speed it had is kept. The world inertia tensor depends on the rotation, so it is updated too.
// Storing the node's pose keeps the next sync from teleporting again.
void PhysicsWorld::Impl::Teleport(ActorRec& a, Vector3 p, Quaternion r) {
    btTransform t = MakeTransform(p, r) * a.principal;
    a.body->setWorldTransform(t);
    a.body->setInterpolationWorldTransform(t);
    a.body->updateInertiaTensor();
    a.body->activate(true);
    a.nodePos = p;
    a.nodeRot = r;
    aabbsDirty = true;
    FollowBody(a);
}

void PhysicsWorld::Impl::FollowBody(ActorRec& a) {
    // The node's frame is worked out once for all triggers. Their boxes are not refreshed here;
    // that is left to aabbsDirty.
    const btTransform base = a.body->getWorldTransform() * a.principalInv;
    for (ColliderRec* c : a.triggers) {
        if (!c->triggerInWorld) continue;
        c->triggerObject->setWorldTransform(base * MakeTransform(c->key.position, c->key.rotation));
    }
}

void PhysicsWorld::Impl::RebuildWriteOrder() {
    poseOrder.clear();
    // Room for every body, off ones included, so that turning them on does not grow it.
    poseOrder.reserve(bodies.size());
    for (auto& a : bodies) a->hasChildBody = false;
    // A robot's parts share their parent node: its body (if any) is looked up once.
    const Node* lastParent = nullptr;
    ActorRec* lastParentBody = nullptr;
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (i + kAheadComponent < bodies.size()) Prefetch(bodies[i + kAheadComponent]->rb);
        if (i + kAheadNode < bodies.size()) PrefetchBytes<192>(bodies[i + kAheadNode]->rb->GetNode());
        ActorRec* a = bodies[i].get();
        if (!a->inWorld) continue;
        const Node* parent = a->rb->node().Parent();
        if (parent != lastParent) {
            lastParent = parent;
            lastParentBody = parent ? RecOf(parent->GetComponent<Rigidbody>()) : nullptr;
        }
        a->parentBody = lastParentBody;
        if (a->parentBody) a->parentBody->hasChildBody = true;
        poseOrder.push_back(a);
    }
    // Parents before children; insertion sort keeps creation order among equals without a buffer.
    for (size_t i = 1; i < poseOrder.size(); ++i) {
        ActorRec* x = poseOrder[i];
        size_t j = i;
        for (; j > 0 && poseOrder[j - 1]->depth > x->depth; --j) poseOrder[j] = poseOrder[j - 1];
        poseOrder[j] = x;
    }
    writeOrderDirty = false;
}

// ---------------- forces ----------------

void PhysicsWorld::Impl::ApplyForces(float dt) {
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (i + kAheadRecord < bodies.size()) Prefetch(bodies[i + kAheadRecord].get());
        if (i + kAheadComponent < bodies.size()) {
            PrefetchBytes<384>(bodies[i + kAheadComponent]->body.get());
            Prefetch(bodies[i + kAheadComponent]->rb);
        }
        ActorRec& a = *bodies[i];
        bool had = a.hasForces;
        a.activeBeforeStep = false;
        if (!a.inWorld) {
            // Forces on a body that is off are dropped; one without any is left untouched.
            if (had) {
                a.force = a.accel = a.impulse = a.deltaV = Vector3();
                a.torque = a.angAccel = a.angImpulse = a.deltaW = Vector3();
                a.hasForces = false;
            }
            continue;
        }
        Vector3 force = a.force, accel = a.accel, impulse = a.impulse, deltaV = a.deltaV;
        Vector3 torque = a.torque, angAccel = a.angAccel, angImpulse = a.angImpulse, deltaW = a.deltaW;
        a.force = a.accel = a.impulse = a.deltaV = Vector3();
        a.torque = a.angAccel = a.angImpulse = a.deltaW = Vector3();
        a.hasForces = false;
        a.velocitySet = a.angularVelocitySet = false;
        btRigidBody& b = *a.body;
        a.preVelocity = FromBt(b.getLinearVelocity());
        if (a.kinematic) continue;
        if (had) b.activate(true);
        if (!b.isActive()) continue;
        a.activeBeforeStep = true;
        const Rigidbody& rb = *a.rb;
        float invMass = 1.0f / a.mass;
        Vector3 v = a.preVelocity;
        Vector3 w = FromBt(b.getAngularVelocity());
        Vector3 g = rb.useGravity ? gravity : Vector3();
        v += (g + force * invMass + accel) * dt + impulse * invMass + deltaV;
        if (had) {
            const btMatrix3x3& invI = b.getInvInertiaTensorWorld();
            w += FromBt(invI * ToBt(torque * dt + angImpulse)) + angAccel * dt + deltaW;
        }
        v *= 1.0f / (1.0f + dt * std::fmax(0.0f, rb.drag));
        w *= 1.0f / (1.0f + dt * std::fmax(0.0f, rb.angularDrag));
        w = ClampSpin(w, rb.maxAngularVelocity);
        b.setLinearVelocity(ToBt(v));
        b.setAngularVelocity(ToBt(w));
    }
}

void PhysicsWorld::Impl::PostStep(float dt) {
    // A robot's parts share a parent node that is no body: its inverse is worked out once. Bodies
    // come parents first, so nothing written later in this pass moves a parent already seen.
    const Node* lastParent = nullptr;
    Matrix4x4 lastParentWorld, lastParentInverse;
    Quaternion lastParentRotation;
    for (size_t i = 0; i < poseOrder.size(); ++i) {
        if (i + kAheadRecord < poseOrder.size()) Prefetch(poseOrder[i + kAheadRecord]);
        if (i + kAheadComponent < poseOrder.size()) {
            PrefetchBytes<384>(poseOrder[i + kAheadComponent]->body.get());
            Prefetch(poseOrder[i + kAheadComponent]->rb);
        }
        if (i + kAheadNode < poseOrder.size()) PrefetchBytes<192>(poseOrder[i + kAheadNode]->rb->GetNode());
        // Writing a pose marks the node's children moved: they are reached next.
        if (i + 2 < poseOrder.size()) {
            const Node& ahead = poseOrder[i + 2]->rb->node();
            for (size_t c = 0; c < ahead.ChildCount(); ++c) PrefetchBytes<192>(ahead.Child(c));
        }
        ActorRec* a = poseOrder[i];
        if (!a->inWorld || a->kinematic) continue;
        btRigidBody& b = *a->body;
        if (!a->activeBeforeStep && !b.isActive()) continue;
        // Bullet counts time at rest (from zero whenever the body moves) against one delay for all
        // bodies; a shorter delay counts faster.
        const float delay = a->rb->sleepDelay;
        if (delay < gDeactivationTime && b.getDeactivationTime() > 0)
            b.setDeactivationTime(b.getDeactivationTime() +
                                  dt * (gDeactivationTime / std::fmax(delay, dt) - 1));
        Vector3 w = FromBt(b.getAngularVelocity());
        Vector3 capped = ClampSpin(w, a->rb->maxAngularVelocity);
        if (!(capped == w)) b.setAngularVelocity(ToBt(capped));
        const btTransform& bt = b.getWorldTransform();
        btTransform t = a->principalIsIdentity ? bt : bt * a->principalInv;
        Vector3 p = FromBt(t.getOrigin());
        Quaternion r = FromBt(t.getRotation());
        Node& n = a->rb->node();
        if (n.Parent()) {
            Matrix4x4 pw;
            Quaternion pr;
            if (!a->parentBody && n.Parent() == lastParent) {
                pw = lastParentWorld;
                pr = lastParentRotation;
            } else {
                ParentFrame(*a, n, pw, pr);
                lastParentWorld = pw;
                lastParentRotation = pr;
                lastParentInverse = pw.Inverse();
                lastParent = a->parentBody ? nullptr : n.Parent();
            }
            Vector3 lp = lastParentInverse.MultiplyPoint3x4(p);
            Quaternion lr = (Quaternion::Inverse(pr) * r).Normalized();
            n.SetLocalPositionAndRotation(lp, lr);
            if (a->hasChildBody) a->world = pw * Matrix4x4::TRS(lp, lr, n.LocalScale());
            // What the next scene sync will read back from the node, rounding included: a body
            // that nothing moved must not look moved (a teleport wakes it and stales every box).
            p = pw.MultiplyPoint3x4(n.LocalPosition());
            r = pr * n.LocalRotation();
        } else {
            n.SetLocalPositionAndRotation(p, r);
            if (a->hasChildBody) a->world = Matrix4x4::TRS(p, r, n.LocalScale());
        }
        a->worldRot = r;
        a->nodePos = p;
        a->nodeRot = r;
        if (!a->triggers.empty()) FollowBody(*a);
    }
    aabbsDirty = true;
}

void PhysicsWorld::Impl::PrepareQuery() {
    // While a step runs the scene is not synced, as that would rebuild bodies and lists the step
    // is still using. The sync comes before the box check because it may itself make the boxes
    // stale.
    if (structureDirty && !stepping) SyncScene();
    if (aabbsDirty) {
        world.updateAabbs();
        aabbsDirty = false;
    }
}

}  // namespace engine
