#include "game/combat/Enemy.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "game/combat/Bullet.h"
#include "game/combat/Cannon.h"
#include "game/combat/Level.h"
#include "game/combat/Player.h"
#include "game/rules/GameServices.h"
#include "kit/math/QuaternionUtility.h"
#include "kit/sound/SoundManager.h"

using engine::ForceMode;
using engine::Quaternion;
using engine::Rigidbody;
using engine::Vector3;
using Orvell::QuaternionUtility;

namespace {
constexpr float kRadToDeg = 57.29578f;
constexpr size_t kAttackTypeCapacity = 4;
constexpr float kTooCloseShare = 0.75f;  // of the approach distance: nearer than this it backs off

Vector3 Horizontal(Vector3 v) {
    return {v.x, 0, v.z};
}

float HorizontalDistance(Vector3 a, Vector3 b) {
    return Horizontal(a - b).Magnitude();
}

bool HasJoint(const Rigidbody* body) {
    return body && body->node().GetComponent<engine::Joint>() != nullptr;
}
}  // namespace

// Shock is left out, because it is not a limit that a part's damage is compared with.
void Enemy::Damage::Multiply(float mul) {
    for (float* f : {&main, &head, &upperArmL, &upperArmR, &lowerArmL, &lowerArmR, &upperLegL, &upperLegR,
                     &lowerLegL, &lowerLegR})
        *f *= mul;
}

void Enemy::Damage::Fields(engine::FieldVisitor& v) {
    engine::Visit(v, "main", main, engine::FieldRange::Positive());
    engine::Visit(v, "head", head, engine::FieldRange::Positive());
    engine::Visit(v, "upperArmL", upperArmL, engine::FieldRange::Positive());
    engine::Visit(v, "upperArmR", upperArmR, engine::FieldRange::Positive());
    engine::Visit(v, "lowerArmL", lowerArmL, engine::FieldRange::Positive());
    engine::Visit(v, "lowerArmR", lowerArmR, engine::FieldRange::Positive());
    engine::Visit(v, "upperLegL", upperLegL, engine::FieldRange::Positive());
    engine::Visit(v, "upperLegR", upperLegR, engine::FieldRange::Positive());
    engine::Visit(v, "lowerLegL", lowerLegL, engine::FieldRange::Positive());
    engine::Visit(v, "lowerLegR", lowerLegR, engine::FieldRange::Positive());
    engine::Visit(v, "shock", shock);
}

void Enemy::Settings::Fields(engine::FieldVisitor& v) {
    engine::Visit(v, "hipsPid", hipsPid);
    engine::Visit(v, "headPid", headPid);
    engine::Visit(v, "upperLegPid", upperLegPid);
    engine::Visit(v, "lowerLegPid", lowerLegPid);
    engine::Visit(v, "movePid", movePid);
    engine::Visit(v, "shockRecovery", shockRecovery);
    engine::Visit(v, "damageRecovery", damageRecovery);
    engine::Visit(v, "shockFactor", shockFactor);
    engine::Visit(v, "moveSpeed", moveSpeed);
    engine::Visit(v, "turnSpeed", turnSpeed);
    engine::Visit(v, "scale", scale, engine::FieldRange::Positive());
    engine::Visit(v, "punchForce", punchForce);
    engine::Visit(v, "kickForce", kickForce);
    engine::Visit(v, "attackIntervalMin", attackIntervalMin, engine::FieldRange::AtLeast(0));
    engine::Visit(v, "attackIntervalMax", attackIntervalMax);
    engine::Visit(v, "attackDuration", attackDuration);
    engine::Visit(v, "maxDamage", maxDamage);
    engine::Visit(v, "attackPid", attackPid);
    engine::Visit(v, "flyPid", flyPid);
    engine::Visit(v, "propellerFactor", propellerFactor);
    engine::Visit(v, "flySpeed", flySpeed);
    engine::Visit(v, "flyHeight", flyHeight);
    engine::Visit(v, "landCylinderRadius", landCylinderRadius);
    engine::Visit(v, "landCylinderHeight", landCylinderHeight);
    engine::Visit(v, "money", money);
    engine::Visit(v, "approachDistance", approachDistance);
}

