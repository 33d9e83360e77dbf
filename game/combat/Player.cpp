#include "game/combat/Player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Screen.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "game/combat/Cannon.h"
#include "game/combat/Level.h"
#include "game/combat/ShootTarget.h"
#include "game/rules/GameServices.h"
#include "kit/input/PointerState.h"
#include "kit/math/QuaternionUtility.h"
#include "kit/sound/SoundManager.h"

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {
constexpr float kDegToRad = 0.017453292f;
// Floor for the sphere casts: the first one starts at distance 0, where the cone's own radius
// would be 0.
constexpr float kMinCastRadius = 0.05f;
constexpr size_t kHitCapacity = 64;
}  // namespace

void Player::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "settings", settings);
    Visit(v, "body", body);
    Visit(v, "bodyRoot", bodyRoot);
    Visit(v, "bodyHips", bodyHips);
    Visit(v, "cannonRoots", cannonRoots);
}

bool Player::ValidateSettings(const std::string& source) {
    // The ranges and fallbacks are those declared with the settings' fields.
    const std::vector<engine::RangeProblem> problems = engine::CheckRanges(settings);
    for (const engine::RangeProblem& p : problems)
        engine::Log::Error(source + ": Player.settings." + p.Text());
    return problems.empty();
}

void Player::ManualStart(Level* level, engine::Node* bulletRoot, const std::vector<std::string>& cannonNames,
                         const std::vector<const SaveData::CannonLevels*>& cannonLevels,
                         float lockOnRadiusAngle) {
    const std::string source = (level ? level->node().name : node().Root()->name) + "/" + node().name;
    ValidateSettings(source);
    if (!body) engine::Log::Error(source + ": Player.body is not set; the player can neither move nor aim");

    state_.level = level;
    state_.bulletRoot = bulletRoot;
    state_.lockOnRadiusAngle = lockOnRadiusAngle;
    state_.cannons.assign(cannonRoots.size(), engine::Ref<Cannon>());
    state_.cannonNames.assign(cannonRoots.size(), std::string());
    state_.hits.reserve(kHitCapacity);

    // The ragdoll is built now and kept parked, so that a death in a running level allocates nothing.
    if (engine::Node* ragdoll = bodyRoot.Get())
        if (engine::PhysicsWorld* world = engine::PhysicsWorld::Of(*ragdoll)) world->Prebuild(*ragdoll);

    for (size_t i = 0; i < cannonNames.size(); ++i) {
        const SaveData::CannonLevels* levels = i < cannonLevels.size() ? cannonLevels[i] : nullptr;
        if (i >= cannonRoots.size()) {
            if (!cannonNames[i].empty())
                engine::Log::Error(source + ": Player.cannonRoots has no mount for cannon slot " +
                                   engine::Format::Str(static_cast<int>(i)) + " (\"" + cannonNames[i] +
                                   "\")");
            continue;
        }
        ChangeCannon(static_cast<int>(i), cannonNames[i], levels);
    }

    state_.bodyPid.emplace(settings.bodyPid);
    state_.aimPid.emplace(settings.aimPid);
    if (engine::Rigidbody* b = body.Get()) {
        state_.centerPosition = b->node().Position();
        state_.aimGoal = b->node().Rotation();
        b->maxAngularVelocity = kMaxAngularVelocity;
    } else {
        state_.centerPosition = node().Position();
        state_.aimGoal = node().Rotation();
    }
}

void Player::ChangeCannon(int index, const std::string& name, const SaveData::CannonLevels* cannonLevels) {
    if (index < 0 || index >= static_cast<int>(state_.cannons.size())) {
        engine::Log::Error("Player.ChangeCannon: no cannon slot " + engine::Format::Str(index));
        return;
    }
    const size_t i = static_cast<size_t>(index);
    if (Cannon* old = state_.cannons[i].Get()) {
        old->Detach();
        engine::Destroy(old->GetNode());
        state_.cannons[i] = nullptr;
    }
    state_.cannonNames[i].clear();
    if (name.empty() || !cannonLevels) return;
    engine::Node* mount = cannonRoots[i].Get();
    if (!mount) {
        engine::Log::Error(node().name + ": Player.cannonRoots[" + engine::Format::Str(index) +
                           "] is not set; the slot stays empty");
        return;
    }
    Cannon* cannon = Cannon::Load(name, mount);
    if (!cannon) return;  // logged by Load; the slot stays empty
    state_.cannons[i] = cannon;
    state_.cannonNames[i] = name;
    // The view rides inside the body: the cannons' shadow on the ground below, with no body over it,
    // reads as a dark smudge at the foot of every frame.
    std::vector<engine::MeshRenderer*> renderers;
    cannon->node().GetComponentsInChildren(renderers, true);
    for (engine::MeshRenderer* r : renderers) r->castShadows = false;
    cannon->ManualStart(state_.level, body.Get(), state_.bulletRoot.Get(), name, cannonLevels);
}

