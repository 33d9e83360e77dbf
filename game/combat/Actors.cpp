/*
 * Links an enemy to its level and works out what bullets and blasts do to it. The hit methods
 * return the damage to the bullet that called them and change no health here; effects and the
 * death notice go on to the level given in ManualStart, and are dropped while there is none.
 */
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/combat/Bullet.h"
#include "game/combat/Enemy.h"
#include "game/flow/Level.h"

void Enemy::ManualStart(Level* level, engine::Node*, float enemyMultiplier, LightingScene*) {
    level_ = level;
    enemyMultiplier_ = enemyMultiplier;
}

void Enemy::Die() {
    if (dead_) return;
    // Set before the level is told, so a second Die from inside OnEnemyDie returns at once.
    dead_ = true;
    if (level_) level_->OnEnemyDie(*this);
}

void Enemy::PlayEffect(LevelEffectType type, engine::Vector3 point, float strength) {
    if (level_) level_->PlayEffect(type, point, strength);
}

float Enemy::OnBulletHit(engine::Rigidbody* hitBody, Bullet& bullet, const engine::Collision& collision) {
    if (!hitBody || !bullet.Body() || collision.contacts.empty()) return 0;
    return CalcDamage(bullet, *bullet.Body(), this, hitBody, collision.contacts[0].normal);
}

float Enemy::OnExplosionHit(engine::Rigidbody* body, Bullet& bullet, engine::Collider& targetCollider) {
    engine::Vector3 force, hitCenter;
    float damage = 0;
    bullet.CalcExplosionForceAndDamage(force, damage, hitCenter, body, targetCollider);
    // The blast pushes the body even when the damage comes out as zero.
    if (body) body->AddForceAtPosition(force, hitCenter, engine::ForceMode::Force);
    return damage;
}