void Enemy::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "settings", settings);
    Visit(v, "hips", hips);
    Visit(v, "head", head);
    Visit(v, "upperArmL", upperArmL);
    Visit(v, "upperArmR", upperArmR);
    Visit(v, "lowerArmL", lowerArmL);
    Visit(v, "lowerArmR", lowerArmR);
    Visit(v, "upperLegL", upperLegL);
    Visit(v, "upperLegR", upperLegR);
    Visit(v, "lowerLegL", lowerLegL);
    Visit(v, "lowerLegR", lowerLegR);
    Visit(v, "propellerTransform", propellerTransform);
    Visit(v, "renderer", renderer);
    Visit(v, "additionalRenderers", additionalRenderers);
    Visit(v, "deadMaterial", deadMaterial);
    Visit(v, "cannon", cannon);
}

// The order is shared with PartName, the limits in Validate and the jointed flags, so all must
// change together. Hips must stay at 0: loops over the severable parts start at 1.
Rigidbody* Enemy::Part(int index) const {
    switch (index) {
        case 0:
            return hips.Get();
        case 1:
            return head.Get();
        case 2:
            return upperArmL.Get();
        case 3:
            return upperArmR.Get();
        case 4:
            return lowerArmL.Get();
        case 5:
            return lowerArmR.Get();
        case 6:
            return upperLegL.Get();
        case 7:
            return upperLegR.Get();
        case 8:
            return lowerLegL.Get();
        case 9:
            return lowerLegR.Get();
        default:
            return nullptr;
    }
}

const char* Enemy::PartName(int index) {
    static constexpr const char* kNames[kPartCount] = {"hips",      "head",      "upperArmL", "upperArmR",
                                                       "lowerArmL", "lowerArmR", "upperLegL", "upperLegR",
                                                       "lowerLegL", "lowerLegR"};
    return index >= 0 && index < kPartCount ? kNames[index] : "";
}

bool Enemy::Validate(const std::string& source) const {
    bool ok = true;
    auto fail = [&](const std::string& what) {
        engine::Log::Error(source + ": Enemy." + what);
        ok = false;
    };
    // The ranges are those declared with the fields; the robot is left out, not mended.
    for (const engine::RangeProblem& p : engine::CheckRanges(const_cast<Settings&>(settings), false))
        fail("settings." + p.Text(false));
    for (int i = 0; i < kPartCount; ++i) {
        const std::string name = PartName(i);
        Rigidbody* part = Part(i);
        if (!part) {
            fail(name + " is not set");
            continue;
        }
        for (const engine::RangeProblem& p : engine::CheckRanges(*part, false))
            fail(name + " " + p.Text(false));
        if (i == 0) continue;
        engine::Joint* joint = part->node().GetComponent<engine::Joint>();
        if (!joint) {
            fail(name + " has no joint to hang from");
            continue;
        }
        Rigidbody* parent = joint->connectedBody.Get();
        if (!parent || parent == part || !parent->node().IsChildOf(&node()))
            fail(name + " joint.connectedBody is not a part of this robot");
    }
    if (settings.attackIntervalMax < settings.attackIntervalMin)
        fail("settings.attackIntervalMax is below attackIntervalMin");
    return ok;
}

