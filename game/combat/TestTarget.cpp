#include "game/combat/TestTarget.h"

#include "engine/scene/Node.h"
#include "game/combat/Bullet.h"

void TestTarget::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "body", body);
    Visit(v, "centrifugeForce", centrifugeForce);
    Visit(v, "velocityAmplify", velocityAmplify);
}

void TestTarget::ManualStart() {
    if (body) state_.initialPosition = body->node().Position();
}

void TestTarget::ManualFixedUpdate(float deltaTime) {
    engine::Rigidbody* b = body.Get();
    if (!b) return;
    engine::Vector3 v = b->Velocity();
    state_.velocityBeforeHit = v;
    // A spring toward the start point plus a sideways push that keeps it circling.
    engine::Vector3 accel = (state_.initialPosition - b->Position()) * centrifugeForce +
                            engine::Vector3::Cross(v, engine::Vector3::Up()) * velocityAmplify;
    b->AddForce(accel, engine::ForceMode::Acceleration);
    state_.time += deltaTime;
}

engine::Vector3 TestTarget::GetVelocityBeforeHit(const engine::Rigidbody* b) const {
    return b && b == body.Get() ? state_.velocityBeforeHit : engine::Vector3();
}

float TestTarget::OnBulletHit(engine::Rigidbody*, Bullet&, const engine::Collision&) {
    ++state_.hits;
    return 100;
}

float TestTarget::OnExplosionHit(engine::Rigidbody* struckBody, Bullet& bullet,
                                 engine::Collider& targetCollider) {
    engine::Vector3 force, hitCenter;
    float damage = 0;
    bullet.CalcExplosionForceAndDamage(force, damage, hitCenter, struckBody, targetCollider);
    // A null body gets no push, but the computed damage is still returned.
    if (struckBody) struckBody->AddForceAtPosition(force, hitCenter, engine::ForceMode::Force);
    return damage;
}
