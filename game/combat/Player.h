#pragma once
// The player's actor: one simulated body held at its start point and turned toward an aim that
// drags change, carrying one or two cannons. Locks on along its forward axis every fixed step,
// fires, shares the charging, takes collision damage and, past its limit, falls as a ragdoll.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "game/combat/BodyWithVelocityBeforeHit.h"
#include "game/combat/Cannon.h"
#include "game/rules/EffectPlayer.h"
#include "game/rules/SaveData.h"
#include "kit/pid/PidController3.h"
#include "kit/pid/PidControllerRotation.h"
#include "kit/pid/PidSettings.h"

class Level;

namespace Orvell {
class PointerState;
}
class BulletManager;
class ParticleRenderer;

// Control options the main controller rewrites every fixed step.
struct PlayerControlSettings {
    float dragFactor = 0;
    float tapRotationSpeed = 0;  // carried for the control variants; the player does not read it
    bool fireOnUp = false;
    bool forceLockOnPointEnabled = false;
};

class Player : public BodyWithVelocityBeforeHit {
    ENGINE_COMPONENT(Player)
    using ControlSettings = PlayerControlSettings;

    struct Settings {
        Orvell::PidSettings bodyPid;
        Orvell::PidSettings aimPid;
        float cameraRollAdjust = 1;
        float lockOnDistance = 1000;
        int32_t lockOnDiv = 3;
        float deathDamage = 1;
        float shockRecovery = 1;
        float damagePidFactor = 4;

        void Fields(engine::FieldVisitor& v) {
            engine::Visit(v, "bodyPid", bodyPid);
            engine::Visit(v, "aimPid", aimPid);
            engine::Visit(v, "cameraRollAdjust", cameraRollAdjust);
            engine::Visit(v, "lockOnDistance", lockOnDistance);
            engine::Visit(v, "lockOnDiv", lockOnDiv);
            engine::Visit(v, "deathDamage", deathDamage, engine::FieldRange::Positive(1));
            engine::Visit(v, "shockRecovery", shockRecovery);
            engine::Visit(v, "damagePidFactor", damagePidFactor);
        }
    };

    static constexpr float kMaxAngularVelocity = 62.831856f;  // ten turns per second
    static constexpr float kMinPointerMove = 9.9999994e-11f;  // squared pixels
    static constexpr const char* kHitSe = "ロボットを殴る2";

    Settings settings;
    engine::Ref<engine::Rigidbody> body;
    engine::Ref<engine::Node> bodyRoot;
    engine::Ref<engine::Rigidbody> bodyHips;
    std::vector<engine::Ref<engine::Node>> cannonRoots;

    void Fields(engine::FieldVisitor& v) override;

    void ManualStart(Level* level, engine::Node* bulletRoot, const std::vector<std::string>& cannonNames,
                     const std::vector<const SaveData::CannonLevels*>& cannonLevels, float lockOnRadiusAngle);
    void ManualFixedUpdate(float deltaTime, const Orvell::PointerState* pointerState,
                           float projectedFovYRadian, const ControlSettings* controlSettings,
                           BulletManager* bulletManager, ParticleRenderer* particleRenderer);
    void ManualUpdate(float deltaTime);

    // Replaces the cannon of slot index; an empty name or no levels leaves the slot empty.
    void ChangeCannon(int index, const std::string& name, const SaveData::CannonLevels* cannonLevels);
    bool HasTarget() const;
    // Mean charge of the present cannons; 0 without any.
    float GetCannonEnergyRatio() const;

    engine::Vector3 GetVelocityBeforeHit(const engine::Rigidbody* rb) const override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    // Takes damage d as from a collision (sound, weakening, death at the limit).
    void TakeDamage(float d);
    // Tool: dies at once, as a collision past the limit would make it.
    void Kill() { Die(); }

