#include "engine/physics/detail/BulletRoom.h"

#include <vector>

namespace engine::detail {

namespace {

// The solver keeps its arrays to itself; a derived class may name them for any solver.
struct Arrays : btSequentialImpulseConstraintSolver {
    static void Reserve(btSequentialImpulseConstraintSolver& s, const SolverRoom& room) {
        (s.*&Arrays::m_tmpSolverBodyPool).reserve(room.bodies + 1);
        (s.*&Arrays::m_tmpSolverContactConstraintPool).reserve(room.contacts);
        (s.*&Arrays::m_tmpSolverContactFrictionConstraintPool).reserve(room.contacts);
        (s.*&Arrays::m_tmpSolverNonContactConstraintPool).reserve(room.rows);
        (s.*&Arrays::m_orderTmpConstraintPool).reserve(room.contacts);
        (s.*&Arrays::m_orderFrictionConstraintPool).reserve(room.contacts);
        (s.*&Arrays::m_orderNonContactConstraintPool).reserve(room.rows);
        (s.*&Arrays::m_tmpConstraintSizesPool).reserve(room.rows);
    }
};

// The island manager keeps its arrays private, with no way to size them. An explicit instantiation
// may name a private member (the language exempts it from access checks); the friend it defines
// hands the member pointer out.
struct IslandBodies {
    using Type = btAlignedObjectArray<btCollisionObject*> btSimulationIslandManager::*;
    friend Type MemberOf(IslandBodies);
};
struct IslandManifolds {
    using Type = btAlignedObjectArray<btPersistentManifold*> btSimulationIslandManager::*;
    friend Type MemberOf(IslandManifolds);
};
IslandBodies::Type MemberOf(IslandBodies);
IslandManifolds::Type MemberOf(IslandManifolds);

template <class Tag, typename Tag::Type Member>
struct Expose {
    friend typename Tag::Type MemberOf(Tag) { return Member; }
};
template struct Expose<IslandBodies, &btSimulationIslandManager::m_islandBodies>;
template struct Expose<IslandManifolds, &btSimulationIslandManager::m_islandmanifold>;

}  // namespace

void ReserveIslandRoom(btSimulationIslandManager& islands, int bodies, int manifolds) {
    (islands.*MemberOf(IslandBodies{})).reserve(bodies);
    (islands.*MemberOf(IslandManifolds{})).reserve(manifolds);
}

void ReserveBroadphaseRoom(btDbvtBroadphase& broadphase, int pairs, int stack) {
    for (btDbvt& tree : broadphase.m_sets) tree.m_stkStack.reserve(stack);
    // Enough stand-ins that every pair of them makes the wanted count.
    int n = 2;
    while (n * (n - 1) / 2 < pairs) ++n;
    std::vector<btBroadphaseProxy> proxies(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        proxies[static_cast<size_t>(i)].m_collisionFilterGroup = 1;
        proxies[static_cast<size_t>(i)].m_collisionFilterMask = -1;
        proxies[static_cast<size_t>(i)].m_uniqueId = i + 1;
    }
    btOverlappingPairCache& cache = *broadphase.getOverlappingPairCache();
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            cache.addOverlappingPair(&proxies[static_cast<size_t>(i)], &proxies[static_cast<size_t>(j)]);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            cache.removeOverlappingPair(&proxies[static_cast<size_t>(i)], &proxies[static_cast<size_t>(j)],
                                        nullptr);
}

void ReserveSolverRoom(btSequentialImpulseConstraintSolver& solver, const SolverRoom& room) {
    Arrays::Reserve(solver, room);
}

}  // namespace engine::detail
