#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/BulletMath.h"
#include "engine/physics/detail/BulletPool.h"
#include "engine/physics/detail/BulletRoom.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/scene/Node.h"

namespace engine {

using namespace detail;

Node* RaycastHit::node() const {
    if (rigidbody) return rigidbody->GetNode();
    return collider ? collider->GetNode() : nullptr;
}

// ---------------- Impl ----------------

namespace {

// Rolling friction acts where a body that has it rolls on the ground or on another body that has
// it, never on a body without it: a limb left lying must not hold a robot that turns over it.
btScalar CombinedRollingFriction(const btCollisionObject* a, const btCollisionObject* b) {
    const bool aMoves = !a->isStaticOrKinematicObject(), bMoves = !b->isStaticOrKinematicObject();
    const btScalar ra = a->getRollingFriction(), rb = b->getRollingFriction();
    if (aMoves && bMoves && (ra <= 0 || rb <= 0)) return 0;
    return std::fmin(ra * b->getFriction() + rb * a->getFriction(), btScalar(10));
}

}  // namespace

PhysicsWorld::Impl::Impl(PhysicsWorld* o)
    : owner(o), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    for (uint32_t& c : collides) c = 0xFFFFFFFFu;
    gCalculateCombinedRollingFrictionCallback = CombinedRollingFriction;
    filter.collides = collides;
    // Pairs for a crowd of about a hundred robots.
    ReserveBroadphaseRoom(broadphase, 4096, 1024);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.pairs = &broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    // Gravity, drag and force modes are applied by us before each step (see ApplyForces).
    world.setGravity(btVector3(0, 0, 0));
    // Sleeping bodies keep their boxes; statics get theirs when they are placed.
    world.setForceUpdateAllAabbs(false);
    // Push overlapping bodies apart by position, not by velocity: a body that sank into another
    // must not fly off from it afterwards.
    world.getSolverInfo().m_splitImpulse = 1;
    // (Bullet corrects penetrations shallower than this threshold through velocity.)
    world.getSolverInfo().m_splitImpulsePenetrationThreshold = 1e30f;
    // Boxes cover where a body is, not where it is predicted to go: nothing here uses Bullet's
    // continuous collision.
    world.getDispatchInfo().m_useContinuous = false;
    // A few dozen robots' worth (ten bodies and joints each, their feet and fists in contact).
    ReserveSolverRoom(solver, {512, 2048, 2048});
    solidNow.reserve(1024);
    touchingPrev.reserve(1024);
    touchingNow.reserve(1024);
    solidEvents.reserve(1024);
    triggerPrev.reserve(256);
    triggerKeys.reserve(256);
    triggerEvents.reserve(256);
    contactBuffer.reserve(256);
    // Box-tree nodes for every body of a crowded level twice: the trees free and take nodes as
    // bodies move between them (a dead player's parts, debris coming to rest).
    ReserveBulletBlocks(sizeof(btDbvtNode), 2 * 2048);
}

PhysicsWorld::Impl::~Impl() {
    // Take everything out of the Bullet world before the records (which own the objects) go.
    for (auto& j : joints) {
        RemoveJoint(*j, false);
        j->joint->world_.value = nullptr;
        j->joint->rec_.value = nullptr;
    }
    for (auto& c : colliders) {
        RemoveTrigger(*c);
        if (c->staticActor && c->staticActor->inWorld) world.removeRigidBody(c->staticActor->body.get());
        c->collider->world_.value = nullptr;
        c->collider->rec_.value = nullptr;
    }
    for (auto& b : bodies) {
        RemoveBody(*b);
        b->rb->world_.value = nullptr;
        b->rb->rec_.value = nullptr;
    }
}

bool PhysicsWorld::Impl::HasListeners(const Node* n) const {
    if (!n) return false;
    auto it = physicsComponents.find(n);
    return static_cast<int>(n->ComponentCount()) > (it == physicsComponents.end() ? 0 : it->second);
}

bool PhysicsWorld::Impl::Listens(const Node* n, uint32_t& epoch, size_t& components, bool& answer) const {
    if (!n) return false;
    if (epoch != countEpoch || components != n->ComponentCount()) {
        epoch = countEpoch;
        components = n->ComponentCount();
        answer = HasListeners(n);
    }
    return answer;
}

void PhysicsWorld::Impl::CountComponent(const Node* n, int delta) {
    if (!n) return;
    ++countEpoch;
    int& count = physicsComponents[n];
    count += delta;
    if (count <= 0) physicsComponents.erase(n);
}

ActorRec* PhysicsWorld::Impl::RecOf(const Rigidbody* rb) const {
    return rb && rb->world_.value == owner ? rb->rec_.value : nullptr;
}

