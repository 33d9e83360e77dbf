#pragma once
// Room in Bullet for a crowded level from the start. The solver's work arrays grow to the exact size
// of each new largest island, one allocation at a time, while a fight builds up.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace engine::detail {

struct SolverRoom {
    int bodies = 0, contacts = 0, rows = 0;  // rows: joint constraint rows
};

void ReserveSolverRoom(btSequentialImpulseConstraintSolver& solver, const SolverRoom& room);

// The island manager's own arrays (an island's bodies, every awake manifold), which it grows to
// each new high-water mark while a fight builds up.
void ReserveIslandRoom(btSimulationIslandManager& islands, int bodies, int manifolds);

// The box tree's pair cache (which grows its array and hash tables by doubling as boxes come to
// overlap) sized for this many pairs, and the trees' search stacks for this many entries. Call before
// the world's pair filter is set: the sizing adds and removes pairs of stand-in boxes.
void ReserveBroadphaseRoom(btDbvtBroadphase& broadphase, int pairs, int stack);

// Bullet's pools of pair algorithms and contact manifolds: past them it allocates per new pair. Sized
// for 64 robots in one fight (Bullet's defaults hold 4096 of each; this costs about 1.7 MB a world).
inline btDefaultCollisionConstructionInfo CollisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 8192;
    info.m_defaultMaxPersistentManifoldPoolSize = 5120;
    return info;
}

}  // namespace engine::detail
