#include "game/combat/BulletExplosion.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/scene/Node.h"
#include "game/rules/LevelTable.h"
#include "kit/math/MathUtility.h"

using engine::Vector3;

namespace {

constexpr const char* kEmission = "_EmissionColor";
constexpr float kPi = 3.1415927f;
constexpr float kFourPi = 12.566371f;

// A struck collider reduced to a segment with a radius around it.
struct Core {
    Vector3 center;
    Vector3 axis;  // unit, or zero for a point
    float halfLength = 0;
    float radius = 0;
};

// A mirrored node has a negative scale; the lengths and roots taken from it in CoreOf need
// positive values.
Vector3 AbsScale(const engine::Node& n) {
    Vector3 s = n.LossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

Vector3 NodeAxis(const engine::Node& n, int axis) {
    return axis == 0 ? n.Right() : axis == 1 ? n.Up() : n.Forward();
}

float Component(Vector3 v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Works in world space. A core has one radius, so an uneven scale across it is averaged by the
// geometric mean.
Core CoreOf(const engine::Collider& collider, const engine::Rigidbody* targetBody, float blastRadius) {
    const engine::Node& n = collider.node();
    Core core;
    if (auto* sphere = dynamic_cast<const engine::SphereCollider*>(&collider)) {
        Vector3 s = AbsScale(n);
        core.center = n.TransformPoint(collider.center);
        // Scales of 1, 2 and 4 multiply to 8, whose cube root doubles the radius.
        core.radius = sphere->radius * std::pow(s.x * s.y * s.z, 0.33333334f);
        return core;
    }
    if (auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&collider)) {
        Vector3 s = AbsScale(n);
        int a = std::clamp(capsule->direction, 0, 2);
        core.center = n.TransformPoint(collider.center);
        core.axis = NodeAxis(n, a);
        core.halfLength = 0.5f * capsule->height * Component(s, a);
        core.radius = capsule->radius * std::sqrt(Component(s, (a + 1) % 3) * Component(s, (a + 2) % 3));
        return core;
    }
    if (auto* box = dynamic_cast<const engine::BoxCollider*>(&collider)) {
        Vector3 size = Vector3::Scale(box->size, AbsScale(n));
        // Strictly longest: with two equal longest sides the third axis is taken.
        int a = (size.x > size.y && size.x > size.z) ? 0 : (size.y > size.x && size.y > size.z) ? 1 : 2;
        float o1 = Component(size, (a + 1) % 3), o2 = Component(size, (a + 2) % 3);
        core.center = n.TransformPoint(collider.center);
        core.axis = NodeAxis(n, a);
        core.halfLength = 0.5f * Component(size, a);
        // Half the diagonal of the cross-section, so the core reaches the box's long edges: sides
        // of 6, 3 and 4 give a half length of 3 and a radius of 2.5.
        core.radius = 0.5f * std::sqrt(o1 * o1 + o2 * o2);
        return core;
    }
    // Other collider types get an upright core sized by the blast itself, around the centre of
    // mass when there is a body.
    core.center = targetBody ? targetBody->WorldCenterOfMass() : n.Position();
    core.axis = Vector3::Up();
    core.halfLength = 0.5f * blastRadius;
    core.radius = blastRadius;
    return core;
}

}  // namespace

void BulletExplosion::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "fuseRadius", fuseRadius);
    Visit(v, "power", power);
    Visit(v, "powerDecay", powerDecay);
    Visit(v, "maxRadius", maxRadius);
    Visit(v, "speed", speed);
    Visit(v, "damageFactor", damageFactor);
    Visit(v, "trigger", trigger);
    Visit(v, "renderer", renderer);
}

void BulletExplosion::ManualStart(float bulletRadius) {
    state_.bulletRadius = bulletRadius;
    if (renderer) {
        // Each explosion fades its own glow.
        engine::Material* shared = renderer->sharedMaterial();
        std::shared_ptr<engine::Material> copy;
        if (shared) {
            copy = std::make_shared<engine::Material>(*shared);
        } else {
            copy = std::make_shared<engine::Material>("lit");
            copy->SetColor("_Color", renderer->color);
        }
        renderer->SetSharedMaterial(copy);
        state_.originalEmission = copy->GetColor(kEmission);
        state_.materialCopied = std::move(copy);
    }
    if (trigger) trigger->enabled = false;
}

