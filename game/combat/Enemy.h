#pragma once
// A robot of ten jointed bodies held up by PID controllers: it turns to the player, walks by pushing
// whichever leg parts touch the ground, swings a limb at the player, flies by its head when it has a
// propeller, loses parts past their damage limit and falls apart when its main damage passes its own.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/Object.h"
#include "game/combat/Cannon.h"
#include "game/combat/ShootTarget.h"
#include "game/rules/EffectPlayer.h"
#include "kit/pid/PidController1.h"
#include "kit/pid/PidController3.h"
#include "kit/pid/PidControllerRotation.h"
#include "kit/pid/PidSettings.h"

class Level;
class Player;
class BulletManager;
class ParticleRenderer;

class Enemy : public ShootTarget {
    ENGINE_COMPONENT(Enemy)

    struct Damage {
        float main = 0;
        float head = 0;
        float upperArmL = 0;
        float upperArmR = 0;
        float lowerArmL = 0;
        float lowerArmR = 0;
        float upperLegL = 0;
        float upperLegR = 0;
        float lowerLegL = 0;
        float lowerLegR = 0;
        float shock = 0;

        // Scales the ten part values; shock is left as it is.
        void Multiply(float mul);
        void Fields(engine::FieldVisitor& v);
    };

    struct Settings {
        Orvell::PidSettings hipsPid;
        Orvell::PidSettings headPid;
        Orvell::PidSettings upperLegPid;  // shared by both legs of the pair
        Orvell::PidSettings lowerLegPid;
        Orvell::PidSettings movePid;  // feeds the walking speed controller
        float shockRecovery = 1;
        float damageRecovery = 0.01f;
        float shockFactor = 1;
        float moveSpeed = 1;
        float turnSpeed = 1;
        float scale = 1;
        float punchForce = 100;
        float kickForce = 100;
        float attackIntervalMin = 1;
        float attackIntervalMax = 1;
        float attackDuration = 0.1f;
        Damage maxDamage;
        Orvell::PidSettings attackPid;  // kp exactly 0: impulse attacks instead of timed swings
        Orvell::PidSettings flyPid;
        float propellerFactor = 1;
        float flySpeed = 1;
        float flyHeight = 5;
        float landCylinderRadius = 3;
        float landCylinderHeight = 7;
        float money = 0;
        // Horizontal distance from the player at which it stops walking and only strikes; 0 walks
        // all the way (into the player's face).
        float approachDistance = 0;

        void Fields(engine::FieldVisitor& v);
    };

    enum class AttackType : int32_t { None = 0, PunchL = 1, PunchR = 2, KickL = 3, KickR = 4, Unknown = 5 };

    struct VelocityBeforeHit {
        engine::Vector3 value;
    };

    static constexpr float kMaxAngularVelocity = 62.831856f;
    static constexpr float kFarAway = 50;        // no attacks from farther than this
    static constexpr float kWorldRadius = 200;   // dies beyond this from the origin
    static constexpr float kWorldBottom = -100;  // or below this height
    // Loose parts (a cut limb, a dead robot) resist rolling, so that they come to rest and sleep: a
    // capsule rolling on Bullet's kept contact points gains speed and never stops otherwise.
    static constexpr float kDebrisRollingFriction = 0.1f;
    static constexpr float kDebrisSleepThreshold = 0.3f;
    static constexpr float kDebrisAngularDrag = 3;
    static constexpr float kDebrisSleepDelay = 0.5f;
    // Turns a part loose: it lies where it falls.
    static void MakeDebris(engine::Rigidbody& part);
    static constexpr const char* kHitSe = "ロボットを殴る2";

    Settings settings;
    engine::Ref<engine::Rigidbody> hips;
    engine::Ref<engine::Rigidbody> head;
    engine::Ref<engine::Rigidbody> upperArmL;
    engine::Ref<engine::Rigidbody> upperArmR;
    engine::Ref<engine::Rigidbody> lowerArmL;
    engine::Ref<engine::Rigidbody> lowerArmR;
    engine::Ref<engine::Rigidbody> upperLegL;
    engine::Ref<engine::Rigidbody> upperLegR;
    engine::Ref<engine::Rigidbody> lowerLegL;
    engine::Ref<engine::Rigidbody> lowerLegR;
    engine::Ref<engine::Node> propellerTransform;
    engine::Ref<engine::MeshRenderer> renderer;
    std::vector<engine::Ref<engine::MeshRenderer>> additionalRenderers;
    engine::AssetRef<engine::Material> deadMaterial;
    engine::Ref<Cannon> cannon;

    void Fields(engine::FieldVisitor& v) override;

    // A robot whose template is broken (logged) takes no part: it counts as dead and pays nothing.
    void ManualStart(Level* level, engine::Node* bulletRoot, float enemyMultiplier);
    void ManualFixedUpdate(float deltaTime, Player* player, BulletManager* bulletManager,
                           ParticleRenderer* particleRenderer);
    void ManualUpdate(float deltaTime);
    // Dies once: turns to the dead material and the level pays the reward. Later calls do nothing.
    void Die();