// ---------------- PhysicsWorld ----------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(this)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Of(const Node& node) {
    Scene* s = node.GetScene();
    return s ? s->GetSystem<PhysicsWorld>() : nullptr;
}

Vector3 PhysicsWorld::Gravity() const {
    return impl_->gravity;
}
void PhysicsWorld::SetGravity(Vector3 g) {
    impl_->gravity = g;
}

void PhysicsWorld::SetSolverIterations(int iterations) {
    impl_->world.getSolverInfo().m_numIterations = std::max(1, iterations);
}

void PhysicsWorld::Step(float dt) {
    Impl& m = *impl_;
    BRAWNFIRE_ASSERT(!m.stepping, "PhysicsWorld.Step called from inside a physics report");
    if (m.stepping) {
        Log::Error("PhysicsWorld.Step: called from inside a physics report; ignored");
        return;
    }
    if (!(dt > 0) || !std::isfinite(dt)) return;
    m.stepping = true;
    m.SyncScene();
    m.ApplyForces(dt);
    m.dispatcher.triggers.clear();
    m.world.boxesCurrent = m.boxesFresh && !m.aabbsDirty;
    m.world.stepSimulation(dt, 0);
    m.world.boxesCurrent = false;
    m.PostStep(dt);
    // Boxes follow the bodies at once, so queries until the next step find them up to date.
    m.world.updateAabbs();
    m.aabbsDirty = false;
    m.boxesFresh = true;
    m.Report();
    m.stepping = false;
}

void PhysicsWorld::SyncTransforms() {
    if (impl_->stepping) return;  // reports hold on to this step's contacts
    impl_->SyncScene();
}

void PhysicsWorld::Prebuild(Node& root) {
    if (impl_->stepping || root.ActiveSelf()) return;
    root.SetActive(true);
    impl_->SyncSubtree(root);
    root.SetActive(false);
    impl_->SyncSubtree(root);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) {
        Log::Error("PhysicsWorld.IgnoreLayerCollision: layers must be 0..31 (got " + std::to_string(a) +
                   ", " + std::to_string(b) + ")");
        return;
    }
    Impl& m = *impl_;
    uint32_t ma = m.collides[a], mb = m.collides[b];
    if (ignore) {
        m.collides[a] &= ~(1u << b);
        m.collides[b] &= ~(1u << a);
    } else {
        m.collides[a] |= 1u << b;
        m.collides[b] |= 1u << a;
    }
    if (ma == m.collides[a] && mb == m.collides[b]) return;
    // Pairs already found stay until their objects are put back: re-insert everything on these layers.
    for (auto& body : m.bodies)
        if (body->layer == a || body->layer == b) body->dirty = m.anyDirty = true;
    for (auto& c : m.colliders)
        if (c->active && (c->key.layer == a || c->key.layer == b)) {
            if (c->key.trigger || !c->attached) c->dirty = m.anyDirty = true;
        }
    m.structureDirty = true;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) return false;
    return !(impl_->collides[a] & (1u << b));
}

Vector3 PhysicsWorld::ClosestPoint(Vector3 point, const Collider& collider) {
    return collider.ClosestPoint(point);
}

void PhysicsWorld::AddTree(Node& root) {
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    std::vector<Joint*> joints;
    root.GetComponentsInChildren<Rigidbody>(bodies, true);
    root.GetComponentsInChildren<Collider>(colliders, true);
    root.GetComponentsInChildren<Joint>(joints, true);
    for (Rigidbody* b : bodies) Register(*b);
    for (Collider* c : colliders) Register(*c);
    for (Joint* j : joints) Register(*j);
}

int PhysicsWorld::SimulatedBodyCount() const {
    int n = 0;
    for (auto& b : impl_->bodies)
        if (b->inWorld) ++n;
    return n;
}

bool PhysicsWorld::IsSimulated(const Rigidbody& body) const {
    ActorRec* a = impl_->RecOf(&body);
    return a && a->inWorld;
}

// ---------------- registration ----------------

void PhysicsWorld::Register(Rigidbody& rb) {
    if (rb.world_.value) return;
    Impl& m = *impl_;
    auto rec = std::make_unique<ActorRec>();
    rec->id = m.nextId++;
    rec->rb = &rb;
    // A body first built while off (a pooled shot made ahead) gets its colliders on its first use,
    // mid-level: room for a few keeps that from allocating.
    rec->solids.reserve(4);
    rec->triggers.reserve(4);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &m.emptyShape);
    info.m_friction = kFriction;
    info.m_restitution = 0;
    info.m_linearSleepingThreshold = 0.1f;
    info.m_angularSleepingThreshold = 0.1f;
    rec->body = std::make_unique<btRigidBody>(info);
    rec->tag.actor = rec.get();
    rec->tag.body = &rb;
    rec->body->setUserPointer(&rec->tag);
    rec->body->setLinearVelocity(ToBt(rb.pendingVelocity_.value));
    rec->body->setAngularVelocity(ToBt(rb.pendingAngularVelocity_.value));
    rb.world_.value = this;
    rb.rec_.value = rec.get();
    m.bodies.push_back(std::move(rec));
    m.CountComponent(rb.GetNode(), 1);
    m.structureDirty = m.anyDirty = true;
    m.writeOrderDirty = true;
}

