#pragma once
// A physically simulated projectile fired by a cannon: flies under gravity with quadratic drag and
// steers within its guide toward the predicted closest approach to its locked target (or back to its
// line of sight). Hits directly on contact, or explodes when it carries a BulletExplosion. Bullets
// are shoot targets too: enemy missiles can be locked on to and blown up.
#include <optional>

#include "engine/core/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "game/combat/BulletExplosion.h"
#include "game/combat/FireRequest.h"
#include "game/combat/ShootTarget.h"
#include "game/effects/SphereParticleEmitter.h"
#include "game/rules/EffectPlayer.h"
#include "game/rules/SaveData.h"

namespace engine {
class Template;
}
class BulletManager;
class ParticleRenderer;

class Bullet : public ShootTarget {
    ENGINE_COMPONENT(Bullet)

    // --- set in the bullet template ---
    engine::Ref<engine::Rigidbody> body;
    float speed = 10;             // muzzle speed before upgrades and energy, units/s
    float guide = 1;              // steering acceleration before upgrades and energy, units/s²
    float airResistance = 0;      // quadratic drag per unit of speed
    int32_t guidePrecision = 16;  // prediction steps of CalcError
    float life = 16;              // seconds until the bullet returns to the pool
    bool enemySide = false;
    engine::Ref<BulletExplosion> explosion;
    engine::Ref<engine::MeshRenderer> renderer;
    engine::Ref<engine::Node> orientation;  // turned to face the flight direction
    engine::Ref<engine::SphereCollider> collider;
    engine::Ref<SphereParticleEmitter> particleEmitter;  // the trail; optional

    void Fields(engine::FieldVisitor& v) override;

    // The template's Bullet, checked: null (with a logged error naming the file and the field) when
    // the template has no Bullet on its root or misses a part the bullet cannot fly without.
    static const Bullet* FromTemplate(const engine::Template& bulletTemplate);

    // --- driven by the bullet manager ---
    void ManualStart(const Bullet* bulletTemplate, ParticleRenderer* particleRenderer,
                     BulletManager* manager);
    // Flies the shot (its template and particle renderer are the pool's business). Returns the recoil
    // impulse.
    engine::Vector3 Fire(const FireRequest& shot);
    void ManualFixedUpdate(float deltaTime);
    void ManualUpdate(float deltaTime);

    // The miss vector at the closest approach, with this bullet's gravity use, drag and precision.
    // Without a world gravity given, the world of the bullet's own scene (or standard gravity).
    engine::Vector3 CalcError(float& nearestT, engine::Vector3 bulletPosition, engine::Vector3 bulletVelocity,
                              engine::Vector3 targetPosition, engine::Vector3 targetVelocity,
                              float antiGravityGuide) const;
    engine::Vector3 CalcError(float& nearestT, engine::Vector3 bulletPosition, engine::Vector3 bulletVelocity,
                              engine::Vector3 targetPosition, engine::Vector3 targetVelocity,
                              float antiGravityGuide, engine::Vector3 worldGravity) const;
    // The prediction itself: steps the bullet (gravity, drag) and the target (constant velocity).
    static engine::Vector3 CalcError(float& nearestT, engine::Vector3 bulletPosition,
                                     engine::Vector3 bulletVelocity, float bulletAirResistance,
                                     engine::Vector3 targetPosition, engine::Vector3 targetVelocity,
                                     engine::Vector3 gravity, int32_t guidePrecision);

    void CalcExplosionForceAndDamage(engine::Vector3& force, float& damage, engine::Vector3& hitCenter,
                                     const engine::Rigidbody* targetBody,
                                     const engine::Collider& targetCollider) const;

    static float GetInitialSpeed(float baseSpeed, int32_t speedLevel, float energy);
    static float GetGuide(float baseGuide, int32_t guideLevel, float energy);

    // --- ShootTarget ---
    engine::Vector3 GetVelocityBeforeHit(const engine::Rigidbody* b) const override;
    float OnBulletHit(engine::Rigidbody* hitBody, Bullet& bullet,
                      const engine::Collision& collision) override;
    float OnExplosionHit(engine::Rigidbody* struckBody, Bullet& bullet,
                         engine::Collider& targetCollider) override;
    bool Dead() const override { return Expired() || state_.hit; }
    bool NonTargetable() const override { return !enemySide; }

    // --- physics reports ---
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;

    // --- views ---
    float BaseSpeed() const { return speed; }
    float BaseGuide() const { return guide; }
    engine::Vector3 Center() const;
    float ExplosionRadius() const { return explosion ? explosion->Radius() : 0; }
    bool Expired() const { return state_.time >= life; }
    engine::Rigidbody* Body() const { return body.Get(); }
    bool EnemySide() const { return enemySide; }
    engine::Vector3 VelocityBeforeHit() const { return state_.velocityBeforeHit; }
    const Bullet* Template() const { return state_.prototype; }
    bool Hit() const { return state_.hit; }
    float Time() const { return state_.time; }
    float ActualGuide() const { return state_.actualGuide; }
    float Energy() const { return state_.energy; }
    int32_t FixedFrame() const { return state_.fixedFrame; }
    // Fired by a cannon whose owner is not an enemy.
    bool PlayerSide() const { return state_.playerSide; }

    void Explode();

private:
    void PlayEffect(LevelEffectType type, engine::Vector3 point, float strength);
    void DirectAttack(const engine::Collision& collision);
    void CountHit(float damage);
    engine::Vector3 WorldGravity() const;
    bool TargetLive() const;

    // Everything that changes while flying: a copy (a new pooled bullet) starts it afresh.
    struct Running {
        engine::Vector3 velocityBeforeHit;
        const Bullet* prototype = nullptr;
        engine::Ref<engine::Rigidbody> target;
        engine::Vector3 localPoint;
        engine::Ref<engine::Component> owner;
        IEffectPlayer* ownerEffects = nullptr;  // the shot's effect player; used only while owner lives
        int32_t fixedFrame = 0;
        int32_t explodeFrame = 0;
        float time = 0;
        ParticleRenderer* particleRenderer = nullptr;
        BulletManager* manager = nullptr;
        std::optional<SaveData::CannonLevels> cannonLevels;  // none: template values apply
        float energy = 1;
        engine::Vector3 initialRendererScale{1, 1, 1};
        bool hit = false;
        float actualGuide = 0;
        engine::Vector3 cannonToTarget;
        engine::Vector3 firePosition;
        bool playerSide = false;
    };
    engine::RuntimeOnlyState<Running> state_;
};
