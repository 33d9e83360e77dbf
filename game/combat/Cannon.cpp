#include "game/combat/Cannon.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Scene.h"
#include "game/combat/Bullet.h"
#include "game/combat/BulletManager.h"
#include "game/combat/CannonView.h"
#include "game/combat/FireDirection.h"
#include "game/rules/GameServices.h"
#include "game/rules/LevelTable.h"
#include "kit/math/QuaternionUtility.h"
#include "kit/sound/SoundManager.h"

using engine::Quaternion;
using engine::Vector3;

namespace {
constexpr float kFloatMax = 3.4028235e38f;
// Keeps a cannon with extreme settings from stalling the level's start making bullets.
constexpr float kMaxReservedBullets = 128;
// Built once: a shot must not allocate its sound's name.
const std::string kFireSe = "大砲1";
const std::string kFireSeX2 = "大砲1x2";
const std::string kFireSeX4 = "大砲1x4";
const std::string kFireSeX8 = "大砲1x8";
}  // namespace

void Cannon::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "settings", settings);
    Visit(v, "bulletTemplate", bulletTemplate);
    Visit(v, "view", view);
    Visit(v, "gun", gun);
    Visit(v, "joint", joint);
    Visit(v, "gunPoint", gunPoint);
    Visit(v, "gunMaterial", gunMaterial);
    Visit(v, "gunRenderers", gunRenderers);
    Visit(v, "gunEmission", gunEmission);
}

// Without resources given, the current ones are used. A failure is logged and gives null; the
// returned cannon still needs ManualStart.
Cannon* Cannon::Load(const std::string& name, engine::Node* parent, engine::Resources* resources) {
    if (!resources) resources = engine::Resources::Current();
    const std::string path = kResourceFolder + name;
    if (!resources) {
        engine::Log::Error("Cannon.Load: no resources to read " + path + " from");
        return nullptr;
    }
    std::shared_ptr<engine::Template> t = resources->Load<engine::Template>(path);
    if (!t) {
        engine::Log::Error("Cannon.Load: no cannon template " + path + ".json for the cannon name \"" + name +
                           "\"");
        return nullptr;
    }
    Cannon* cannon = t->InstantiateAs<Cannon>(parent);
    if (!cannon) {
        engine::Log::Error("Cannon.Load: " + path + ".json has no Cannon component at its root");
        return nullptr;
    }
    // The result is not needed: bad numbers have been replaced, and a cannon without a bullet
    // template is still returned, already logged.
    cannon->ValidateSettings(path + ".json");
    return cannon;
}

bool Cannon::ValidateSettings(const std::string& source) {
    bool ok = true;
    // The ranges and fallbacks are those declared with the settings' fields.
    for (const engine::RangeProblem& p : engine::CheckRanges(settings)) {
        engine::Log::Error(source + ": Cannon.settings." + p.Text());
        ok = false;
    }
    if (!bulletTemplate) {
        engine::Log::Error(source +
                           ": Cannon.bulletTemplate names no bullet template; the cannon cannot fire");
        ok = false;
    }
    return ok;
}

void Cannon::ManualStart(IEffectPlayer* effectPlayer, engine::Rigidbody* ownerBody, engine::Node* bulletRoot,
                         const std::string& cannonName, const SaveData::CannonLevels* cannonLevels) {
    if (cannonLevels)
        state_.cannonLevels = *cannonLevels;
    else
        state_.cannonLevels.reset();
    state_.cannonName = cannonName;
    state_.effectPlayer = effectPlayer;
    state_.ownerBody = ownerBody;
    state_.bulletRoot = bulletRoot;
    // Checked once here (a broken template is logged by FromTemplate, naming its file).
    state_.bullet = bulletTemplate ? Bullet::FromTemplate(*bulletTemplate.Get()) : nullptr;

    engine::Rigidbody* gunBody = gun.Get();
    if (ownerBody != gunBody)
        if (engine::Joint* j = joint.Get()) j->connectedBody = ownerBody;
    state_.gunPid.emplace(settings.rotationPid);
    if (gunBody) gunBody->maxAngularVelocity = kMaxAngularVelocity;

    if (gunMaterial) {
        auto copy = std::make_shared<engine::Material>(*gunMaterial.Get());
        copy->name = "GunMaterialInstanced";
        // The glow is written every step; the property exists from here on so that costs nothing.
        copy->SetColor("_EmissionColor", engine::Color(0, 0, 0, 0));
        state_.gunMaterialInstanced = copy;
        for (auto& r : gunRenderers)
            if (engine::MeshRenderer* renderer = r.Get()) renderer->SetSharedMaterial(copy);
    }
    if (CannonView* v = view.Get()) v->ManualStart();

    state_.firing = false;
    state_.energy = static_cast<float>(settings.fireUnit) * 0.5f;
    state_.gunGoal = gunPoint ? gunPoint->Rotation() : node().Rotation();
}

