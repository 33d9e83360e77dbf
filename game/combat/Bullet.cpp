#include "game/combat/Bullet.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Template.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Enemy.h"
#include "game/rules/GameServices.h"
#include "game/rules/LevelTable.h"
#include "kit/math/MathUtility.h"

using engine::Vector3;

namespace {

// Used when a bullet is asked for a prediction outside any physics world (a template).
constexpr Vector3 kStandardGravity{0, -9.81f, 0};

float LevelFactor(const std::optional<SaveData::CannonLevels>& levels,
                  int32_t (SaveData::CannonLevels::*item)() const) {
    return levels ? LevelTable::CalcCannonLevelFactor(static_cast<float>(((*levels).*item)())) : 1.0f;
}

}  // namespace

void Bullet::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "body", body);
    Visit(v, "speed", speed);
    Visit(v, "guide", guide);
    Visit(v, "airResistance", airResistance);
    Visit(v, "guidePrecision", guidePrecision);
    Visit(v, "life", life);
    Visit(v, "enemySide", enemySide);
    Visit(v, "explosion", explosion);
    Visit(v, "renderer", renderer);
    Visit(v, "orientation", orientation);
    Visit(v, "collider", collider);
    Visit(v, "particleEmitter", particleEmitter);
}

const Bullet* Bullet::FromTemplate(const engine::Template& bulletTemplate) {
    const std::string file = bulletTemplate.Path() + ".json";
    const Bullet* b = bulletTemplate.Root().GetComponent<Bullet>();
    auto fail = [&](const char* field, const char* why) -> const Bullet* {
        engine::Log::Error("Bullet template " + file + ": " + field + " " + why);
        return nullptr;
    };
    if (!b) return fail("Bullet", "is missing on the root");
    if (!b->body) return fail("body", "is missing");
    if (!b->collider) return fail("collider", "is missing");
    if (!b->renderer) return fail("renderer", "is missing");
    if (b->explosion && !b->explosion->trigger) return fail("explosion.trigger", "is missing");
    if (b->explosion && !b->explosion->renderer) return fail("explosion.renderer", "is missing");
    if (!(b->life > 0)) return fail("life", "must be positive");
    return b;
}

void Bullet::ManualStart(const Bullet* bulletTemplate, ParticleRenderer* particleRenderer,
                         BulletManager* manager) {
    template_ = bulletTemplate;
    particleRenderer_ = particleRenderer;
    manager_ = manager;
    if (explosion) explosion->ManualStart(collider ? collider->radius : 0);
    if (particleEmitter) particleEmitter->ManualStart();
    if (renderer) initialRendererScale_ = renderer->node().LocalScale();
}

Vector3 Bullet::Fire(engine::Component* owner, Vector3 direction, Vector3 cannonToTarget, Vector3 position,
                     engine::Rigidbody* target, Vector3 localPoint,
                     const SaveData::CannonLevels* cannonLevels, float energy) {
    owner_ = owner;
    ownerEffects_ = dynamic_cast<IEffectPlayer*>(owner);
    playerSide_ = owner && !OwnerOf<Enemy>(owner->GetNode());
    target_ = target;
    localPoint_ = localPoint;
    cannonLevels_ = cannonLevels ? std::optional<SaveData::CannonLevels>(*cannonLevels) : std::nullopt;
    energy_ = energy;
    hit_ = false;
    cannonToTarget_ = cannonToTarget.Normalized();
    firePosition_ = position;

    const float guideFactor = LevelFactor(cannonLevels_, &SaveData::CannonLevels::Guide);
    const float speedFactor = LevelFactor(cannonLevels_, &SaveData::CannonLevels::Speed);
    actualGuide_ = guide * guideFactor * energy;

    if (collider) collider->enabled = true;
    if (renderer) {
        renderer->enabled = true;
        renderer->node().SetLocalScale(initialRendererScale_ * std::sqrt(energy));
    }

    Vector3 v = direction * (speed * std::sqrt(speedFactor) * std::sqrt(energy));
    float mass = 0;
    if (body) {
        body->isKinematic = false;
        body->SetPosition(position);
        body->SetVelocity(v);
        body->SetAngularVelocity({});
        mass = body->mass;
    }
    // A bullet fired after the pool's fixed step meets the physics step before its own first step.
    velocityBeforeHit_ = v;

    time_ = 0;
    if (explosion) explosion->Reset();
    // Faster upgraded bullets kick less than their momentum.
    return -v * mass * std::pow(speedFactor, -0.25f);
}

