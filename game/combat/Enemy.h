#pragma once
// A robot in a level. For now only what the level flow needs: it lives until it dies, dies once,
// and pays its kill reward through its level; bullets and blasts push it but do not hurt it yet.
// Balance, walking, attacks and part damage come with the robots.
#include "engine/scene/Component.h"
#include "game/combat/ShootTarget.h"
#include "game/flow/EffectPlayer.h"

class Level;
class LightingScene;
class Player;
class BulletManager;
class ParticleRenderer;

class Enemy : public ShootTarget, public IEffectPlayer {
    ENGINE_COMPONENT(Enemy)

    float money = 10;  // kill reward at level 0, before the money curve

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "money", money);
    }

    void ManualStart(Level* level, engine::Node* bulletRoot, float enemyMultiplier,
                     LightingScene* lightingScene);
    void ManualFixedUpdate(float /*deltaTime*/, Player* /*player*/, BulletManager* /*bulletManager*/,
                           ParticleRenderer* /*particleRenderer*/) {}
    void ManualUpdate(float /*deltaTime*/) {}
    // Dies once: the level hears of it and pays the reward. Later calls do nothing.
    void Die();
    void PlayEffect(LevelEffectType type, engine::Vector3 point, float strength) override;

    // Contacts of its parts, passed on by their CollisionDetector.
    void HandleCollisionEnter(const engine::Collision& /*collision*/) {}
    void HandleCollisionStay(const engine::Collision& /*collision*/) {}

    engine::Vector3 GetVelocityBeforeHit(const engine::Rigidbody* /*body*/) const override { return {}; }
    // The hit's collision damage sizes the hit effect; the stand-in takes no damage.
    float OnBulletHit(engine::Rigidbody* hitBody, Bullet& bullet,
                      const engine::Collision& collision) override;
    // The blast pushes the struck part; the stand-in takes no damage.
    float OnExplosionHit(engine::Rigidbody* body, Bullet& bullet, engine::Collider& targetCollider) override;

    bool Dead() const override { return dead_; }
    float Money() const { return money; }
    float EnemyMultiplier() const { return enemyMultiplier_; }

private:
    Level* level_ = nullptr;
    bool dead_ = false;
    float enemyMultiplier_ = 1;
};
