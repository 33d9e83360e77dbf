#pragma once
// The bullet pool. Bullets come with the combat work; the level flow only starts, steps and
// recalls the pool.
#include "engine/scene/Component.h"

class BulletManager : public engine::Component {
    ENGINE_COMPONENT(BulletManager)
    void ManualStart() {}
    void ManualUpdate(float /*deltaTime*/) {}
    void ManualFixedUpdate(float /*deltaTime*/) {}
    void KillAll() {}
};