void BulletExplosion::Reset() {
    state_.radiusScale = 1;
    state_.exploded = false;
    state_.blastActive = false;
    if (trigger) {
        trigger->enabled = true;
        trigger->radius = fuseRadius;
    }
    if (renderer) renderer->enabled = false;
}

void BulletExplosion::Explode(const std::optional<SaveData::CannonLevels>& cannonLevels, float energy) {
    state_.cannonLevels = cannonLevels;
    state_.energy = energy;
    state_.exploded = true;
    state_.currentPower = state_.initialPower = GetInitialPower();
    if (renderer) {
        renderer->enabled = true;
        // Until the first blast step the glow starts from the bullet's size, not the last blast's.
        renderer->node().SetLocalScale(engine::Vector3::One() * (2 * Radius()));
    }
    if (engine::Material* m = state_.materialCopied.get()) m->SetColor(kEmission, state_.originalEmission);
    state_.blastActive = true;
    state_.actualMaxRadius = GetMaxRadius();
}

float BulletExplosion::GetInitialPower() const {
    float f = state_.cannonLevels
                  ? LevelTable::CalcCannonLevelFactor(static_cast<float>(state_.cannonLevels->Explosion()))
                  : 1;
    return power * f * f * state_.energy;
}

float BulletExplosion::GetMaxRadius() const {
    float f = state_.cannonLevels
                  ? LevelTable::CalcCannonLevelFactor(static_cast<float>(state_.cannonLevels->Explosion()))
                  : 1;
    return maxRadius * f;
}

void BulletExplosion::ManualFixedUpdate(float deltaTime) {
    if (!state_.exploded || !state_.blastActive) return;
    float r = state_.radiusScale * state_.bulletRadius;
    float grown = r + (state_.actualMaxRadius - r) * (1 - std::exp(-speed * deltaTime));
    state_.radiusScale = state_.bulletRadius > 0 ? grown / state_.bulletRadius : 0;
    state_.currentPower =
        state_.currentPower + (0 - state_.currentPower) * (1 - std::exp(-powerDecay * deltaTime));
    if (trigger) trigger->radius = grown;
    if (renderer) renderer->node().SetLocalScale(Vector3::One() * (2 * grown));
    float q = state_.initialPower != 0 ? state_.currentPower / state_.initialPower : 0;
    if (engine::Material* m = state_.materialCopied.get()) {
        float k = state_.radiusScale > 0 ? q / (state_.radiusScale * state_.radiusScale) : 0;
        engine::Color c = state_.originalEmission;
        m->SetColor(kEmission, {c.r * k, c.g * k, c.b * k, c.a});
    }
    if (q < 0.01f) {
        if (trigger) trigger->enabled = false;
        if (renderer) renderer->enabled = false;
        state_.blastActive = false;
    }
}

void BulletExplosion::CalcForceAndDamage(Vector3& force, float& damage, Vector3& hitCenter,
                                         const engine::Rigidbody* targetBody,
                                         const engine::Collider& targetCollider) const {
    const Vector3 e = node().Position();
    const float bigR = Radius();
    Core core = CoreOf(targetCollider, targetBody, bigR);
    const float r = core.radius;
    Vector3 p = Orvell::MathUtility::GetNearestPointOnLineSegmentTo(
        core.center - core.axis * core.halfLength, core.center + core.axis * core.halfLength, e);
    Vector3 toBlast = e - p;
    float d = toBlast.Magnitude();
    // A blast centred on the core itself pushes upward.
    Vector3 dir = d > 0 ? toBlast / d : Vector3::Up();

    Vector3 effectiveCenter = e;
    float effectiveRadius = bigR;
    if (d > bigR + r) {
        effectiveCenter = p + dir * (bigR + r);
    } else if (d < r) {
        effectiveCenter = p + dir * r;
    } else {
        effectiveRadius = std::min(bigR, d);
    }
    Vector3 offset = effectiveCenter - p;
    float dEff = offset.Magnitude();
    force = {};
    damage = 0;
    hitCenter = p;
    if (dEff <= 0 || effectiveRadius <= 0) return;
    Vector3 unit = offset / dEff;
    float x = (r * r - effectiveRadius * effectiveRadius + dEff * dEff) / (2 * dEff);
    float u2 = std::max(0.0f, r * r - x * x);
    hitCenter = p + unit * x;
    float f = (u2 * kPi) / (effectiveRadius * (effectiveRadius * kFourPi)) * 4 * state_.currentPower;
    force = unit * -f;
    damage = f * damageFactor;
}