void Player::ManualFixedUpdate(float deltaTime, const Orvell::PointerState* pointerState,
                               float projectedFovYRadian, const ControlSettings* controlSettings,
                               BulletManager* bulletManager, ParticleRenderer* particleRenderer) {
    engine::Rigidbody* b = body.Get();
    state_.velocityBeforeHit = b ? b->Velocity() : Vector3();
    if (state_.dead || !b) return;
    static const ControlSettings kNoSettings;
    const ControlSettings& control = controlSettings ? *controlSettings : kNoSettings;

    engine::Node& eye = b->node();
    engine::Rigidbody* targetBody = nullptr;
    Vector3 targetLocalPoint;
    bool found = TryLockOn(targetBody, targetLocalPoint, eye.Forward(), eye.Position(),
                           control.forceLockOnPointEnabled);

    bool down = pointerState && pointerState->AnyDown();
    if (down) state_.aimGoal = Aim(projectedFovYRadian, *pointerState, control);

    float w = WeakeningFactor();
    Vector3 torque = state_.aimPid->Update(eye.Rotation(), state_.aimGoal, deltaTime, 1);
    b->AddTorque(torque * w, engine::ForceMode::Acceleration);
    Vector3 force = state_.bodyPid->Update(eye.Position(), state_.centerPosition, deltaTime);
    b->AddForce(force * w, engine::ForceMode::Acceleration);

    state_.shock *= 1 - std::clamp(settings.shockRecovery * deltaTime, 0.0f, 1.0f);

    const Quaternion ownerRotation = b->Rotation();
    for (auto& ref : state_.cannons) {
        Cannon* cannon = ref.Get();
        if (!cannon) continue;
        bool triggered =
            control.fireOnUp ? (state_.prevPointerDown && !down) : (found && cannon->EnergyFull());
        cannon->ManualFixedUpdate(deltaTime, triggered, targetBody, targetLocalPoint, ownerRotation,
                                  bulletManager, particleRenderer);
    }

    int recharging = 0;
    for (auto& ref : state_.cannons)
        if (Cannon* cannon = ref.Get(); cannon && !cannon->EnergyFull()) ++recharging;
    float ratio = recharging > 0 ? 1.0f / static_cast<float>(recharging) : 0.0f;
    for (auto& ref : state_.cannons)
        if (Cannon* cannon = ref.Get()) cannon->SetChargeRatio(ratio);

    state_.prevPointerDown = down;
}

void Player::ManualUpdate(float deltaTime) {
    for (auto& ref : state_.cannons)
        if (Cannon* cannon = ref.Get()) cannon->ManualUpdate(deltaTime);
}

float Player::WeakeningFactor() const {
    return std::exp(-(state_.shock + state_.damage) * settings.damagePidFactor / settings.deathDamage);
}

Quaternion Player::Aim(float fovYRadian, const Orvell::PointerState& pointerState,
                       const ControlSettings& controlSettings) const {
    Quaternion q = state_.aimGoal;
    for (const Orvell::IPointer& pointer : pointerState.GetPointers()) {
        if (!pointer.Down()) continue;
        Vector2 a = pointer.PrevScreenPosition();
        Vector2 b = pointer.ScreenPosition();
        if ((a - b).SqrMagnitude() < kMinPointerMove) continue;
        Quaternion r = Quaternion::FromToRotation(ScreenToView(b, fovYRadian), ScreenToView(a, fovYRadian));
        q = q * Quaternion::SlerpUnclamped(Quaternion::Identity(), r, controlSettings.dragFactor);
    }
    return LimitPitch(ReduceRoll(q, settings.cameraRollAdjust), kMaxAimPitchDegrees);
}

namespace {

// The level heading of a forward f and the forward looking at most maxPitch up or down along it.
// Straight up or down, the body's up tells the heading: it leans away from where the body faces.
Vector3 PitchLimitedForward(Quaternion q, float maxPitchDegrees) {
    const Vector3 up = Vector3::Up();
    const Vector3 f = q * Vector3::Forward();
    Vector3 heading = Vector3::ProjectOnPlane(f, up);
    if (heading.SqrMagnitude() < 1e-8f)
        heading = Vector3::ProjectOnPlane(q * up, up) * (f.y > 0 ? -1.0f : 1.0f);
    if (heading.SqrMagnitude() < 1e-8f) heading = Vector3::Forward();
    heading = heading.Normalized();
    const float maxRadian = maxPitchDegrees * 0.017453292f;
    const float pitch = std::clamp(std::asin(std::clamp(f.y, -1.0f, 1.0f)), -maxRadian, maxRadian);
    return heading * std::cos(pitch) + up * std::sin(pitch);
}

}  // namespace

