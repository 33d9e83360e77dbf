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

// The member pointer picks which upgrade level to read. A shot without levels gets factor 1, so
// the bullet's own values apply unchanged.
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

// Returns the component inside the template, not a copy, so the result is usable only as long as
// the template lives. The first failed check is logged and gives null.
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
    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (!(b->life > 0)) return fail("life", "must be positive");
    return b;
}

void Bullet::ManualStart(const Bullet* bulletTemplate, ParticleRenderer* particleRenderer,
                         BulletManager* manager) {
    state_.prototype = bulletTemplate;
    state_.particleRenderer = particleRenderer;
    state_.manager = manager;
    if (explosion) explosion->ManualStart(collider ? collider->radius : 0);
    if (particleEmitter) particleEmitter->ManualStart();
    if (renderer) state_.initialRendererScale = renderer->node().LocalScale();
}

Vector3 Bullet::Fire(const FireRequest& shot) {
    engine::Component* owner = shot.cannon;
    const Vector3 direction = shot.direction;
    const Vector3 position = shot.position;
    const SaveData::CannonLevels* cannonLevels = shot.cannonLevels;
    const float energy = shot.energy;
    state_.owner = owner;
    state_.ownerEffects = shot.effects;
    state_.playerSide = owner && !OwnerOf<Enemy>(owner->GetNode());
    state_.target = shot.target;
    state_.localPoint = shot.localPoint;
    state_.cannonLevels = cannonLevels ? std::optional<SaveData::CannonLevels>(*cannonLevels) : std::nullopt;
    state_.energy = energy;
    state_.hit = false;
    state_.cannonToTarget = shot.cannonToTarget.Normalized();
    state_.firePosition = position;

    const float guideFactor = LevelFactor(state_.cannonLevels, &SaveData::CannonLevels::Guide);
    const float speedFactor = LevelFactor(state_.cannonLevels, &SaveData::CannonLevels::Speed);
    state_.actualGuide = guide * guideFactor * energy;

    if (collider) collider->enabled = true;
    if (renderer) {
        renderer->enabled = true;
        renderer->node().SetLocalScale(state_.initialRendererScale * std::sqrt(energy));
    }

    Vector3 v = direction * (speed * std::sqrt(speedFactor) * std::sqrt(energy));
    float mass = 0;
    if (body) {
        body->isKinematic = false;
        body->SetPosition(position);
        body->SetVelocity(v);
        body->SetAngularVelocity({});
        mass = body->LiveMass();
    }
    // A bullet fired after the pool's fixed step meets the physics step before its own first step.
    state_.velocityBeforeHit = v;

    state_.time = 0;
    if (explosion) explosion->Reset();
    // Faster upgraded bullets kick less than their momentum.
    return -v * mass * std::pow(speedFactor, -0.25f);
}

Vector3 Bullet::WorldGravity() const {
    engine::PhysicsWorld* world = engine::PhysicsWorld::Of(node());
    return world ? world->Gravity() : kStandardGravity;
}

bool Bullet::TargetLive() const {
    engine::Rigidbody* t = state_.target.Get();
    if (!t) return false;
    ShootTarget* owner = OwnerOf<ShootTarget>(t->GetNode());
    return !owner || !owner->Dead();
}

