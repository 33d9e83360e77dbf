#include "game/combat/CollisionDetector.h"

#include "game/combat/Enemy.h"
#include "game/rules/GameServices.h"

Enemy* CollisionDetector::FindOwner() {
    if (!owner_.value) owner_.value = OwnerOf<Enemy>(GetNode());
    return owner_.value.Get();
}

void CollisionDetector::OnCollisionEnter(const engine::Collision& collision) {
    if (Enemy* owner = FindOwner()) owner->HandleCollisionEnter(collision);
}

void CollisionDetector::OnCollisionStay(const engine::Collision& collision) {
    if (Enemy* owner = FindOwner()) owner->HandleCollisionStay(collision);
}
