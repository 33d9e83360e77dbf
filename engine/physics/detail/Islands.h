#pragma once
// Bullet's world with islands joined by touching contacts only.
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

namespace engine::detail {

// Bullet joins two bodies into one island (they sleep and wake together) as soon as their boxes
// overlap. A heap of debris at the feet of the player, who never sleeps, then never sleeps either.
// Here only bodies that touch (a contact point within the breaking distance) or share a joint
// (added by the world) are joined; a body that comes to touch a sleeping one wakes it on the next
// step, as with boxes.
struct ContactIslands final : btSimulationIslandManager {
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
};

struct DynamicsWorld final : btDiscreteDynamicsWorld {
    DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* config);
    ~DynamicsWorld() override;

private:
    ContactIslands islands_;
};

}  // namespace engine::detail
