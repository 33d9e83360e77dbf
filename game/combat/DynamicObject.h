#pragma once
// A loose or jointed prop in a level that bullets and blasts knock over. It takes no damage of its
// own; a hit breaks its breakable joints and the damage only sizes the hit effect.
#include <vector>

#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "game/combat/ShootTarget.h"

class DynamicObject : public ShootTarget {
    ENGINE_COMPONENT(DynamicObject)

    engine::Ref<engine::Rigidbody> body;
    bool lockOnPointEnabled = false;
    std::vector<engine::Ref<engine::Joint>> breakJoints;  // joints that a hit breaks

    void Fields(engine::FieldVisitor& v) override;

    void ManualFixedUpdate(float deltaTime);
    // Frees and wakes both bodies of every breakable joint that still exists, then destroys it.
    void BreakJoints();

    engine::Vector3 GetVelocityBeforeHit(const engine::Rigidbody* b) const override;
    float OnBulletHit(engine::Rigidbody* hitBody, Bullet& bullet,
                      const engine::Collision& collision) override;
    float OnExplosionHit(engine::Rigidbody* struckBody, Bullet& bullet,
                         engine::Collider& targetCollider) override;
    bool LockOnPointEnabled() const override { return lockOnPointEnabled; }

private:
    engine::RuntimeOnly<engine::Vector3> velocityBeforeHit_;
};