Vector3 Bullet::WorldGravity() const {
    engine::PhysicsWorld* world = engine::PhysicsWorld::Of(node());
    return world ? world->Gravity() : kStandardGravity;
}

bool Bullet::TargetLive() const {
    engine::Rigidbody* t = target_.Get();
    if (!t) return false;
    ShootTarget* owner = OwnerOf<ShootTarget>(t->GetNode());
    return !owner || !owner->Dead();
}

void Bullet::ManualFixedUpdate(float deltaTime) {
    ++fixedFrame_;
    time_ += deltaTime;
    engine::Rigidbody* b = body.Get();
    if (!b) return;
    velocityBeforeHit_ = b->Velocity();
    if (explosion) explosion->ManualFixedUpdate(deltaTime);
    if (hit_ || (explosion && explosion->Exploded())) return;

    const Vector3 v = b->Velocity();
    Vector3 a;
    if (actualGuide_ > 0) {
        const Vector3 g = WorldGravity();
        const float gLength = g.Magnitude();
        const Vector3 gDir = gLength > 0 ? g / gLength : Vector3();
        const Vector3 n = cannonToTarget_;
        const Vector3 c = b->WorldCenterOfMass();
        const Vector3 fromFire = c - firePosition_;
        // How far below its line of sight the bullet has dropped, and how fast it sinks, along gravity.
        const float h = Vector3::Dot(gDir, fromFire - n * Vector3::Dot(fromFire, n));
        const float hv = Vector3::Dot(gDir, v - n * Vector3::Dot(v, n));
        float remaining = actualGuide_;
        if (!TargetLive()) {
            if (h > 0 && hv > 0) {
                float m = std::min(remaining, gLength);
                a -= gDir * m;
                remaining -= m;
            }
            a += n * remaining;
        } else {
            engine::Rigidbody* t = target_.Get();
            const Vector3 p = t->node().TransformPoint(localPoint_);
            float nearestT = 0;
            Vector3 e = CalcError(nearestT, c, v, p, t->Velocity(), 0, g);
            if (hv > 0 && Vector3::Dot(gDir, e) < 0) {
                float m = std::min(remaining, gLength);
                a -= gDir * m;
                remaining -= m;
            }
            // Still rising toward a target below: gravity will bring it down, so do not steer down.
            if (Vector3::Dot(gDir, p - c) > 0 && Vector3::Dot(gDir, e) > 0 && Vector3::Dot(gDir, v) < 0)
                e = e - gDir * Vector3::Dot(gDir, e);
            if (nearestT > 0)
                a += Orvell::MathUtility::LimitLength(e / (nearestT * deltaTime), remaining);
            else
                a += e.Normalized() * remaining;
        }
    }
    b->AddForce(a * b->mass - v * (v.Magnitude() * airResistance), engine::ForceMode::Force);
}

Vector3 Bullet::CalcError(float& nearestT, Vector3 bulletPosition, Vector3 bulletVelocity,
                          Vector3 targetPosition, Vector3 targetVelocity, float antiGravityGuide) const {
    return CalcError(nearestT, bulletPosition, bulletVelocity, targetPosition, targetVelocity,
                     antiGravityGuide, WorldGravity());
}

Vector3 Bullet::CalcError(float& nearestT, Vector3 bulletPosition, Vector3 bulletVelocity,
                          Vector3 targetPosition, Vector3 targetVelocity, float antiGravityGuide,
                          Vector3 worldGravity) const {
    const bool usesGravity = !body || body->useGravity;
    Vector3 g = usesGravity ? worldGravity : Vector3();
    float length = g.Magnitude();
    if (length > 0) g = g * (std::max(0.0f, length - antiGravityGuide) / length);
    return CalcError(nearestT, bulletPosition, bulletVelocity, airResistance, targetPosition, targetVelocity,
                     g, guidePrecision);
}

