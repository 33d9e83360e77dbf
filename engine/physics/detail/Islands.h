#pragma once
// Bullet's world with islands joined by touching contacts only, and no second box pass.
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
    // The step's own box pass is skipped while this is set: the boxes already are where the
    // bodies are (the last step brought them up to date and nothing has moved since).
    bool boxesCurrent = false;
    void updateAabbs() override;

private:
    ContactIslands islands_;
};

}  // namespace engine::detail
