#pragma once
// On each part of an enemy: passes the part's contacts to the enemy that owns it.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/combat/Enemy.h"

class CollisionDetector : public engine::Component {
    ENGINE_COMPONENT(CollisionDetector)

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;

    // Found on the first contact; none when no ancestor is an enemy.
    Enemy* Owner() const { return owner_.value.Get(); }

private:
    Enemy* FindOwner();

    engine::RuntimeOnly<engine::Ref<Enemy>> owner_;  // found on first use
};
