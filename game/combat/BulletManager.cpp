#include "game/combat/BulletManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/combat/Bullet.h"

void BulletManager::ManualStart() {
    // Starting again would lose track of bullets already made.
    started_ = true;
}

bool BulletManager::Usable(const Bullet* bulletTemplate) {
    return bulletTemplate && bulletTemplate->body && bulletTemplate->GetNode();
}

Bullet* BulletManager::Make(const Bullet* bulletTemplate, ParticleRenderer* particleRenderer, Pool& pool) {
    engine::Node* copy = engine::Instantiate(bulletTemplate->node(), GetNode());
    Bullet* bullet = copy ? copy->GetComponent<Bullet>() : nullptr;
    if (!bullet) return nullptr;
    bullet->ManualStart(bulletTemplate, particleRenderer, this);
    ++pool.made;
    ++made_;
    // Room for every bullet made, so that putting them back never grows a list.
    pool.idle.reserve(pool.made);
    actives_.reserve(made_);
    return bullet;
}

void BulletManager::DropGoneClaims() {
    std::erase_if(claims_, [](const Claim& c) { return c.Gone(); });
}

size_t BulletManager::Reserved(const Bullet* bulletTemplate) const {
    size_t n = 0;
    for (const Claim& c : claims_)
        if (c.bulletTemplate == bulletTemplate && !c.Gone()) n += c.count;
    return n;
}

void BulletManager::Reserve(const Bullet* bulletTemplate, ParticleRenderer* particleRenderer, size_t count,
                            engine::Component* cannon) {
    if (!started_) ManualStart();
    if (!Usable(bulletTemplate)) return;
    DropGoneClaims();
    auto mine = std::find_if(claims_.begin(), claims_.end(),
                             [cannon](const Claim& c) { return cannon && c.cannon == cannon; });
    if (!cannon) {
        // Nobody to hold it: a one-off making ahead, given back at the next boundary.
    } else if (mine == claims_.end()) {
        claims_.push_back({cannon, cannon->Watch(), bulletTemplate, count});
    } else {
        mine->bulletTemplate = bulletTemplate;
        mine->count = count;
    }
    Pool& pool = pool_[bulletTemplate];
    const size_t reserved = Reserved(bulletTemplate) + (cannon ? 0 : count);
    const size_t first = pool.idle.size();
    while (pool.made < reserved) {
        Bullet* bullet = Make(bulletTemplate, particleRenderer, pool);
        if (!bullet) break;
        pool.idle.push_back(bullet);
    }
    if (first == pool.idle.size()) return;
    // The world builds their bodies and shapes while they are on, fuses and blasts included, then
    // keeps them parked, so their first shots and explosions build none.
    auto fuse = [](Bullet* b) { return b->explosion ? b->explosion->trigger.Get() : nullptr; };
    for (size_t i = first; i < pool.idle.size(); ++i)
        if (engine::SphereCollider* f = fuse(pool.idle[i])) f->enabled = true;
    if (engine::PhysicsWorld* world = engine::PhysicsWorld::Of(node())) world->SyncTransforms();
    for (size_t i = first; i < pool.idle.size(); ++i) {
        if (engine::SphereCollider* f = fuse(pool.idle[i])) f->enabled = false;
        pool.idle[i]->node().SetActive(false);
    }
}

void BulletManager::GiveBack() {
    if (!started_) return;
    DropGoneClaims();
    for (auto& [bulletTemplate, pool] : pool_) {
        const size_t keep = Reserved(bulletTemplate);
        // Flying bullets stay; only idle ones can go.
        while (pool.made > keep && !pool.idle.empty()) {
            engine::Destroy(pool.idle.back()->GetNode());
            pool.idle.pop_back();
            --pool.made;
            --made_;
        }
    }
}

engine::Vector3 BulletManager::Fire(const FireRequest& shot) {
    const Bullet* bulletTemplate = shot.bulletTemplate;
    if (!started_) ManualStart();
    if (!Usable(bulletTemplate)) {
        // Bullet::FromTemplate names the file; this only keeps a bad caller from crashing the level.
        if (!badTemplateLogged_)
            engine::Log::Error("BulletManager.Fire: no usable bullet template; nothing fired");
        badTemplateLogged_ = true;
        return {};
    }
    Pool& pool = pool_[bulletTemplate];
    std::vector<Bullet*>& list = pool.idle;
    Bullet* bullet = nullptr;
    if (list.empty()) {
        bullet = Make(bulletTemplate, shot.particleRenderer, pool);
        if (!bullet) return {};
    } else {
        bullet = list.back();
        list.pop_back();
    }
    bullet->node().SetActive(true);
    actives_.push_back(bullet);
    engine::Vector3 recoil = bullet->Fire(shot);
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
        if (bullet->Time() >= bullet->life) {
            bullet->node().SetActive(false);
            pool_[bullet->Template()].idle.push_back(bullet);
        } else {
            actives_[kept++] = bullet;
        }
    }
    actives_.resize(kept);
}

void BulletManager::KillAll() {
    if (!started_) return;
    for (Bullet* bullet : actives_) {
        bullet->node().SetActive(false);
        pool_[bullet->Template()].idle.push_back(bullet);
    }
    actives_.clear();
}

size_t BulletManager::PooledCount(const Bullet* bulletTemplate) const {
    auto it = pool_.find(bulletTemplate);
    return it == pool_.end() ? 0 : it->second.idle.size();
}
