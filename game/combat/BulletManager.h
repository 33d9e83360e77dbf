#pragma once
// The bullet pool: one list of inactive bullets per bullet template, and the active bullets in
// firing order. Bullets are made ahead by the cannons' reservations or on demand and reused; between
// levels the pool gives back what the cannons alive then no longer need. Pools are keyed by the
// template's Bullet; templates stay cached by the resources for the run.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"
#include "game/combat/FireRequest.h"
#include "game/rules/SaveData.h"

namespace engine {
class Rigidbody;
}
class Bullet;
class ParticleRenderer;

class BulletManager : public engine::Component {
    ENGINE_COMPONENT(BulletManager)
    BulletManager() = default;
    // A copy is a new, unstarted pool.
    BulletManager(const BulletManager& o) : Component(o) {}

    void ManualStart();
    // Fires a bullet of the request's template from the pool. Returns the recoil impulse (zero when
    // nothing could be fired).
    engine::Vector3 Fire(const FireRequest& shot);
    // Makes bullets of this template ahead of need, so that `count` of them can fly at once without the
    // pool growing mid-level. The reservation is the cannon's (a second call replaces it) and lasts
    // while the cannon lives; a template's pool holds what its live cannons reserved together, so
    // that all of them firing at their most never grows it in a running level.
    void Reserve(const Bullet* bulletTemplate, ParticleRenderer* particleRenderer, size_t count,
                 engine::Component* cannon);
    // At a level boundary (all bullets back): destroys the idle bullets beyond what live cannons have
    // reserved, so a pool follows the cannons of now rather than every cannon there ever was.
    void GiveBack();
    void ManualFixedUpdate(float deltaTime);
    void ManualUpdate(float deltaTime);
    // Returns every active bullet to its pool.
    void KillAll();

    bool Started() const { return started_; }
    const std::vector<Bullet*>& Actives() const { return actives_; }
    size_t PooledCount(const Bullet* bulletTemplate) const;
    // Bullets made and not given back, idle and flying, of every template.
    size_t Size() const { return made_; }
    // What the live cannons of this template reserved together.
    size_t Reserved(const Bullet* bulletTemplate) const;

    // For the run summary: bullets fired by the player's side, and their hits on shoot targets that
    // dealt damage (direct and explosion hits alike).
    int64_t ShotCount() const { return shotCount_; }
    int64_t HitCount() const { return hitCount_; }
    void CountHit() { ++hitCount_; }

private:
    struct Pool {
        std::vector<Bullet*> idle;
        size_t made = 0;
    };
    struct Claim {
        const engine::Component* cannon = nullptr;
        // Ending once the cannon's destruction is decided: a cannon queued for the end of the frame
        // (a showroom's shooters as it closes) holds nothing at a boundary in that frame.
        engine::LifetimeWatch watch;
        const Bullet* bulletTemplate = nullptr;
        size_t count = 0;
        bool Gone() const { return watch.Ending(); }
    };
    static bool Usable(const Bullet* bulletTemplate);
    Bullet* Make(const Bullet* bulletTemplate, ParticleRenderer* particleRenderer, Pool& pool);
    void DropGoneClaims();

    bool started_ = false;
    std::vector<Bullet*> actives_;
    std::map<const Bullet*, Pool> pool_;
    std::vector<Claim> claims_;
    size_t made_ = 0;
    int64_t shotCount_ = 0;
    int64_t hitCount_ = 0;
    bool badTemplateLogged_ = false;
};