void Enemy::ManualStart(Level* level, engine::Node* bulletRoot, float enemyMultiplier) {
    Running& s = state_;
    s.level = level;
    s.enemyMultiplier = enemyMultiplier;
    const std::string source = (level ? level->node().name + "/" : std::string()) + node().name;
    if (!Validate(source)) {
        // Broken content: the level plays on without this robot.
        engine::Log::Error(source + ": the robot is left out of the level");
        s.broken = true;
        s.dead = true;
        node().SetActive(false);
        return;
    }

    for (int i = 0; i < kPartCount; ++i) s.jointed[i] = HasJoint(Part(i));
    s.jointedKnown = true;

    const Quaternion rootInverse = Quaternion::Inverse(node().Rotation());
    auto pose = [&](std::optional<Orvell::PidControllerRotation>& pid, const Orvell::PidSettings& gains,
                    Rigidbody* part) { pid.emplace(gains, rootInverse * part->Rotation()); };
    pose(s.hipsPid, settings.hipsPid, hips.Get());
    pose(s.headPid, settings.headPid, head.Get());
    pose(s.upperLegLPid, settings.upperLegPid, upperLegL.Get());
    pose(s.upperLegRPid, settings.upperLegPid, upperLegR.Get());
    pose(s.lowerLegLPid, settings.lowerLegPid, lowerLegL.Get());
    pose(s.lowerLegRPid, settings.lowerLegPid, lowerLegR.Get());
    s.movePid.emplace(settings.movePid);
    s.speedPid.emplace(settings.movePid);
    s.attackPid.emplace(settings.attackPid);
    if (propellerTransform) s.flyPid.emplace(settings.flyPid);
    s.damage = Damage();

    for (Rigidbody* part : {hips.Get(), upperArmL.Get(), upperArmR.Get(), head.Get(), lowerLegL.Get(),
                            lowerLegR.Get(), upperLegL.Get(), upperLegR.Get()})
        part->maxAngularVelocity = kMaxAngularVelocity;
    // Scaled for this level in the running state; the settings stay as loaded.
    const float massScale = settings.scale * enemyMultiplier;
    for (int i = 0; i < kPartCount; ++i) Part(i)->SetLiveMass(Part(i)->mass * massScale);
    s.maxDamage = settings.maxDamage;
    s.maxDamage.Multiply(enemyMultiplier);
    s.shockFactor = settings.shockFactor / enemyMultiplier;

    s.attackTimer = engine::Random::Range(settings.attackIntervalMin, settings.attackIntervalMax);
    s.attackTypes.clear();
    s.attackTypes.reserve(kAttackTypeCapacity);
    s.currentAttackType = AttackType::None;

    std::vector<Rigidbody*> bodies;
    node().GetComponentsInChildren(bodies);
    s.velocitiesBeforeHit.clear();
    s.velocitiesBeforeHit.reserve(bodies.size());
    for (Rigidbody* b : bodies) s.velocitiesBeforeHit.push_back({b, {b->Velocity()}});

    Vector3 forward = hips->node().Forward();
    forward.y = 0;
    s.movePose = Quaternion::LookRotation(forward);

    // Each part draws its own rigid mesh, so there are no deforming bounds to widen here.
    if (Cannon* gun = cannon.Get()) {
        static const SaveData::CannonLevels kNoLevels;
        gun->ManualStart(level, hips.Get(), bulletRoot, "EnemyCannon", &kNoLevels);
    }
}

// Looks only at the body's own joint, not at the chain up to the hips. A lower limb on a severed
// upper one would therefore still count as connected, which is why OnDamage cuts both. Before
// ManualStart has filled the flags, and for bodies outside the ten parts, the joint itself is
// looked up.
bool Enemy::IsConnected(const Rigidbody* body) const {
    if (!body) return false;
    if (body == hips.Get()) return true;
    const Running& s = state_;
    if (s.jointedKnown)
        for (int i = 1; i < kPartCount; ++i)
            if (Part(i) == body) return s.jointed[i];
    return HasJoint(body);
}

Vector3 Enemy::GetVelocityBeforeHit(const Rigidbody* body) const {
    // The extra test of body keeps a null argument from matching an entry whose body is gone.
    // Unknown bodies get zero.
    for (const BodyVelocity& e : state_.velocitiesBeforeHit)
        if (e.body.Get() == body && body) return e.velocity.value;
    return {};
}

float Enemy::CalcShockFactor() const {
    return std::exp(-state_.damage.shock * state_.shockFactor);
}

void Enemy::ManualFixedUpdate(float deltaTime, Player* player, BulletManager* bulletManager,
                              ParticleRenderer* particleRenderer) {
    Running& s = state_;
    if (s.dead) return;
    float massSum = 0;
    for (BodyVelocity& e : s.velocitiesBeforeHit) {
        Rigidbody* b = e.body.Get();
        if (!b) continue;
        if (IsConnected(b)) massSum += b->LiveMass();
        e.velocity.value = b->Velocity();
    }
    Move(player, deltaTime, CalcShockFactor(), massSum);
    s.onGroundLowerL = s.onGroundLowerR = s.onGroundUpperL = s.onGroundUpperR = s.onGroundHips = false;
    s.groundPointSum = Vector3();
    s.groundPointCount = 0;

    s.damage.shock *= 1 - std::clamp(settings.shockRecovery * deltaTime, 0.0f, 1.0f);
    RecoverDamages(deltaTime);
    if (!player) return;
    if (settings.attackPid.kp != 0)
        TryAttack15(deltaTime, *player);
    else
        TryAttack0(deltaTime, *player);
    if (Vector3::Distance(player->Position(), hips->WorldCenterOfMass()) > kFarAway) s.attackTimer += 10;

    Cannon* gun = cannon.Get();
    if (gun && IsConnected(head.Get()))
        gun->ManualFixedUpdate(deltaTime, gun->EnergyFull(), player->Body(), Vector3(), head->Rotation(),
                               bulletManager, particleRenderer);
}

