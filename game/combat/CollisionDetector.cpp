/*
 * Looks up the enemy above this part's node on contact, keeps it for later contacts, and hands
 * each collision on to it.
 */
#include "game/combat/CollisionDetector.h"

#include "game/combat/Enemy.h"
#include "game/flow/Main.h"

Enemy* CollisionDetector::FindOwner() {
    // A failed search is not remembered, so it runs again on the next contact.
    if (!owner_) owner_ = Main::GetOwner<Enemy>(GetNode());
    return owner_.Get();
}

void CollisionDetector::OnCollisionEnter(const engine::Collision& collision) {
    if (Enemy* owner = FindOwner()) owner->HandleCollisionEnter(collision);
}

void CollisionDetector::OnCollisionStay(const engine::Collision& collision) {
    if (Enemy* owner = FindOwner()) owner->HandleCollisionStay(collision);
}