    // Contacts of its parts, passed on by their CollisionDetector.
    void HandleCollisionEnter(const engine::Collision& collision);
    void HandleCollisionStay(const engine::Collision& collision);

    engine::Vector3 GetVelocityBeforeHit(const engine::Rigidbody* body) const override;
    float OnBulletHit(engine::Rigidbody* hitBody, Bullet& bullet,
                      const engine::Collision& collision) override;
    float OnExplosionHit(engine::Rigidbody* body, Bullet& bullet, engine::Collider& targetCollider) override;
    bool Dead() const override { return state_.dead; }
    // The hips, and any part still hanging from the body by its joint.
    bool IsConnected(const engine::Rigidbody* body) const override;

    // Adds damage to the struck part: cuts what passes its limit, dies when main passes its limit.
    void OnDamage(engine::Rigidbody* hitBody, float damageAmount);
    // Removes the joint on the part's node; true when there was one.
    bool Cut(engine::Rigidbody* body);
    // Checks the parts, joints, masses and limits; logs each fault naming source and field.
    bool Validate(const std::string& source) const;

    float Money() const { return settings.money; }
    float EnemyMultiplier() const { return state_.enemyMultiplier; }
    bool Broken() const { return state_.broken; }
    const Damage& GetDamage() const { return state_.damage; }
    // The damage limits in play: settings.maxDamage scaled by the level's multiplier at start.
    const Damage& MaxDamage() const { return state_.maxDamage; }
    Damage& MutableDamage() { return state_.damage; }
    engine::Quaternion MovePose() const { return state_.movePose; }
    AttackType CurrentAttackType() const { return state_.currentAttackType; }
    float AttackTimer() const { return state_.attackTimer; }
    float PropellerVelocity() const { return state_.propellerVelocity; }
    int32_t GroundPointCount() const { return state_.groundPointCount; }
    float CalcShockFactor() const;
    // The parts in a fixed order: hips, head, upper arms, lower arms, upper legs, lower legs (L, R).
    engine::Rigidbody* Part(int index) const;
    static constexpr int kPartCount = 10;
    static const char* PartName(int index);
    // The pose controller of a part (by the index above; the hips, head and legs have one), or
    // null before Start: for tools that watch the robot hold its pose.
    const Orvell::PidControllerRotation* PoseController(int index) const;

private:
    struct BodyVelocity {
        engine::Ref<engine::Rigidbody> body;
        VelocityBeforeHit velocity;
    };
    struct Running {
        Level* level = nullptr;
        std::optional<Orvell::PidControllerRotation> hipsPid, headPid, upperLegLPid, upperLegRPid,
            lowerLegLPid, lowerLegRPid;
        std::optional<Orvell::PidController3> movePid;
        std::optional<Orvell::PidController1> speedPid;
        std::optional<Orvell::PidController3> attackPid;
        std::optional<Orvell::PidController3> flyPid;
        engine::Quaternion movePose;
        bool onGroundLowerL = false, onGroundLowerR = false, onGroundUpperL = false, onGroundUpperR = false,
             onGroundHips = false;
        engine::Vector3 groundPointSum;
        int32_t groundPointCount = 0;
        float attackTimer = 0;
        std::vector<AttackType> attackTypes;
        std::vector<BodyVelocity> velocitiesBeforeHit;  // one entry per body, updated in place
        Damage damage;
        // The limits and shock factor scaled by the level's multiplier.
        Damage maxDamage;
        float shockFactor = 1;
        bool dead = false;
        bool broken = false;
        AttackType currentAttackType = AttackType::None;
        float propellerVelocity = 0;
        float enemyMultiplier = 1;
        // Whether each part still hangs by its joint (index as Part); only cutting clears one.
        // Asked many times a step, it is kept here instead of looked up on the part's node.
        std::array<bool, kPartCount> jointed{};
        bool jointedKnown = false;
    };

    void Move(const Player* player, float deltaTime, float shockFactor, float massSum);
    void ControlFlyingHead(float deltaTime, float massSum, const Player& player, float shockFactor);
    void TryAttack15(float deltaTime, const Player& player);
    void TryAttack0(float deltaTime, const Player& player);
    void ListAttacks();
    // The attack's upper part, attacking lower part, reach and strength.
    void AttackLimbs(AttackType type, engine::Rigidbody*& upper, engine::Rigidbody*& lower, float& reach,
                     float& strength) const;
    bool OwnsBody(const engine::Rigidbody* body) const;
    void OnContact(engine::Rigidbody* part, engine::Vector3 point);
    bool TryCut(engine::Rigidbody* part, float& value, float amount, float limit);
    void RecoverDamages(float deltaTime);
    static void RecoverDamage(float& value, float limit, float rate, float deltaTime);
    bool OutsideLandCylinder(const Player& player) const;
    void PlayHitSound(const engine::Rigidbody& hitBody, float damageAmount) const;

    engine::RuntimeOnlyState<Running> state_;
};