// Only height above the player counts: a robot far below but within the radius is still inside.
bool Enemy::OutsideLandCylinder(const Player& player) const {
    const Vector3 p = player.Position();
    const Vector3 h = hips->WorldCenterOfMass();
    return HorizontalDistance(p, h) > settings.landCylinderRadius || h.y - p.y > settings.landCylinderHeight;
}

void Enemy::Move(const Player* player, float deltaTime, float shockFactor, float massSum) {
    Running& s = state_;
    // Without a player it only keeps its pose, looking the way it faces.
    const Vector3 target =
        player ? player->Position() : hips->WorldCenterOfMass() + QuaternionUtility::Forward(s.movePose) * 10;
    auto leg = [&](Rigidbody* part, std::optional<Orvell::PidControllerRotation>& pid) {
        if (!IsConnected(part)) return;
        Vector3 torque = pid->Update(part->Rotation(), s.movePose, deltaTime, 1);
        part->AddTorque(torque * shockFactor, ForceMode::Acceleration);
    };
    leg(upperLegL.Get(), s.upperLegLPid);
    leg(upperLegR.Get(), s.upperLegRPid);
    leg(lowerLegL.Get(), s.lowerLegLPid);
    leg(lowerLegR.Get(), s.lowerLegRPid);

    Rigidbody* h = hips.Get();
    const Vector3 hipsCenter = h->WorldCenterOfMass();
    const bool anyLeg = IsConnected(upperLegL.Get()) || IsConnected(upperLegR.Get()) ||
                        IsConnected(lowerLegL.Get()) || IsConnected(lowerLegR.Get());
    bool hipsControlled = true;
    Quaternion hipsGoal;
    if (anyLeg) {
        // Lean back by half the player's elevation, as if to look up at it.
        float e = std::atan((target.y - hipsCenter.y) / HorizontalDistance(hipsCenter, target));
        hipsGoal =
            Quaternion::AngleAxis(e * kRadToDeg * -0.5f, QuaternionUtility::Right(s.movePose)) * s.movePose;
    } else if (s.onGroundHips) {
        // A legless trunk lies face down and turns its top toward where it is going.
        hipsGoal = Quaternion::LookRotation(Vector3::Down(), QuaternionUtility::Forward(s.movePose));
    } else {
        hipsControlled = false;
    }
    if (hipsControlled) {
        Vector3 torque = s.hipsPid->Update(h->Rotation(), hipsGoal, deltaTime, 1);
        h->AddTorque(torque * shockFactor, ForceMode::Acceleration);
    }

    if (Rigidbody* hd = head.Get(); IsConnected(hd)) {
        if (player && propellerTransform && OutsideLandCylinder(*player)) {
            ControlFlyingHead(deltaTime, massSum, *player, shockFactor);
        } else {
            Quaternion goal = Quaternion::LookRotation(target - hd->node().Position(), Vector3::Up());
            Vector3 torque = s.headPid->Update(hd->Rotation(), goal, deltaTime, 1);
            hd->AddTorque(torque * shockFactor, ForceMode::Acceleration);
        }
    }

    if (s.groundPointCount == 0 || !player) {
        s.speedPid->Reset();
        return;
    }
    const Vector3 g = s.groundPointSum * (1.0f / static_cast<float>(s.groundPointCount));
    const Vector3 d = Horizontal(target - g).Normalized();
    s.movePose = Quaternion::Slerp(s.movePose, Quaternion::LookRotation(d),
                                   std::clamp(settings.turnSpeed * deltaTime, 0.0f, 1.0f));
    // At striking distance it holds its ground (the speed goal drops to zero and the controller
    // brakes); pushed or leaning in well past it, it steps back out.
    const float distance = HorizontalDistance(hipsCenter, target);
    const bool arrived = settings.approachDistance > 0 && distance < settings.approachDistance;
    const bool tooClose = arrived && distance < settings.approachDistance * kTooCloseShare;
    const float goalSpeed = arrived && !tooClose ? 0.0f : settings.moveSpeed;
    float m = s.speedPid->Update(h->Velocity().Magnitude(), goalSpeed, deltaTime);
    Vector3 direction;
    if (m < 0) {
        direction = h->Velocity().Normalized();  // too fast: brake
    } else if (tooClose) {
        direction = d * -1.0f;
    } else {
        const Vector3 f = QuaternionUtility::Forward(s.movePose);
        direction = f * Vector3::Dot(f, d);
    }
    m *= shockFactor;
    if (s.onGroundLowerL)
        lowerLegL->AddForce(direction * m, ForceMode::Acceleration);
    else if (s.onGroundLowerR)
        lowerLegR->AddForce(direction * m, ForceMode::Acceleration);
    if (s.onGroundUpperL)
        upperLegL->AddForce(direction * (0.5f * m), ForceMode::Acceleration);
    else if (s.onGroundUpperR)
        upperLegR->AddForce(direction * (0.5f * m), ForceMode::Acceleration);
    if (s.onGroundHips) h->AddForce(direction * (0.25f * m), ForceMode::Acceleration);
}