float Cannon::GetFireInterval() const {
    if (!state_.cannonLevels) return settings.fireInterval;
    return settings.fireInterval /
           LevelTable::CalcCannonLevelFactor(static_cast<float>(state_.cannonLevels->Reload()));
}

float Cannon::GetReloadInterval() const {
    if (!state_.cannonLevels) return settings.reloadInterval;
    return settings.reloadInterval /
           LevelTable::CalcCannonLevelFactor(static_cast<float>(state_.cannonLevels->Reload()));
}

size_t Cannon::BulletsInFlight() const {
    const Bullet* b = BulletPrototype();
    const float fire = GetFireInterval(), reload = GetReloadInterval();
    if (!b || !(fire > 0) || !(reload > 0)) return 0;
    // A full charge takes a reload interval at least, and shots lie a fire interval apart at least.
    const float bursts = std::ceil(b->life / reload) + 1;
    const float byCharge = bursts * static_cast<float>(std::max(settings.fireUnit, 1));
    const float byInterval = std::ceil(b->life / fire) + 1;
    return static_cast<size_t>(std::min({byCharge, byInterval, kMaxReservedBullets}));
}

const Bullet* Cannon::BulletPrototype() const {
    return state_.bullet;
}

// False as well when there is no usable bullet.
bool Cannon::UseGravity() const {
    const Bullet* b = BulletPrototype();
    return b && b->body && b->body->useGravity;
}

void Cannon::ManualFixedUpdate(float deltaTime, bool triggered, engine::Rigidbody* newTarget,
                               Vector3 targetLocalPoint, Quaternion ownerRotation,
                               BulletManager* bulletManager, ParticleRenderer* particleRenderer) {
    if (bulletManager && state_.reservedWith.Get() != bulletManager) {
        // Once per pool, at the start: made here, the bullets never grow the pool mid-level.
        state_.reservedWith = bulletManager;
        if (const Bullet* prototype = BulletPrototype())
            bulletManager->Reserve(prototype, particleRenderer, BulletsInFlight(), this);
    }
    const float unit = static_cast<float>(settings.fireUnit);
    if (state_.firing)
        state_.fireTimer -= state_.chargeRatio * deltaTime;
    else
        state_.energy =
            std::min(state_.energy + state_.chargeRatio * unit * deltaTime / GetReloadInterval(), unit);

    if (engine::Material* m = state_.gunMaterialInstanced.get()) {
        float x = state_.energy / unit;
        float x4 = x * x * x * x;
        m->SetColor("_EmissionColor", engine::Color(gunEmission.r * x4, gunEmission.g * x4,
                                                    gunEmission.b * x4, gunEmission.a * x4));
    }

    Fire(deltaTime, triggered, newTarget, targetLocalPoint, bulletManager, particleRenderer);

    if (state_.target.Get() != newTarget && state_.gunPid) state_.gunPid->Reset();
    state_.target = newTarget;

    UpdateGunDirection(targetLocalPoint, deltaTime, ownerRotation);
}

void Cannon::Fire(float, bool triggered, engine::Rigidbody* newTarget, Vector3 targetLocalPoint,
                  BulletManager* bulletManager, ParticleRenderer* particleRenderer) {
    bool shot = false;
    if (!state_.firing && triggered) {
        state_.firing = true;
        state_.fireTimer = 0;
        shot = true;
    } else if (state_.firing && state_.fireTimer <= 0) {
        shot = true;
    }
    float e = 0;
    if (shot) {
        state_.fireTimer += GetFireInterval();
        e = std::min(state_.energy, 1.0f);
        state_.energy -= e;
    }
    if (state_.energy <= 0) state_.firing = false;
    if (!(e > 0)) return;

    const Bullet* prototype = BulletPrototype();
    engine::Node* muzzle = gunPoint.Get();
    if (!prototype || !bulletManager || !muzzle) return;
    engine::Rigidbody* owner = state_.ownerBody.Get();
    Vector3 lineOfSight = owner ? owner->node().Forward() : muzzle->Forward();
    Vector3 direction = muzzle->Forward();
    if (newTarget)
        direction = fire_direction::TowardTarget(
            direction, muzzle->Up(), newTarget->node().TransformPoint(targetLocalPoint) - muzzle->Position());
    const Vector3 recoil = bulletManager->Fire({.bulletTemplate = prototype,
                                                .cannon = this,
                                                .effects = state_.effectPlayer,
                                                .particleRenderer = particleRenderer,
                                                .direction = direction,
                                                .cannonToTarget = lineOfSight,
                                                .position = muzzle->Position(),
                                                .target = newTarget,
                                                .localPoint = targetLocalPoint,
                                                .cannonLevels = Levels(),
                                                .energy = e});
    if (owner) owner->AddForce(recoil * settings.recoilFactor, engine::ForceMode::Impulse);
    PlayFireSound(recoil);
}

