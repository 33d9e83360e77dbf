#include "engine/physics/detail/Islands.h"

#include <algorithm>
#include <new>

#include "engine/physics/detail/BulletRoom.h"
#include "engine/physics/detail/Prefetch.h"

namespace engine::detail {

void ContactIslands::updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) {
    // As Bullet numbers them: every moving object in world order.
    int index = 0;
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
        o->setCompanionId(-1);
        o->setHitFraction(1);
    }
    initUnionFind(index);
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (a && b && a->mergesSimulationIslands() && b->mergesSimulationIslands())
            getUnionFind().unite(a->getIslandTag(), b->getIslandTag());
    }
}

namespace {

// A joint's island as Bullet sorts them: its first body's, or its second's when the first is in none.
int IslandOf(const btTypedConstraint* c) {
    const int a = c->getRigidBodyA().getIslandTag();
    return a >= 0 ? a : c->getRigidBodyB().getIslandTag();
}

struct ByIsland {
    bool operator()(const btTypedConstraint* l, const btTypedConstraint* r) const {
        return IslandOf(l) < IslandOf(r);
    }
};

// Bullet's manifold pool (BulletRoom.h): no more manifolds than this exist at once.
constexpr int kManifoldRoom = 5120;

}  // namespace

void IslandBatches::processIsland(btCollisionObject** islandBodies, int bodyCount,
                                  btPersistentManifold** islandManifolds, int manifoldCount, int islandId) {
    if (islandId < 0) {  // islands not split: everything at once
        solver->solveGroup(islandBodies, bodyCount, islandManifolds, manifoldCount, sorted, count, *info,
                           nullptr, dispatcher);
        return;
    }
    // Islands come in rising order and the joints are sorted by island, so each island's joints
    // start where the last island's ended (joints of sleeping islands are stepped over).
    while (next < count && IslandOf(sorted[next]) < islandId) ++next;
    const int first = next;
    while (next < count && IslandOf(sorted[next]) == islandId) ++next;
    if (info->m_minimumSolverBatchSize <= 1) {
        solver->solveGroup(islandBodies, bodyCount, islandManifolds, manifoldCount, sorted + first,
                           next - first, *info, nullptr, dispatcher);
        return;
    }
    bodies.insert(bodies.end(), islandBodies, islandBodies + bodyCount);
    manifolds.insert(manifolds.end(), islandManifolds, islandManifolds + manifoldCount);
    joints.insert(joints.end(), sorted + first, sorted + next);
    if (static_cast<int>(joints.size() + manifolds.size()) > info->m_minimumSolverBatchSize) Flush();
}

void IslandBatches::Flush() {
    solver->solveGroup(bodies.empty() ? nullptr : bodies.data(), static_cast<int>(bodies.size()),
                       manifolds.empty() ? nullptr : manifolds.data(), static_cast<int>(manifolds.size()),
                       joints.empty() ? nullptr : joints.data(), static_cast<int>(joints.size()), *info,
                       nullptr, dispatcher);
    bodies.clear();
    manifolds.clear();
    joints.clear();
}

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                             btConstraintSolver* solver, btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    if (m_ownsIslandManager) {
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
    }
    m_islandManager = &islands_;
    m_ownsIslandManager = false;
}

void DynamicsWorld::MakeRoom() {
    const int objects = getNumCollisionObjects();
    const int joints = getNumConstraints();
    if (objects <= roomObjects_ && joints <= roomJoints_) return;
    roomObjects_ = std::max(roomObjects_, 2 * objects);
    roomJoints_ = std::max(roomJoints_, 2 * joints);
    batches_.bodies.reserve(static_cast<size_t>(roomObjects_));
    batches_.manifolds.reserve(kManifoldRoom);
    batches_.joints.reserve(static_cast<size_t>(roomJoints_));
    m_sortedConstraints.reserve(roomJoints_);
    // Parked bodies leave the list of moving bodies and come back; it never holds more than all.
    m_nonStaticRigidBodies.reserve(roomObjects_);
    ReserveIslandRoom(islands_, roomObjects_, kManifoldRoom);
    if (auto* s = dynamic_cast<btSequentialImpulseConstraintSolver*>(m_constraintSolver))
        // A joint has at most six rows; contacts are a few per body in a crowd.
        ReserveSolverRoom(*s, {roomObjects_, std::max(2048, 2 * roomObjects_), 6 * roomJoints_});
}

void DynamicsWorld::solveConstraints(btContactSolverInfo& info) {
    MakeRoom();
    const int n = getNumConstraints();
    m_sortedConstraints.resize(n);
    for (int i = 0; i < n; ++i) m_sortedConstraints[i] = m_constraints[i];
    m_sortedConstraints.quickSort(ByIsland());
    batches_.solver = m_constraintSolver;
    batches_.info = &info;
    batches_.dispatcher = getDispatcher();
    batches_.sorted = n ? &m_sortedConstraints[0] : nullptr;
    batches_.count = n;
    batches_.next = 0;
    batches_.bodies.clear();
    batches_.manifolds.clear();
    batches_.joints.clear();
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
    m_islandManager->buildAndProcessIslands(getDispatcher(), this, &batches_);
    batches_.Flush();
    m_constraintSolver->allSolved(info, getDebugDrawer());
}

void DynamicsWorld::updateAabbs() {
    if (boxesCurrent) return;
    // Bullet's pass, with each object and its box loaded a few places ahead (Prefetch.h).
    const int n = m_collisionObjects.size();
    for (int i = 0; i < n; ++i) {
        if (i + 8 < n) PrefetchBytes<320>(m_collisionObjects[i + 8]);
        if (i + 4 < n) PrefetchBytes<128>(m_collisionObjects[i + 4]->getBroadphaseHandle());
        btCollisionObject* o = m_collisionObjects[i];
        if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
    }
}

DynamicsWorld::~DynamicsWorld() {
    // Bullet's destructor frees the manager only when it owns it.
    m_islandManager = nullptr;
}

}  // namespace engine::detail
