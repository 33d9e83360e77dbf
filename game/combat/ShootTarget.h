#pragma once
// The base of everything bullets aim at, lock on to and strike: enemies, bullets, props and the
// test target. Also holds the collision-damage formula every hittable thing shares.
#include "engine/core/Vector3.h"
#include "game/combat/BodyWithVelocityBeforeHit.h"

namespace engine {
class Collider;
class Rigidbody;
struct Collision;
}  // namespace engine
class Bullet;

class ShootTarget : public BodyWithVelocityBeforeHit {
public:
    // A bullet struck hitBody directly; returns the damage dealt (> 0 shows a hit effect).
    virtual float OnBulletHit(engine::Rigidbody* hitBody, Bullet& bullet,
                              const engine::Collision& collision) = 0;
    // bullet's blast entered targetCollider of body; returns the damage dealt.
    virtual float OnExplosionHit(engine::Rigidbody* body, Bullet& bullet,
                                 engine::Collider& targetCollider) = 0;
    // Dead targets are not locked on to, and bullets stop homing on them.
    virtual bool Dead() const { return false; }
    // The player aims at the struck surface point instead of the body's centre of mass.
    virtual bool LockOnPointEnabled() const { return false; }
    virtual bool NonTargetable() const { return false; }
    // False for a body that no longer belongs to the target (a cut limb).
    virtual bool IsConnected(const engine::Rigidbody* /*body*/) const { return true; }

    // Twice the kinetic energy lost along the normal in a perfectly inelastic impact of rb0 (owned by
    // b0) with rb1 (owned by b1). Without b1 or rb1 the other side is immovable: infinite mass, at rest.
    static float CalcDamage(const IBodyWithVelocityBeforeHit& b0, const engine::Rigidbody& rb0,
                            const IBodyWithVelocityBeforeHit* b1, const engine::Rigidbody* rb1,
                            engine::Vector3 normal);
    // The same from velocities and masses; m1 = +infinity is an immovable body (the whole velocity counts).
    static float CalcDamage(engine::Vector3 v0, float m0, engine::Vector3 v1, float m1,
                            engine::Vector3 normal);
};
