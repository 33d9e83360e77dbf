/*
 * Moves bullets between per-template pools and one active list. Fire takes a pooled bullet or
 * makes one, activates it and launches it; ManualFixedUpdate steps the active ones, and
 * ManualUpdate returns those whose time is up. A bullet sits in exactly one of the two places
 * between calls, and its template pointer decides which pool takes it back.
 */
#include "game/combat/BulletManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/combat/Bullet.h"

void BulletManager::ManualStart() {
    // Starting again would lose track of bullets already made.
    started_ = true;
}

engine::Vector3 BulletManager::Fire(const Bullet* bulletTemplate, engine::Component* cannon,
                                    ParticleRenderer* particleRenderer, engine::Vector3 direction,
                                    engine::Vector3 cannonToTarget, engine::Vector3 position,
                                    engine::Rigidbody* target, engine::Vector3 localPoint,
                                    const SaveData::CannonLevels* cannonLevels, float energy) {
    if (!started_) ManualStart();
    // Checked before pool_ is indexed, so a null template never becomes a key.
    if (!bulletTemplate || !bulletTemplate->body || !bulletTemplate->GetNode()) {
        // Bullet::FromTemplate names the file; this only keeps a bad caller from crashing the level.
        if (!badTemplateLogged_)
            engine::Log::Error("BulletManager.Fire: no usable bullet template; nothing fired");
        badTemplateLogged_ = true;
        return {};
    }
    std::vector<Bullet*>& list = pool_[bulletTemplate];
    Bullet* bullet = nullptr;
    if (list.empty()) {
        engine::Node* copy = engine::Instantiate(bulletTemplate->node(), GetNode());
        bullet = copy ? copy->GetComponent<Bullet>() : nullptr;
        if (!bullet) return {};
        bullet->ManualStart(bulletTemplate, particleRenderer, this);
    } else {
        // The bullet returned last is reused first.
        bullet = list.back();
        list.pop_back();
    }
    bullet->node().SetActive(true);
    actives_.push_back(bullet);
    engine::Vector3 recoil =
        bullet->Fire(cannon, direction, cannonToTarget, position, target, localPoint, cannonLevels, energy);
    if (bullet->PlayerSide()) ++shotCount_;
    return recoil;
}

void BulletManager::ManualFixedUpdate(float deltaTime) {
    // By index: a bullet's step never fires another, but keep it safe if one ever does.
    for (size_t i = 0; i < actives_.size(); ++i) actives_[i]->ManualFixedUpdate(deltaTime);
}

void BulletManager::ManualUpdate(float deltaTime) {
    size_t kept = 0;
    for (size_t i = 0; i < actives_.size(); ++i) {
        Bullet* bullet = actives_[i];
        bullet->ManualUpdate(deltaTime);
        // Checked after the bullet's own update, so an expiring bullet still gets this one.
        if (bullet->Time() >= bullet->life) {
            bullet->node().SetActive(false);
            pool_[bullet->Template()].push_back(bullet);
        } else {
            // Closes gaps in place and keeps firing order. With A, B, C and B expired, A stays at
            // 0, C moves to 1 and the list shrinks to 2; kept never passes i, so no unread entry
            // is overwritten.
            actives_[kept++] = bullet;
        }
    }
    actives_.resize(kept);
}

// Leaves the shot and hit counts as they are.
void BulletManager::KillAll() {
    if (!started_) return;
    for (Bullet* bullet : actives_) {
        bullet->node().SetActive(false);
        pool_[bullet->Template()].push_back(bullet);
    }
    actives_.clear();
}

size_t BulletManager::PooledCount(const Bullet* bulletTemplate) const {
    // find instead of indexing, so asking about an unknown template adds no empty pool.
    auto it = pool_.find(bulletTemplate);
    return it == pool_.end() ? 0 : it->second.size();
}
