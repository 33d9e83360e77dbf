#include "game/combat/ShootTarget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/Rigidbody.h"

using engine::Vector3;

float ShootTarget::CalcDamage(const IBodyWithVelocityBeforeHit& b0, const engine::Rigidbody& rb0,
                              const IBodyWithVelocityBeforeHit* b1, const engine::Rigidbody* rb1,
                              Vector3 normal) {
    Vector3 v0 = b0.GetVelocityBeforeHit(&rb0);
    if (b1 && rb1)
        return CalcDamage(v0, rb0.LiveMass(), b1->GetVelocityBeforeHit(rb1), rb1->LiveMass(), normal);
    return CalcDamage(v0, rb0.LiveMass(), Vector3(), std::numeric_limits<float>::infinity(), normal);
}

float ShootTarget::CalcDamage(Vector3 v0, float m0, Vector3 v1, float m1, Vector3 normal) {
    // Handled before the general formula, where infinity divided by infinity would make u NaN.
    if (std::isinf(m1)) return m0 * v0.SqrMagnitude();
    const Vector3 n = normal;
    float a0 = Vector3::Dot(v0, n);
    float a1 = Vector3::Dot(v1, n);
    Vector3 t0 = v0 - n * a0;
    Vector3 t1 = v1 - n * a1;
    // Both bodies share speed u along the normal, which must have unit length; tangential parts
    // are kept. With masses 2 and 1 and normal speeds 3 and 0, u is 2, before is 18, after is 12
    // and the damage 6.
    float u = (a0 * m0 + a1 * m1) / (m0 + m1);
    Vector3 v0After = t0 + n * u;
    Vector3 v1After = t1 + n * u;
    float before = m0 * v0.SqrMagnitude() + m1 * v1.SqrMagnitude();
    float after = m0 * v0After.SqrMagnitude() + m1 * v1After.SqrMagnitude();
    // Rounding may leave a hair below zero for a sliding contact.
    return std::max(0.0f, before - after);
}