void PhysicsWorld::Register(Collider& c) {
    if (c.world_.value) return;
    Impl& m = *impl_;
    auto rec = std::make_unique<ColliderRec>();
    rec->id = m.nextId++;
    rec->collider = &c;
    c.world_.value = this;
    c.rec_.value = rec.get();
    m.colliders.push_back(std::move(rec));
    m.CountComponent(c.GetNode(), 1);
    m.structureDirty = m.anyDirty = true;
}

void PhysicsWorld::Register(Joint& j) {
    if (j.world_.value) return;
    Impl& m = *impl_;
    auto rec = std::make_unique<JointRec>();
    rec->id = m.nextId++;
    rec->joint = &j;
    j.world_.value = this;
    j.rec_.value = rec.get();
    m.joints.push_back(std::move(rec));
    m.CountComponent(j.GetNode(), 1);
    m.structureDirty = true;
}

void PhysicsWorld::Unregister(Rigidbody& rb) {
    Impl& m = *impl_;
    ActorRec* a = m.RecOf(&rb);
    if (!a) return;
    for (auto& j : m.joints)
        if (j->own == a || j->connected == a) {
            m.RemoveJoint(*j, true);
            if (j->own == a) j->own = nullptr;
            if (j->connected == a) j->connected = nullptr;
        }
    // Its colliders go static or to another body at the next step.
    for (auto& c : m.colliders) {
        if (c->nodeBody == &rb) c->nodeBody = nullptr;
        if (c->attached == &rb) {
            m.RemoveTrigger(*c);
            c->active = false;
            c->attached = nullptr;
        }
    }
    m.RemoveBody(*a);
    auto it = std::find_if(m.bodies.begin(), m.bodies.end(), [a](auto& p) { return p.get() == a; });
    if (it != m.bodies.end()) m.bodies.erase(it);
    m.CountComponent(rb.GetNode(), -1);
    rb.world_.value = nullptr;
    rb.rec_.value = nullptr;
    m.writeOrderDirty = true;
    m.structureDirty = true;
}

void PhysicsWorld::Unregister(Collider& col) {
    Impl& m = *impl_;
    ColliderRec* c = col.world_.value == this ? col.rec_.value : nullptr;
    if (!c) return;
    m.RemoveTrigger(*c);
    if (c->staticActor && c->staticActor->inWorld) m.world.removeRigidBody(c->staticActor->body.get());
    // A compound kept for a body's return must not point at this shape any more.
    for (auto& b : m.bodies)
        if (b->compound && c->shape && b->body->getCollisionShape() != b->compound.get())
            for (int i = 0; i < b->compound->getNumChildShapes(); ++i)
                if (b->compound->getChildShape(i) == c->shape.get()) {
                    b->compound.reset();
                    break;
                }
    // A body built around this shape lets go of it now and is rebuilt at the next step.
    if (ActorRec* a = m.RecOf(c->attached)) {
        if (std::find(a->solids.begin(), a->solids.end(), c) != a->solids.end()) {
            m.RemoveBody(*a);
            a->body->setCollisionShape(&m.emptyShape);
            a->compound.reset();
            a->solids.clear();
        }
        a->triggers.erase(std::remove(a->triggers.begin(), a->triggers.end(), c), a->triggers.end());
        a->dirty = m.anyDirty = true;
    }
    m.CountComponent(col.GetNode(), -1);
    auto it = std::find_if(m.colliders.begin(), m.colliders.end(), [c](auto& p) { return p.get() == c; });
    if (it != m.colliders.end()) m.colliders.erase(it);
    col.world_.value = nullptr;
    col.rec_.value = nullptr;
    m.structureDirty = true;
}

void PhysicsWorld::Unregister(Joint& jt) {
    Impl& m = *impl_;
    JointRec* j = jt.world_.value == this ? jt.rec_.value : nullptr;
    if (!j) return;
    m.RemoveJoint(*j, true);
    auto it = std::find_if(m.joints.begin(), m.joints.end(), [j](auto& p) { return p.get() == j; });
    if (it != m.joints.end()) m.joints.erase(it);
    m.CountComponent(jt.GetNode(), -1);
    jt.world_.value = nullptr;
    jt.rec_.value = nullptr;
}

}  // namespace engine