Vector3 Bullet::CalcError(float& nearestT, Vector3 bulletPosition, Vector3 bulletVelocity,
                          float bulletAirResistance, Vector3 targetPosition, Vector3 targetVelocity,
                          Vector3 gravity, int32_t guidePrecision) {
    nearestT = 0;
    Vector3 pb = bulletPosition, vb = bulletVelocity, pt = targetPosition;
    const Vector3 vt = targetVelocity;
    const float r0 = (vb - vt).Magnitude();
    const float d0 = (pb - pt).Magnitude();
    float bestDistance = d0;
    Vector3 bestBullet = pb, bestTarget = pt;
    if (guidePrecision < 1) return pt - pb;
    if (!(r0 > 0)) return bestTarget - bestBullet;

    const float delta = d0 / r0 / static_cast<float>(guidePrecision);
    float t = 0;
    float previousEnd = d0;
    for (int32_t i = 0; i < guidePrecision; ++i) {
        const float closing = (vb - vt).Magnitude();
        // Relative speed gone: the rest of the path is no closer than what was found.
        if (!(closing > 0)) break;
        const float h = delta * r0 / closing;
        if (!(h > 0) || !std::isfinite(h)) break;
        const float k = std::clamp(vb.Magnitude() * bulletAirResistance * h, 0.0f, 1.0f);
        const Vector3 vbNext = gravity * h + vb * (1 - k);
        const Vector3 sb = (vb + vbNext) * 0.5f * h;
        const Vector3 st = vt * h;
        const Vector3 s = sb - st;
        const Vector3 q = pb - pt;
        const float endDistance = ((pb + sb) - (pt + st)).Magnitude();
        const float ss = s.SqrMagnitude();
        const float u = ss > 0 ? -Vector3::Dot(q, s) / ss : 0;

        float distance;
        Vector3 atBullet, atTarget;
        if (u < 0) {
            distance = previousEnd;
            atBullet = pb;
            atTarget = pt;
        } else if (u > 1) {
            distance = endDistance;
            atBullet = pb + sb;
            atTarget = pt + st;
        } else {
            distance = (q + s * u).Magnitude();
            atBullet = pb + sb * u;
            atTarget = pt + st * u;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            bestBullet = atBullet;
            bestTarget = atTarget;
            nearestT = t + h * std::clamp(u, 0.0f, 1.0f);
        }
        pb += sb;
        pt += st;
        vb = vbNext;
        t += h;
        previousEnd = endDistance;
    }
    return bestTarget - bestBullet;
}

void Bullet::CalcExplosionForceAndDamage(Vector3& force, float& damage, Vector3& hitCenter,
                                         const engine::Rigidbody* targetBody,
                                         const engine::Collider& targetCollider) const {
    if (!explosion) {
        force = {};
        damage = 0;
        hitCenter = targetBody ? targetBody->WorldCenterOfMass() : targetCollider.node().Position();
        return;
    }
    explosion->CalcForceAndDamage(force, damage, hitCenter, targetBody, targetCollider);
}

float Bullet::GetInitialSpeed(float baseSpeed, int32_t speedLevel, float energy) {
    return std::sqrt(LevelTable::CalcCannonLevelFactor(static_cast<float>(speedLevel))) * baseSpeed *
           std::sqrt(energy);
}

float Bullet::GetGuide(float baseGuide, int32_t guideLevel, float energy) {
    return LevelTable::CalcCannonLevelFactor(static_cast<float>(guideLevel)) * baseGuide * energy;
}

Vector3 Bullet::Center() const {
    return body ? body->WorldCenterOfMass() : node().Position();
}