// Carries the whole connected robot from its head: finds the force needed, applies the part of it
// the propeller can give, and tilts the head toward the rest.
void Enemy::ControlFlyingHead(float deltaTime, float massSum, const Player& player, float shockFactor) {
    Running& s = state_;
    Rigidbody* hd = head.Get();
    const Vector3 h = hd->WorldCenterOfMass();
    const Vector3 p = player.Position();
    // Climbs straight up until flyHeight, a world height, and only then heads for the point at
    // that height over the player.
    Vector3 direction = h.y < settings.flyHeight
                            ? Vector3::Up()
                            : Vector3(p.x - h.x, settings.flyHeight - h.y, p.z - h.z).Normalized();
    engine::PhysicsWorld* world = hd->World();
    const Vector3 gravity = world ? world->Gravity() : Vector3(0, -9.81f, 0);
    // The force that would correct the velocity within one second, plus the weight. At rest, with
    // a mass of 10 and a wanted climb of 5, it is 50 plus 98.1, or 148.1.
    const Vector3 needed = (direction * settings.flySpeed - hd->Velocity()) * massSum - gravity * massSum;
    const Vector3 up = hd->node().Up();
    // The propeller pushes only along the head's up axis and cannot pull, so a head turned the
    // wrong way gives no lift until the torque below rights it.
    const float lift = std::max(Vector3::Dot(needed, up), 0.0f);
    s.propellerVelocity = lift * settings.propellerFactor;
    hd->AddForce(up * lift, ForceMode::Force);
    // The goal is the present rotation plus the shortest turn that brings the up axis onto the
    // needed force.
    Quaternion goal = Quaternion::FromToRotation(up, needed) * hd->Rotation();
    Vector3 torque = s.headPid->Update(hd->Rotation(), goal, deltaTime, 1) * shockFactor;
    hd->AddTorque(torque, ForceMode::Acceleration);
}

// Its parts and its cannon are the only bodies under its node (cheaper than finding the owner of
// the other collider, which every contact report asks).
bool Enemy::OwnsBody(const Rigidbody* body) const {
    if (!body) return false;
    for (int i = 0; i < kPartCount; ++i)
        if (Part(i) == body) return true;
    const Cannon* gun = cannon.Get();
    return gun && gun->gun.Get() == body;
}

void Enemy::HandleCollisionStay(const engine::Collision& collision) {
    if (collision.ContactCount() == 0) return;
    const engine::ContactPoint& contact = collision.GetContact(0);
    if (OwnsBody(collision.rigidbody)) return;  // its own parts touching
    if (!contact.thisCollider) return;
    Rigidbody* part = OwnerOf<Rigidbody>(contact.thisCollider->GetNode());
    if (IsConnected(part)) OnContact(part, contact.point);
}

void Enemy::HandleCollisionEnter(const engine::Collision& collision) {
    HandleCollisionStay(collision);
    if (collision.ContactCount() == 0) return;
    const engine::ContactPoint& contact = collision.GetContact(0);
    if (OwnsBody(collision.rigidbody)) return;  // its own parts do not hurt it
    engine::Node* otherNode = contact.otherCollider ? contact.otherCollider->GetNode() : collision.node;
    BodyWithVelocityBeforeHit* other = OwnerOf<BodyWithVelocityBeforeHit>(otherNode);
    if (dynamic_cast<Bullet*>(other)) return;  // a bullet deals its own damage
    if (!contact.thisCollider) return;
    Rigidbody* part = OwnerOf<Rigidbody>(contact.thisCollider->GetNode());
    if (!IsConnected(part) || part == lowerLegL.Get() || part == lowerLegR.Get()) return;
    OnDamage(part, CalcDamage(*this, *part, other, collision.rigidbody, contact.normal));
}