Quaternion Player::LimitPitch(Quaternion q, float maxPitchDegrees) {
    const Vector3 f = q * Vector3::Forward();
    if (std::fabs(f.y) <= std::sin(maxPitchDegrees * 0.017453292f) &&
        Vector3::ProjectOnPlane(f, Vector3::Up()).SqrMagnitude() > 1e-8f)
        return q;
    // Held at the limit level, without roll: turning it back about a slightly tilted axis step after
    // step would wind the heading away.
    return Quaternion::LookRotation(PitchLimitedForward(q, maxPitchDegrees), Vector3::Up());
}

Quaternion Player::UprightView(Quaternion q, float maxPitchDegrees) {
    return Quaternion::LookRotation(PitchLimitedForward(q, maxPitchDegrees), Vector3::Up());
}

// Maps a screen point to a unit direction whose angle from the view axis grows linearly with the
// distance from the centre. With a field of view of 1 radian, the middle of the top edge has m =
// 0.5 and gives (0, sin 0.5, cos 0.5). The centre itself gives (0, 0, 1), with the m > 0 test
// avoiding 0/0.
Vector3 Player::ScreenToView(Vector2 screenPoint, float fovYRadian) {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    Vector2 v((screenPoint.x - w * 0.5f) / h, (screenPoint.y - h * 0.5f) / h);
    float m = v.Magnitude();
    Vector2 n = m > 0 ? Vector2(v.x / m, v.y / m) : Vector2();
    float alpha = m * fovYRadian;
    float s = std::sin(alpha);
    return {s * n.x, s * n.y, std::cos(alpha)};
}

// Rolls about the forward axis, so the aim direction is unchanged. Both senses are tried and one
// is kept only if it leaves less roll than before; an overshooting step is therefore dropped and q
// returned as it was.
Quaternion Player::ReduceRoll(Quaternion q, float adjustFactor) {
    using Orvell::QuaternionUtility;
    float rho = QuaternionUtility::GetRollAmount(q);
    Vector3 f = q * Vector3(0, 0, 1);
    Quaternion a = Quaternion::AngleAxis(rho * adjustFactor, f) * q;
    Quaternion b = Quaternion::AngleAxis(-rho * adjustFactor, f) * q;
    Quaternion result = q;
    if (std::fabs(QuaternionUtility::GetRollAmount(a)) < std::fabs(rho)) result = a;
    if (std::fabs(QuaternionUtility::GetRollAmount(b)) < std::fabs(rho)) result = b;
    return result;
}

Vector3 Player::NormalizePointerDelta(Vector2 p) {
    float m = static_cast<float>(std::min(engine::Screen::width(), engine::Screen::height()));
    return {p.x / m, p.y / m, 0};
}

bool Player::TryLockOn(engine::Rigidbody*& targetBody, Vector3& localPoint, Vector3 forward, Vector3 eyePoint,
                       bool forceLockOnPointEnabled) {
    targetBody = nullptr;
    localPoint = Vector3();
    engine::PhysicsWorld* world = engine::PhysicsWorld::Of(node());
    if (!world) return false;
    auto note = [&](int casts, Vector3 start, float radius, float length, bool hit) {
        state_.lockOn.casts = casts;
        state_.lockOn.origin = eyePoint;
        state_.lockOn.direction = forward;
        state_.lockOn.castStart = start;
        state_.lockOn.castRadius = radius;
        state_.lockOn.castLength = std::min(length, settings.lockOnDistance);
        state_.lockOn.hit = hit;
        state_.lockOn.hitPoint = hit ? targetBody->node().TransformPoint(localPoint) : Vector3();
        return hit;
    };

    world->RaycastAll(engine::Ray(eyePoint, forward), state_.hits);
    if (ProcessRaycastHit(targetBody, localPoint, state_.hits, eyePoint, eyePoint, forceLockOnPointEnabled))
        return note(1, eyePoint, 0, engine::PhysicsWorld::kUnlimited, true);

    const int n = settings.lockOnDiv;
    const float d = settings.lockOnDistance;
    const float tanAngle = std::tan(state_.lockOnRadiusAngle * kDegToRad);
    float b = 0;
    for (int i = 1; i <= n; ++i) {
        float c =
            i == n ? engine::PhysicsWorld::kUnlimited
                   : d / static_cast<float>(n - 1) * (static_cast<float>(n) / static_cast<float>(n - i) - 1);
        Vector3 start = eyePoint + forward * b;
        float radius = std::max(b * tanAngle, kMinCastRadius);
        world->SphereCastAll(engine::Ray(start, forward), radius, state_.hits, c - b);
        if (ProcessRaycastHit(targetBody, localPoint, state_.hits, start, eyePoint, forceLockOnPointEnabled))
            return note(1 + i, start, radius, c - b, true);
        if (i == n) note(1 + i, start, radius, c - b, false);
        b = c;
    }
    if (n < 1) note(1, eyePoint, 0, engine::PhysicsWorld::kUnlimited, false);
    return false;
}

