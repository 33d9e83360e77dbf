#pragma once
// The order of a running level's frame and fixed step, in one place for every owner that plays a
// level (the game's controller and the sandbox). The owner decides whether a level runs at all and
// adds its own work at the marked points; the parts below keep their order.
//
// The particle job queued by a frame may still run during the fixed steps after it: emissions from
// fixed-step code are recorded by the particle renderer and applied after the next frame's wait,
// so the fixed step never waits for it.
#include <chrono>

#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Level.h"
#include "game/effects/ParticleRenderer.h"
#include "kit/input/FullScreenInputHandler.h"
#include "kit/input/PointerState.h"
#include "kit/rendering/ViewProjector.h"

namespace Orvell {
class SimpleThreadPool;
}  // namespace Orvell

// Where a frame's time went (seconds, summed over its fixed steps): physics, game code, and the
// particle job (queuing it; the owner adds its wait).
struct LevelDriverSplit {
    double physics = 0, game = 0, particles = 0;
    // Seconds on a steady clock: a few nanoseconds, no allocation.
    static double Now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

struct LevelDriverParts {
    Level* level = nullptr;  // required
    BulletManager* bulletManager = nullptr;
    ParticleRenderer* particleRenderer = nullptr;
    Orvell::ViewProjector* viewProjector = nullptr;
    Orvell::SimpleThreadPool* threadPool = nullptr;  // runs the particle job
    Orvell::FullScreenInputHandler* inputHandler = nullptr;
    Orvell::PointerState* pointerState = nullptr;  // required when inputHandler is set
    engine::Scene* scene = nullptr;                // its physics world is stepped last
    LevelDriverSplit* split = nullptr;             // when set, where the time goes is added here
};

class LevelDriver {
public:
    // The frame (after the owner waited for last frame's particle job): the particle job for this
    // frame, bullets, the level, then the owner's work (its UI), then the view.
    template <class OwnerWork>
    static void Frame(const LevelDriverParts& p, float dt, OwnerWork&& ownerWork) {
        if (p.particleRenderer) {
            p.particleRenderer->Show();
            const double t0 = p.split ? LevelDriverSplit::Now() : 0;
            p.particleRenderer->ManualUpdate(dt, p.threadPool);
            if (p.split) p.split->particles += LevelDriverSplit::Now() - t0;
        }
        if (p.bulletManager) p.bulletManager->ManualUpdate(dt);
        p.level->ManualUpdate(dt);
        ownerWork();
        if (p.viewProjector) p.viewProjector->ManualUpdate();
    }

    // The fixed step: the finger's positions, bullets, the level with the owner's control settings,
    // then the owner's work (targets, the camera riding the player), the view, and last the
    // physics world.
    template <class OwnerWork>
    static void FixedStep(const LevelDriverParts& p, float dt, PlayerControlSettings* controls,
                          OwnerWork&& ownerWork) {
        const double t0 = p.split ? LevelDriverSplit::Now() : 0;
        if (p.inputHandler) p.pointerState->UpdatePositions(*p.inputHandler);
        if (p.bulletManager) p.bulletManager->ManualFixedUpdate(dt);
        float fovY = 2 * (p.viewProjector ? p.viewProjector->CalcMaxOutputHalfFieldOfViewYRadian() : 0.5f);
        p.level->ManualFixedUpdate(dt, p.pointerState, fovY, controls, p.bulletManager, p.particleRenderer);
        ownerWork();
        if (p.viewProjector) p.viewProjector->ManualFixedUpdate();
        const double t1 = p.split ? LevelDriverSplit::Now() : 0;
        if (p.split) p.split->game += t1 - t0;
        if (engine::PhysicsWorld* world = p.scene ? p.scene->GetSystem<engine::PhysicsWorld>() : nullptr)
            world->Step(dt);
        if (p.split) p.split->physics += LevelDriverSplit::Now() - t1;
    }
};