// Picks the sample for the firing rate and corrects the rest by pitch, which stays from 1 up to 2
// for p between 1 and 16: p of 5 plays the x4 sample at 1.25. The names point at file constants,
// so the result stays valid.
Cannon::FireSound Cannon::ChooseFireSound(float p) {
    if (p >= 8) return {&kFireSeX8, p * 0.125f};
    if (p >= 4) return {&kFireSeX4, p * 0.25f};
    if (p >= 2) return {&kFireSeX2, p * 0.5f};
    return {&kFireSe, p};
}

void Cannon::PlayFireSound(Vector3 recoil) const {
    IEffectPlayer* effects = state_.effectPlayer;
    if (!effects || !effects->SoundOn()) return;
    float p = std::pow(2.0f, engine::Random::Range(-1.0f, 0.0f)) / GetFireInterval();
    FireSound s = ChooseFireSound(p);
    float volume = 5 * std::log10(recoil.Magnitude()) - 20;
    effects->PlaySe(*s.name, volume, false, false, s.pitch, 0);
}

void Cannon::UpdateGunDirection(Vector3 localPoint, float deltaTime, Quaternion ownerRotation) {
    const Vector3 right = Orvell::QuaternionUtility::Right(ownerRotation);
    state_.gunError = Vector3(kFloatMax, kFloatMax, kFloatMax);
    engine::Node* muzzle = gunPoint.Get();
    const Bullet* prototype = BulletPrototype();
    engine::Rigidbody* targetBody = state_.target.Get();

    if (targetBody && muzzle && prototype) {
        Vector3 p = targetBody->node().TransformPoint(localPoint);
        float s = prototype->speed;
        float g = prototype->guide;
        if (state_.cannonLevels) {
            s *= std::sqrt(
                LevelTable::CalcCannonLevelFactor(static_cast<float>(state_.cannonLevels->Speed())));
            g *= LevelTable::CalcCannonLevelFactor(static_cast<float>(state_.cannonLevels->Guide()));
        }
        engine::PhysicsWorld* world = engine::PhysicsWorld::Of(node());
        float gravity = world ? world->Gravity().Magnitude() : 9.81f;
        float antiGravity = std::max(0.0f, g - gravity);
        Vector3 muzzlePosition = muzzle->Position();
        Vector3 targetVelocity = targetBody->Velocity();
        float nearestT = 0;
        Vector3 e0 = prototype->CalcError(nearestT, muzzlePosition, muzzle->Forward() * s, p, targetVelocity,
                                          antiGravity);
        int k = engine::Random::Range(0, 2);
        Quaternion q =
            Quaternion::AngleAxis(
                (static_cast<float>(k) - 0.5f) * (settings.gunAngleSearchSpeed * 2 * deltaTime), right) *
            muzzle->Rotation();
        Vector3 e1 = prototype->CalcError(nearestT, muzzlePosition, Orvell::QuaternionUtility::Forward(q) * s,
                                          p, targetVelocity, antiGravity);
        if (e1.Magnitude() < e0.Magnitude()) {
            state_.gunGoal = q;
            state_.gunError = e1;
        } else {
            state_.gunError = e0;
        }
    } else {
        state_.gunGoal = Quaternion::AngleAxis(UseGravity() ? -22.5f : 0.0f, right) * ownerRotation;
    }

    engine::Rigidbody* gunBody = gun.Get();
    if (!gunBody || !muzzle || !state_.gunPid) return;
    Vector3 torque = state_.gunPid->Update(muzzle->Rotation(), state_.gunGoal, deltaTime, 1);
    gunBody->AddTorque(torque, engine::ForceMode::Acceleration);
}

void Cannon::ManualUpdate(float deltaTime) {
    CannonView* v = view.Get();
    if (!v) return;
    const float unit = static_cast<float>(settings.fireUnit);
    float r = state_.energy >= 1 ? 1.0f : state_.energy / unit;
    v->ManualUpdate(deltaTime, r);
}

// Removes the joint and switches the gun's node off; a cannon lacking either part is accepted.
void Cannon::Detach() {
    if (engine::Joint* j = joint.Get()) engine::Destroy(j);
    if (engine::Rigidbody* g = gun.Get()) g->node().SetActive(false);
}