bool Player::ProcessRaycastHit(engine::Rigidbody*& targetBody, Vector3& localPoint,
                               const std::vector<engine::RaycastHit>& hits, Vector3 begin, Vector3 eyePoint,
                               bool forceLockOnPointEnabled) {
    const engine::RaycastHit* best = nullptr;
    ShootTarget* bestTarget = nullptr;
    float bestDistance = 0;
    for (const engine::RaycastHit& hit : hits) {
        if (!hit.rigidbody || !hit.collider) continue;
        ShootTarget* target = OwnerOf<ShootTarget>(&hit.collider->node());
        if (!target || target->NonTargetable() || target->Dead() || !target->IsConnected(hit.rigidbody))
            continue;
        Vector3 p = hit.distance == 0 ? begin : hit.point;
        float d = (p - eyePoint).Magnitude();
        if (!best || d < bestDistance) {
            best = &hit;
            bestTarget = target;
            bestDistance = d;
        }
    }
    if (!best) return false;
    bool usePoint = forceLockOnPointEnabled || bestTarget->LockOnPointEnabled();
    targetBody = best->rigidbody;
    Vector3 aim;
    if (usePoint)
        aim = best->distance == 0 ? best->collider->ClosestPoint(begin) : best->point;
    else
        aim = targetBody->WorldCenterOfMass();
    localPoint = targetBody->node().InverseTransformPoint(aim);
    return true;
}

void Player::OnCollisionEnter(const engine::Collision& collision) {
    engine::Rigidbody* b = body.Get();
    if (!b || collision.ContactCount() == 0) return;
    const engine::ContactPoint& contact = collision.GetContact(0);
    // Only the main body's own contacts count, not the ragdoll's or the guns'.
    if (!contact.thisCollider || contact.thisCollider->attachedRigidbody() != b) return;
    engine::Node* otherNode = contact.otherCollider ? contact.otherCollider->GetNode() : collision.node;
    BodyWithVelocityBeforeHit* otherOwner = OwnerOf<BodyWithVelocityBeforeHit>(otherNode);
    engine::Rigidbody* otherBody = collision.rigidbody;
    if (!otherOwner || !otherBody) return;
    float d = ShootTarget::CalcDamage(*this, *b, otherOwner, otherBody, contact.normal);
    TakeDamage(d);
}

void Player::TakeDamage(float d) {
    if (Level* level = state_.level; level && level->SoundOn()) {
        static const std::string kName = kHitSe;
        float volume = std::min(0.0f, 5 * std::log10(d) - 20);
        float pitch = std::pow(2.0f, engine::Random::Range(-1.0f, 0.0f));
        level->PlaySe(kName, volume, false, true, pitch, 0);
    }
    state_.damage += d;
    state_.shock += d;
    if (state_.damage >= settings.deathDamage && !state_.dead) Die();
}

void Player::Die() {
    state_.dead = true;
    for (auto& ref : state_.cannons)
        if (Cannon* cannon = ref.Get()) cannon->Detach();
    if (engine::Node* ragdoll = bodyRoot.Get()) ragdoll->SetActive(true);
    engine::Rigidbody* b = body.Get();
    if (engine::Rigidbody* hips = bodyHips.Get(); hips && b) {
        hips->SetVelocity(b->Velocity());
        hips->SetAngularVelocity(b->AngularVelocity());
    }
}

engine::Vector3 Player::Position() const {
    engine::Rigidbody* b = body.Get();
    return b ? b->WorldCenterOfMass() : node().Position();
}

// Follows the ragdoll's hips, which move apart from the main body after death.
engine::Vector3 Player::DeadPosition() const {
    engine::Rigidbody* hips = bodyHips.Get();
    return hips ? hips->WorldCenterOfMass() : Position();
}

Cannon* Player::GetCannon(int index) const {
    if (index < 0 || index >= static_cast<int>(state_.cannons.size())) return nullptr;
    return state_.cannons[static_cast<size_t>(index)].Get();
}

bool Player::HasTarget() const {
    for (auto& ref : state_.cannons)
        if (Cannon* cannon = ref.Get(); cannon && cannon->HasTarget()) return true;
    return false;
}

float Player::GetCannonEnergyRatio() const {
    float sum = 0;
    int count = 0;
    for (auto& ref : state_.cannons)
        if (Cannon* cannon = ref.Get()) {
            sum += cannon->EnergyRatio();
            ++count;
        }
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

engine::Vector3 Player::GetVelocityBeforeHit(const engine::Rigidbody* rb) const {
    return rb && rb == body.Get() ? state_.velocityBeforeHit : Vector3();
}
