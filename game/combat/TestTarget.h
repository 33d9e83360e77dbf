#pragma once
// The moving target the dummy shooter demonstrates a cannon on: a spring toward its start point
// plus a sideways push keeps it circling.
#include "engine/physics/Rigidbody.h"
#include "game/combat/ShootTarget.h"

class TestTarget : public ShootTarget {
    ENGINE_COMPONENT(TestTarget)

    engine::Ref<engine::Rigidbody> body;
    float centrifugeForce = 4;
    float velocityAmplify = 3;

    void Fields(engine::FieldVisitor& v) override;

    void ManualStart();
    void ManualFixedUpdate(float deltaTime);

    engine::Vector3 GetVelocityBeforeHit(const engine::Rigidbody* b) const override;
    // Counts the hit; always 100.
    float OnBulletHit(engine::Rigidbody* hitBody, Bullet& bullet,
                      const engine::Collision& collision) override;
    float OnExplosionHit(engine::Rigidbody* struckBody, Bullet& bullet,
                         engine::Collider& targetCollider) override;

    engine::Rigidbody* Body() const { return body.Get(); }
    int32_t Hits() const { return state_.hits; }
    float Time() const { return state_.time; }
    engine::Vector3 InitialPosition() const { return state_.initialPosition; }

private:
    // Everything that changes while playing: a copy starts it afresh.
    struct Running {
        engine::Vector3 initialPosition;
        int32_t hits = 0;
        float time = 0;
        engine::Vector3 velocityBeforeHit;
    };
    engine::RuntimeOnlyState<Running> state_;
};