void Bullet::ManualUpdate(float deltaTime) {
    if (explosion && explosion->Exploded()) return;
    engine::Rigidbody* b = body.Get();
    if (particleRenderer_ && particleEmitter && b)
        particleEmitter->ManualUpdate(deltaTime, particleRenderer_, b->WorldCenterOfMass(), Vector3());
    if (orientation && b) {
        Vector3 v = b->Velocity();
        if (v.SqrMagnitude() > 0.01f)
            orientation->SetRotation(engine::Quaternion::LookRotation(v, Vector3::Up()));
    }
}

Vector3 Bullet::GetVelocityBeforeHit(const engine::Rigidbody* b) const {
    return b && b == body.Get() ? velocityBeforeHit_ : Vector3();
}

float Bullet::OnBulletHit(engine::Rigidbody*, Bullet&, const engine::Collision&) {
    return 0;
}

float Bullet::OnExplosionHit(engine::Rigidbody* struckBody, Bullet& bullet,
                             engine::Collider& targetCollider) {
    Vector3 force, hitCenter;
    float damage = 0;
    bullet.CalcExplosionForceAndDamage(force, damage, hitCenter, struckBody, targetCollider);
    if (struckBody) struckBody->AddForceAtPosition(force, hitCenter, engine::ForceMode::Force);
    hit_ = true;
    // An enemy missile caught in the player's blast detonates.
    if (enemySide != bullet.enemySide && explosion && !explosion->Exploded()) Explode();
    return 0;
}

void Bullet::PlayEffect(LevelEffectType type, Vector3 point, float strength) {
    if (owner_ && ownerEffects_) ownerEffects_->PlayEffect(type, point, strength);
}

void Bullet::CountHit(float damage) {
    if (damage > 0 && playerSide_ && manager_) manager_->CountHit();
}

void Bullet::OnCollisionEnter(const engine::Collision& collision) {
    if (explosion) {
        if (!explosion->Exploded()) {
            Explode();
        } else if (fixedFrame_ != explodeFrame_) {
            // Late contacts after the explosion step do nothing more.
            hit_ = true;
            return;
        }
    }
    DirectAttack(collision);
    hit_ = true;
}

void Bullet::DirectAttack(const engine::Collision& collision) {
    if (collision.contacts.empty() || !body) return;
    const engine::ContactPoint& first = collision.contacts[0];
    engine::Rigidbody* hitBody = collision.rigidbody;
    ShootTarget* target = hitBody ? OwnerOf<ShootTarget>(hitBody->GetNode()) : nullptr;
    if (target) {
        float d = target->OnBulletHit(hitBody, *this, collision);
        if (d > 0) {
            PlayEffect(LevelEffectType::Hit, first.point, d / 200);
            CountHit(d);
        }
    } else {
        // Scenery: the bullet's own kinetic measure against an immovable object.
        float d = ShootTarget::CalcDamage(*this, *body, nullptr, nullptr, first.normal);
        PlayEffect(LevelEffectType::GroundHit, first.point, d / 200);
    }
}

void Bullet::OnTriggerEnter(engine::Collider& other) {
    engine::Node* otherNode = other.GetNode();
    if (!explosion || OwnerOf<BulletExplosion>(otherNode)) return;
    if (explosion->Exploded()) {
        ShootTarget* target = OwnerOf<ShootTarget>(otherNode);
        engine::Rigidbody* struck = OwnerOf<engine::Rigidbody>(otherNode);
        if (!target || !struck) return;
        float d = target->OnExplosionHit(struck, *this, other);
        if (d > 0) {
            PlayEffect(LevelEffectType::ExplosionHit, struck->WorldCenterOfMass(), d / 200);
            CountHit(d);
        }
        return;
    }
    // The fuse: a shoot target touching it sets the bullet off.
    if (OwnerOf<ShootTarget>(otherNode)) Explode();
}

void Bullet::Explode() {
    if (!explosion) return;
    if (body) body->isKinematic = true;
    if (renderer) renderer->enabled = false;
    if (collider) collider->enabled = false;
    explosion->Explode(cannonLevels_, energy_);
    explodeFrame_ = fixedFrame_;
    PlayEffect(LevelEffectType::Explosion, Center(), explosion->CurrentPower() / 10000);
}