// Arms and head do not carry the robot, so their touches return before the sum. Sum and count must
// grow together, as Move divides one by the other.
void Enemy::OnContact(Rigidbody* part, Vector3 point) {
    Running& s = state_;
    if (part == lowerLegL.Get())
        s.onGroundLowerL = true;
    else if (part == lowerLegR.Get())
        s.onGroundLowerR = true;
    else if (part == upperLegL.Get())
        s.onGroundUpperL = true;
    else if (part == upperLegR.Get())
        s.onGroundUpperR = true;
    else if (part == hips.Get())
        s.onGroundHips = true;
    else
        return;
    s.groundPointSum += point;
    ++s.groundPointCount;
}

float Enemy::OnBulletHit(Rigidbody* hitBody, Bullet& bullet, const engine::Collision& collision) {
    if (!hitBody || !bullet.Body() || collision.contacts.empty()) return 0;
    float d = CalcDamage(*this, *hitBody, &bullet, bullet.Body(), collision.contacts[0].normal);
    // The figure is returned even for a severed part, for which OnDamage does nothing.
    if (d > 0) OnDamage(hitBody, d);
    return d;
}

float Enemy::OnExplosionHit(Rigidbody* body, Bullet& bullet, engine::Collider& targetCollider) {
    Vector3 force, hitCenter;
    float d = 0;
    bullet.CalcExplosionForceAndDamage(force, d, hitCenter, body, targetCollider);
    // The push comes before the damage and also moves severed parts. A null body gets no push, and
    // OnDamage ignores it.
    if (body) body->AddForceAtPosition(force, hitCenter, ForceMode::Force);
    if (d > 0) OnDamage(body, d);
    return d;
}

// On a cut, the whole damage gathered by the part passes to main, not just the last hit. With a
// limit of 100, a value of 80 and a hit of 30, the part comes off and main rises by 110. The value
// stays above its limit, which keeps RecoverDamage from healing it.
bool Enemy::TryCut(Rigidbody* part, float& value, float amount, float limit) {
    value += amount;
    if (value <= limit) return false;
    Cut(part);
    state_.damage.main += value;
    return true;
}

bool Enemy::Cut(Rigidbody* body) {
    if (!body) return false;
    engine::Joint* joint = body->node().GetComponent<engine::Joint>();
    if (!joint) return false;
    engine::Destroy(joint);
    MakeDebris(*body);
    for (int i = 0; i < kPartCount; ++i)
        if (Part(i) == body) state_.jointed[i] = false;
    return true;
}

void Enemy::OnDamage(Rigidbody* hitBody, float damageAmount) {
    if (!IsConnected(hitBody)) return;
    Damage& d = state_.damage;
    const Damage& limit = state_.maxDamage;
    float extra = 0;
    // An upper limb takes its lower part with it; that part's damage then counts to main too.
    auto upper = [&](Rigidbody* lower, float& upperValue, float upperLimit, float& lowerValue) {
        if (TryCut(hitBody, upperValue, damageAmount, upperLimit) && Cut(lower)) extra = lowerValue;
    };
    if (hitBody == head.Get())
        TryCut(hitBody, d.head, damageAmount, limit.head);
    else if (hitBody == lowerArmL.Get())
        TryCut(hitBody, d.lowerArmL, damageAmount, limit.lowerArmL);
    else if (hitBody == lowerArmR.Get())
        TryCut(hitBody, d.lowerArmR, damageAmount, limit.lowerArmR);
    else if (hitBody == lowerLegL.Get())
        TryCut(hitBody, d.lowerLegL, damageAmount, limit.lowerLegL);
    else if (hitBody == lowerLegR.Get())
        TryCut(hitBody, d.lowerLegR, damageAmount, limit.lowerLegR);
    else if (hitBody == upperArmL.Get())
        upper(lowerArmL.Get(), d.upperArmL, limit.upperArmL, d.lowerArmL);
    else if (hitBody == upperArmR.Get())
        upper(lowerArmR.Get(), d.upperArmR, limit.upperArmR, d.lowerArmR);
    else if (hitBody == upperLegL.Get())
        upper(lowerLegL.Get(), d.upperLegL, limit.upperLegL, d.lowerLegL);
    else if (hitBody == upperLegR.Get())
        upper(lowerLegR.Get(), d.upperLegR, limit.upperLegR, d.lowerLegR);
    else
        d.main += damageAmount;
    d.main += extra;
    d.shock += damageAmount;

    if (d.main > limit.main) {
        for (int i = 1; i < kPartCount; ++i) Cut(Part(i));
        Die();
    }
    PlayHitSound(*hitBody, damageAmount);
}