void Bullet::ManualFixedUpdate(float deltaTime) {
    ++state_.fixedFrame;
    state_.time += deltaTime;
    engine::Rigidbody* b = body.Get();
    if (!b) return;
    state_.velocityBeforeHit = b->Velocity();
    if (explosion) explosion->ManualFixedUpdate(deltaTime);
    if (state_.hit || (explosion && explosion->Exploded())) return;

    const Vector3 v = b->Velocity();
    Vector3 a;
    if (state_.actualGuide > 0) {
        const Vector3 g = WorldGravity();
        const float gLength = g.Magnitude();
        const Vector3 gDir = gLength > 0 ? g / gLength : Vector3();
        const Vector3 n = state_.cannonToTarget;
        const Vector3 c = b->WorldCenterOfMass();
        const Vector3 fromFire = c - state_.firePosition;
        // How far below its line of sight the bullet has dropped, and how fast it sinks, along gravity.
        const float h = Vector3::Dot(gDir, fromFire - n * Vector3::Dot(fromFire, n));
        const float hv = Vector3::Dot(gDir, v - n * Vector3::Dot(v, n));
        float remaining = state_.actualGuide;
        if (!TargetLive()) {
            if (h > 0 && hv > 0) {
                float m = std::min(remaining, gLength);
                a -= gDir * m;
                remaining -= m;
            }
            a += n * remaining;
        } else {
            engine::Rigidbody* t = state_.target.Get();
            const Vector3 p = t->node().TransformPoint(state_.localPoint);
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
    b->AddForce(a * b->LiveMass() - v * (v.Magnitude() * airResistance), engine::ForceMode::Force);
}

Vector3 Bullet::CalcError(float& nearestT, Vector3 bulletPosition, Vector3 bulletVelocity,
                          Vector3 targetPosition, Vector3 targetVelocity, float antiGravityGuide) const {
    return CalcError(nearestT, bulletPosition, bulletVelocity, targetPosition, targetVelocity,
                     antiGravityGuide, WorldGravity());
}

Vector3 Bullet::CalcError(float& nearestT, Vector3 bulletPosition, Vector3 bulletVelocity,
                          Vector3 targetPosition, Vector3 targetVelocity, float antiGravityGuide,
                          Vector3 worldGravity) const {
    // A bullet without a body is predicted as if gravity acts on it.
    const bool usesGravity = !body || body->useGravity;
    Vector3 g = usesGravity ? worldGravity : Vector3();
    float length = g.Magnitude();
    // Shortens gravity without ever reversing it: 9.81 less 4 leaves 5.81, and less 12 leaves 0.
    if (length > 0) g = g * (std::max(0.0f, length - antiGravityGuide) / length);
    return CalcError(nearestT, bulletPosition, bulletVelocity, airResistance, targetPosition, targetVelocity,
                     g, guidePrecision);
}

// Steps both paths forward and returns the offset from bullet to target at their closest approach,
// with its time in nearestT. The target is taken to keep its velocity. A time of 0 means the
// starting positions were the closest found.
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

    // The time to cover the starting distance at the starting relative speed, split into steps:
    // distance 100, speed 50 and precision 4 give 0.5 seconds each.
    const float delta = d0 / r0 / static_cast<float>(guidePrecision);
    float t = 0;
    float previousEnd = d0;
    for (int32_t i = 0; i < guidePrecision; ++i) {
        const float closing = (vb - vt).Magnitude();
        // Relative speed gone: the rest of the path is no closer than what was found.
        if (!(closing > 0)) break;
        // Stretches the step as the relative speed falls, so each covers about the same relative
        // distance. In that example, a closing speed of 25 makes the step 1 second.
        const float h = delta * r0 / closing;
        if (!(h > 0) || !std::isfinite(h)) break;
        // Capped at 1 so that drag over a long step can stop the bullet but not throw it
        // backwards.
        const float k = std::clamp(vb.Magnitude() * bulletAirResistance * h, 0.0f, 1.0f);
        const Vector3 vbNext = gravity * h + vb * (1 - k);
        // Uses the mean of the velocities at both ends of the step.
        const Vector3 sb = (vb + vbNext) * 0.5f * h;
        const Vector3 st = vt * h;
        const Vector3 s = sb - st;
        const Vector3 q = pb - pt;
        const float endDistance = ((pb + sb) - (pt + st)).Magnitude();
        const float ss = s.SqrMagnitude();
        // Where on this step's relative path the two are nearest, as a fraction of the step. An
        // offset of -10 and a relative move of 20 along one axis give 200 / 400 = 0.5; below 0 the
        // start is nearest, above 1 the end.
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
        // Strictly nearer, so of equal distances the earliest is kept.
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
    // Outputs are filled even without an explosion, because callers pass the force and centre on
    // unchecked.
    if (!explosion) {
        force = {};
        damage = 0;
        hitCenter = targetBody ? targetBody->WorldCenterOfMass() : targetCollider.node().Position();
        return;
    }
    explosion->CalcForceAndDamage(force, damage, hitCenter, targetBody, targetCollider);
}

// The same formula as the launch speed in Fire; change both together, or figures computed from
// here stop matching real shots.
float Bullet::GetInitialSpeed(float baseSpeed, int32_t speedLevel, float energy) {
    return std::sqrt(LevelTable::CalcCannonLevelFactor(static_cast<float>(speedLevel))) * baseSpeed *
           std::sqrt(energy);
}

// Matches actualGuide_ in Fire and has to change with it.
float Bullet::GetGuide(float baseGuide, int32_t guideLevel, float energy) {
    return LevelTable::CalcCannonLevelFactor(static_cast<float>(guideLevel)) * baseGuide * energy;
}

Vector3 Bullet::Center() const {
    return body ? body->WorldCenterOfMass() : node().Position();
}

void Bullet::ManualUpdate(float deltaTime) {
    if (explosion && explosion->Exploded()) return;
    engine::Rigidbody* b = body.Get();
    if (state_.particleRenderer && particleEmitter && b)
        particleEmitter->ManualUpdate(deltaTime, state_.particleRenderer, b->WorldCenterOfMass(), Vector3());
    if (orientation && b) {
        Vector3 v = b->Velocity();
        if (v.SqrMagnitude() > 0.01f)
            orientation->SetRotation(engine::Quaternion::LookRotation(v, Vector3::Up()));
    }
}

Vector3 Bullet::GetVelocityBeforeHit(const engine::Rigidbody* b) const {
    return b && b == body.Get() ? state_.velocityBeforeHit : Vector3();
}

// A bullet struck directly by another reports no damage, so the striker plays no hit effect and
// counts no hit.
float Bullet::OnBulletHit(engine::Rigidbody*, Bullet&, const engine::Collision&) {
    return 0;
}

float Bullet::OnExplosionHit(engine::Rigidbody* struckBody, Bullet& bullet,
                             engine::Collider& targetCollider) {
    Vector3 force, hitCenter;
    float damage = 0;
    bullet.CalcExplosionForceAndDamage(force, damage, hitCenter, struckBody, targetCollider);
    if (struckBody) struckBody->AddForceAtPosition(force, hitCenter, engine::ForceMode::Force);
    state_.hit = true;
    // An enemy missile caught in the player's blast detonates.
    if (enemySide != bullet.enemySide && explosion && !explosion->Exploded()) Explode();
    return 0;
}

void Bullet::PlayEffect(LevelEffectType type, Vector3 point, float strength) {
    if (state_.owner && state_.ownerEffects) state_.ownerEffects->PlayEffect(type, point, strength);
}

void Bullet::CountHit(float damage) {
    if (damage > 0 && state_.playerSide && state_.manager) state_.manager->CountHit();
}

void Bullet::OnCollisionEnter(const engine::Collision& collision) {
    if (explosion) {
        if (!explosion->Exploded()) {
            Explode();
        } else if (state_.fixedFrame != state_.explodeFrame) {
            // Late contacts after the explosion step do nothing more.
            state_.hit = true;
            return;
        }
    }
    DirectAttack(collision);
    state_.hit = true;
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
    explosion->Explode(state_.cannonLevels, state_.energy);
    state_.explodeFrame = state_.fixedFrame;
    PlayEffect(LevelEffectType::Explosion, Center(), explosion->CurrentPower() / 10000);
}
