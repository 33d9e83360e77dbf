#include "game/combat/DynamicObject.h"

#include "engine/physics/Collision.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/combat/Bullet.h"

namespace {

// A kinematic body ignores forces and a sleeping one would hang where it is, so both states are
// ended. Null is accepted, as a joint may have no connected body.
void Free(engine::Rigidbody* body) {
    if (!body) return;
    if (body->isKinematic) body->isKinematic = false;
    body->WakeUp();
}

}  // namespace

void DynamicObject::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "body", body);
    Visit(v, "lockOnPointEnabled", lockOnPointEnabled);
    Visit(v, "breakJoints", breakJoints);
}

void DynamicObject::ManualFixedUpdate(float /*deltaTime*/) {
    if (body) velocityBeforeHit_.value = body->Velocity();
}

void DynamicObject::BreakJoints() {
    for (engine::Ref<engine::Joint>& ref : breakJoints) {
        engine::Joint* joint = ref.Get();
        // A joint already on its way out is skipped, so two hits close together do not destroy it
        // twice.
        if (!joint || joint->DestroyRequested()) continue;
        Free(joint->connectedBody.Get());
        Free(joint->node().GetComponent<engine::Rigidbody>());
        engine::Destroy(joint);
        ref.Reset();
    }
}

engine::Vector3 DynamicObject::GetVelocityBeforeHit(const engine::Rigidbody* b) const {
    return b && b == body.Get() ? velocityBeforeHit_.value : engine::Vector3();
}

float DynamicObject::OnBulletHit(engine::Rigidbody* /*hitBody*/, Bullet& bullet,
                                 const engine::Collision& collision) {
    BreakJoints();
    engine::Rigidbody* own = body.Get();
    if (own) own->WakeUp();
    // The joints are already broken here, so a hit without contact data still brings the prop
    // loose.
    if (!bullet.Body() || collision.contacts.empty()) return 0;
    return CalcDamage(bullet, *bullet.Body(), this, own, collision.contacts[0].normal);
}

float DynamicObject::OnExplosionHit(engine::Rigidbody* struckBody, Bullet& bullet,
                                    engine::Collider& targetCollider) {
    BreakJoints();
    engine::Vector3 force, hitCenter;
    float damage = 0;
    bullet.CalcExplosionForceAndDamage(force, damage, hitCenter, struckBody, targetCollider);
    // The damage is returned even when there is no body to push.
    if (struckBody) struckBody->AddForceAtPosition(force, hitCenter, engine::ForceMode::Force);
    return damage;
}