void Enemy::PlayHitSound(const Rigidbody& hitBody, float damageAmount) const {
    Level* level = state_.level;
    if (!level || !level->SoundOn()) return;
    Player* player = level->GetPlayer();
    float distance = player ? Vector3::Distance(player->Position(), hitBody.WorldCenterOfMass()) : 1.0f;
    static const std::string kName = kHitSe;
    float volume = -6 - 10 * std::log10(distance) + 10 * std::log10(damageAmount / 100);
    float pitch = std::pow(2.0f, engine::Random::Range(-0.5f, 0.5f));
    level->PlaySe(kName, volume, false, false, pitch, 0);
}

// With a limit of 100, a rate of 0.5 and a step of 0.02, a value of 60 loses 0.4 but one of 95
// only 0.05, so a badly damaged part heals slowest.
void Enemy::RecoverDamage(float& value, float limit, float rate, float deltaTime) {
    // Proportional to the margin below the limit; a severed part keeps its value.
    if (value < limit) value = std::max(0.0f, value - (limit - value) * rate * deltaTime);
}

void Enemy::RecoverDamages(float deltaTime) {
    Damage& d = state_.damage;
    const Damage& m = state_.maxDamage;
    const float r = settings.damageRecovery;
    RecoverDamage(d.main, m.main, r, deltaTime);
    RecoverDamage(d.head, m.head, r, deltaTime);
    RecoverDamage(d.upperArmL, m.upperArmL, r, deltaTime);
    RecoverDamage(d.upperArmR, m.upperArmR, r, deltaTime);
    RecoverDamage(d.lowerArmL, m.lowerArmL, r, deltaTime);
    RecoverDamage(d.lowerArmR, m.lowerArmR, r, deltaTime);
    RecoverDamage(d.upperLegL, m.upperLegL, r, deltaTime);
    RecoverDamage(d.upperLegR, m.upperLegR, r, deltaTime);
    RecoverDamage(d.lowerLegL, m.lowerLegL, r, deltaTime);
    RecoverDamage(d.lowerLegR, m.lowerLegR, r, deltaTime);
}

// Testing the lower limb is enough, since losing an upper one severs its lower part too. A force
// of zero switches that kind of attack off.
void Enemy::ListAttacks() {
    std::vector<AttackType>& list = state_.attackTypes;
    list.clear();
    if (IsConnected(lowerArmL.Get()) && settings.punchForce > 0) list.push_back(AttackType::PunchL);
    if (IsConnected(lowerArmR.Get()) && settings.punchForce > 0) list.push_back(AttackType::PunchR);
    if (IsConnected(lowerLegL.Get()) && settings.kickForce > 0) list.push_back(AttackType::KickL);
    if (IsConnected(lowerLegR.Get()) && settings.kickForce > 0) list.push_back(AttackType::KickR);
}

// The reach is for a robot of scale 1; TryAttack15 multiplies it by the scale.
void Enemy::AttackLimbs(AttackType type, Rigidbody*& upper, Rigidbody*& lower, float& reach,
                        float& strength) const {
    switch (type) {
        case AttackType::PunchL:
            upper = upperArmL.Get(), lower = lowerArmL.Get(), reach = 0.75f, strength = settings.punchForce;
            return;
        case AttackType::PunchR:
            upper = upperArmR.Get(), lower = lowerArmR.Get(), reach = 0.75f, strength = settings.punchForce;
            return;
        case AttackType::KickL:
            upper = upperLegL.Get(), lower = lowerLegL.Get(), reach = 1.25f, strength = settings.kickForce;
            return;
        case AttackType::KickR:
            upper = upperLegR.Get(), lower = lowerLegR.Get(), reach = 1.25f, strength = settings.kickForce;
            return;
        default:
            upper = lower = nullptr, reach = strength = 0;
            return;
    }
}

