#pragma once
// Bullet's world with islands joined by touching contacts only, and no second box pass.
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine::detail {

// Bullet joins two bodies into one island (they sleep and wake together) as soon as their boxes
// overlap. A heap of debris at the feet of the player, who never sleeps, then never sleeps either.
// Here only bodies that touch (a contact point within the breaking distance) or share a joint
// (added by the world) are joined; a body that comes to touch a sleeping one wakes it on the next
// step, as with boxes.
struct ContactIslands final : btSimulationIslandManager {
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
};

// Solves each awake island's contacts and joints, small islands batched together as Bullet does,
// in the same order. Bullet looks up each island's joints from the start of the sorted list (time
// grows with islands times joints, a tenth of a crowded step) and grows private arrays as a fight
// builds up; here one pass walks the list, and the arrays have room for the whole world.
struct IslandBatches final : btSimulationIslandManager::IslandCallback {
    btConstraintSolver* solver = nullptr;
    btContactSolverInfo* info = nullptr;
    btDispatcher* dispatcher = nullptr;
    btTypedConstraint** sorted = nullptr;  // joints, by island
    int count = 0;
    int next = 0;  // the first joint of an island not yet reached
    std::vector<btCollisionObject*> bodies;
    std::vector<btPersistentManifold*> manifolds;
    std::vector<btTypedConstraint*> joints;

    void processIsland(btCollisionObject** islandBodies, int bodyCount,
                       btPersistentManifold** islandManifolds, int manifoldCount, int islandId) override;
    void Flush();
};

struct DynamicsWorld final : btDiscreteDynamicsWorld {
    DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* config);
    ~DynamicsWorld() override;
    // The step's own box pass is skipped while this is set: the boxes already are where the
    // bodies are (the last step brought them up to date and nothing has moved since).
    bool boxesCurrent = false;
    void updateAabbs() override;
    void solveConstraints(btContactSolverInfo& info) override;
    // Bullet walks its list of moving bodies several times a step, parked ones included. A parked
    // body leaves that list and comes back when unparked (the list keeps its room, so neither
    // allocates); its place in the object list, which numbers the islands, stays. Each walk
    // treats its bodies one by one, so their order in the list changes nothing.
    void LeaveMovingList(btRigidBody& b) { m_nonStaticRigidBodies.remove(&b); }
    void JoinMovingList(btRigidBody& b) { m_nonStaticRigidBodies.push_back(&b); }

private:
    // Room in the island and solver arrays for every object, joint and pooled manifold, grown only
    // when the world has grown (bodies are added when a level is built).
    void MakeRoom();
    ContactIslands islands_;
    IslandBatches batches_;
    int roomObjects_ = 0, roomJoints_ = 0;
};

}  // namespace engine::detail
