/*
 * Turns a cannon's decorative parts frame by frame, either at a steady rate or by a random wander
 * that follows the cannon's charge.
 */
#include "game/combat/CannonView.h"

#include "engine/core/Quaternion.h"
#include "engine/core/Random.h"

void CannonViewGatling::Fields(engine::FieldVisitor& v) {
    CannonView::Fields(v);
    Visit(v, "rotationRoot", rotationRoot);
    Visit(v, "rotationSpeed", rotationSpeed);
}

void CannonViewGatling::ManualUpdate(float deltaTime, float) {
    engine::Node* root = rotationRoot.Get();
    // A view without a root to turn is allowed and just stays still.
    if (!root) return;
    root->SetLocalRotation(root->LocalRotation() *
                           engine::Quaternion::AngleAxis(rotationSpeed * deltaTime, engine::Vector3::Up()));
}

void CannonViewMissile::Fields(engine::FieldVisitor& v) {
    CannonView::Fields(v);
    Visit(v, "rotationRoot", rotationRoot);
    Visit(v, "rotationSpeed", rotationSpeed);
    Visit(v, "drag", drag);
    Visit(v, "angularVelocity", angularVelocity);
}

void CannonViewMissile::ManualUpdate(float deltaTime, float energyRatio) {
    engine::Vector3 r(engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f),
                      engine::Random::Range(-1.0f, 1.0f));
    r = r.Normalized();
    // Drag takes a share of the old spin before the random push is added; this runs even without a
    // root, so the wander goes on.
    angularVelocity = angularVelocity * (1 - drag * deltaTime) + r * (rotationSpeed * deltaTime);
    engine::Node* root = rotationRoot.Get();
    if (!root) return;
    // Charge scales the turn shown, not the stored spin: at half charge the root turns a quarter
    // as far.
    root->SetLocalRotation(
        root->LocalRotation() *
        engine::Quaternion::Euler(angularVelocity * (deltaTime * energyRatio * energyRatio)));
}