void Enemy::TryAttack15(float deltaTime, const Player& player) {
    Running& s = state_;
    s.attackTimer -= deltaTime;
    if (s.attackTimer <= -settings.attackDuration) {
        s.attackPid->Reset();
        s.currentAttackType = AttackType::None;
        s.attackTimer = engine::Random::Range(settings.attackIntervalMin, settings.attackIntervalMax);
        return;
    }
    if (s.attackTimer > 0) return;
    if (s.currentAttackType == AttackType::None) {
        ListAttacks();
        if (s.attackTypes.empty()) return;
        s.currentAttackType = s.attackTypes[static_cast<size_t>(
            engine::Random::Range(0, static_cast<int>(s.attackTypes.size())))];
        return;
    }
    Rigidbody *upper, *lower;
    float reach, strength;
    AttackLimbs(s.currentAttackType, upper, lower, reach, strength);
    if (!IsConnected(lower) || !upper) return;  // cut during its own swing
    const Vector3 origin = upper->node().Position();
    const Vector3 goal = origin + (player.Position() - origin).Normalized() * (reach * settings.scale);
    const Vector3 v = s.attackPid->Update(lower->WorldCenterOfMass(), goal, deltaTime);
    lower->AddForce(v * strength, ForceMode::Acceleration);
    hips->AddForce(v * (-strength * lower->LiveMass()), ForceMode::Force);
}

void Enemy::TryAttack0(float deltaTime, const Player& player) {
    Running& s = state_;
    s.attackTimer -= deltaTime;
    if (s.attackTimer > 0) return;
    // Drawn before the list is checked, so a robot with no limbs to strike with waits a full
    // interval before trying again.
    s.attackTimer = engine::Random::Range(settings.attackIntervalMin, settings.attackIntervalMax);
    ListAttacks();
    if (s.attackTypes.empty()) return;
    AttackType type =
        s.attackTypes[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(s.attackTypes.size())))];
    Rigidbody *upper, *lower;
    float reach, strength;
    AttackLimbs(type, upper, lower, reach, strength);
    // Needs no null check, because ListAttacks offers only limbs that are still connected.
    const Vector3 d = (player.Position() - lower->WorldCenterOfMass()).Normalized();
    lower->AddForce(d * strength, ForceMode::VelocityChange);
    hips->AddForce(d * -strength, ForceMode::VelocityChange);
}

void Enemy::ManualUpdate(float deltaTime) {
    Running& s = state_;
    if (s.broken) return;
    const Vector3 c = hips->WorldCenterOfMass();
    // Runs on every frame, also after death; Die then returns at once.
    if (c.Magnitude() > kWorldRadius || c.y < kWorldBottom) Die();  // fell out of the world
    // The spin rate is the one ControlFlyingHead last set from its lift, and it stops with death
    // or the loss of the head.
    if (!s.dead && IsConnected(head.Get()))
        if (engine::Node* propeller = propellerTransform.Get())
            propeller->SetLocalRotation(
                propeller->LocalRotation() *
                Quaternion::AngleAxis(s.propellerVelocity * deltaTime, Vector3::Up()));
    if (Cannon* gun = cannon.Get()) gun->ManualUpdate(deltaTime);
}

void Enemy::MakeDebris(Rigidbody& part) {
    part.rollingFriction = kDebrisRollingFriction;
    part.sleepThreshold = kDebrisSleepThreshold;
    part.sleepDelay = kDebrisSleepDelay;
    part.angularDrag = std::fmax(part.angularDrag, kDebrisAngularDrag);
}

void Enemy::Die() {
    Running& s = state_;
    if (s.dead) return;
    s.dead = true;
    for (int i = 0; i < kPartCount; ++i)
        if (Rigidbody* part = Part(i)) MakeDebris(*part);
    if (Cannon* gun = cannon.Get())
        if (Rigidbody* body = gun->gun.Get()) MakeDebris(*body);  // still held by the hips
    if (const std::shared_ptr<engine::Material>& m = deadMaterial.Shared()) {
        if (engine::MeshRenderer* r = renderer.Get()) r->SetSharedMaterial(m);
        for (auto& ref : additionalRenderers)
            if (engine::MeshRenderer* r = ref.Get()) r->SetSharedMaterial(m);
    }
    if (s.level) s.level->OnEnemyDie(*this);
}

const Orvell::PidControllerRotation* Enemy::PoseController(int index) const {
    // Each part's pose controller, by part index; the arms have none.
    const std::optional<Orvell::PidControllerRotation>* const byPart[kPartCount] = {&state_.hipsPid,
                                                                                    &state_.headPid,
                                                                                    nullptr,
                                                                                    nullptr,
                                                                                    nullptr,
                                                                                    nullptr,
                                                                                    &state_.upperLegLPid,
                                                                                    &state_.upperLegRPid,
                                                                                    &state_.lowerLegLPid,
                                                                                    &state_.lowerLegRPid};
    if (index < 0 || index >= kPartCount || !byPart[index]) return nullptr;
    const std::optional<Orvell::PidControllerRotation>* pid = byPart[index];
    return pid->has_value() ? &**pid : nullptr;
}