    bool Dead() const { return state_.dead; }
    // The main body's centre of mass: enemies chase and attack this point.
    engine::Vector3 Position() const;
    engine::Vector3 DeadPosition() const;
    // World point the death camera looks at: the ragdoll's hips.
    engine::Vector3 HipsCenter() const { return DeadPosition(); }
    engine::Rigidbody* Body() const { return body.Get(); }
    // Names the cannons were equipped by, one per slot ("" for an empty slot).
    const std::vector<std::string>& CannonNames() const { return state_.cannonNames; }
    const std::vector<engine::Ref<Cannon>>& Cannons() const { return state_.cannons; }
    Cannon* GetCannon(int index) const;
    float Damage() const { return state_.damage; }
    float Shock() const { return state_.shock; }
    engine::Quaternion AimGoal() const { return state_.aimGoal; }
    float LockOnRadiusAngle() const { return state_.lockOnRadiusAngle; }
    // exp(-(shock + damage) * damagePidFactor / deathDamage): how much of the controllers' output acts.
    float WeakeningFactor() const;

    // A unit view direction for a screen point (pixels), equidistant with the angle from the centre.
    static engine::Vector3 ScreenToView(engine::Vector2 screenPoint, float fovYRadian);
    // Turns q about its own forward axis so its right axis comes closer to level.
    static engine::Quaternion ReduceRoll(engine::Quaternion q, float adjustFactor);
    // Steepest the aim goal may look up or down; a drag past it would turn the view over the top.
    static constexpr float kMaxAimPitchDegrees = 80;
    // q when its forward looks at most maxPitchDegrees up or down; otherwise the orientation on the same
    // heading at that pitch, without roll.
    static engine::Quaternion LimitPitch(engine::Quaternion q, float maxPitchDegrees);
    // The view from a body oriented q: its forward (pitch limited), world up, no roll. However the
    // body tumbles, the view's up stays within maxPitchDegrees of world up.
    static engine::Quaternion UprightView(engine::Quaternion q, float maxPitchDegrees);
    static engine::Vector3 NormalizePointerDelta(engine::Vector2 p);

    // The last lock-on query, for tools: where it looked and what its last cast found.
    struct LockOnTrace {
        int casts = 0;  // 0 until the first query; 1 = the ray alone
        engine::Vector3 origin, direction;
        // The last cast tried (the ray has radius 0); its length is capped for drawing.
        engine::Vector3 castStart;
        float castRadius = 0;
        float castLength = 0;
        bool hit = false;
        engine::Vector3 hitPoint;
    };
    const LockOnTrace& LastLockOn() const { return state_.lockOn; }

    // The lock-on of one fixed step: the ray first, then widening sphere casts.
    bool TryLockOn(engine::Rigidbody*& targetBody, engine::Vector3& localPoint, engine::Vector3 forward,
                   engine::Vector3 eyePoint, bool forceLockOnPointEnabled);
    // The nearest qualifying hit among hits; false when none qualifies.
    static bool ProcessRaycastHit(engine::Rigidbody*& targetBody, engine::Vector3& localPoint,
                                  const std::vector<engine::RaycastHit>& hits, engine::Vector3 begin,
                                  engine::Vector3 eyePoint, bool forceLockOnPointEnabled);
    // The goal after the down pointers' drags since the last step.
    engine::Quaternion Aim(float fovYRadian, const Orvell::PointerState& pointerState,
                           const ControlSettings& controlSettings) const;

    // Corrects settings the player cannot work with (logged, naming source and field).
    bool ValidateSettings(const std::string& source);

private:
    // Everything that changes while playing: a copy starts it afresh.
    struct Running {
        Level* level = nullptr;
        bool dead = false;
        bool prevPointerDown = false;
        std::optional<Orvell::PidController3> bodyPid;
        std::optional<Orvell::PidControllerRotation> aimPid;
        engine::Vector3 centerPosition;
        engine::Quaternion aimGoal;
        float damage = 0;
        float shock = 0;
        engine::Vector3 velocityBeforeHit;
        std::vector<engine::Ref<Cannon>> cannons;
        std::vector<std::string> cannonNames;
        engine::Ref<engine::Node> bulletRoot;
        float lockOnRadiusAngle = 0;
        std::vector<engine::RaycastHit> hits;  // reused by every cast
        LockOnTrace lockOn;
    };

    void Die();

    engine::RuntimeOnlyState<Running> state_;
};
