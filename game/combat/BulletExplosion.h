#pragma once
// The explosive payload of a bullet, on a child of the bullet with its own sphere trigger and a
// glowing sphere model. In flight the trigger is a small fuse; once exploded it grows toward its
// maximum radius while its power decays, striking every collider it enters once.
#include <memory>
#include <optional>

#include "engine/core/Color.h"
#include "engine/core/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "game/rules/SaveData.h"

namespace engine {
class Material;
class Rigidbody;
}  // namespace engine

class BulletExplosion : public engine::Component {
    ENGINE_COMPONENT(BulletExplosion)

    // --- set in the bullet template ---
    float fuseRadius = 0.01f;  // trigger radius in flight
    float power = 1;           // before upgrades and energy
    float powerDecay = 1;      // 1/s
    float maxRadius = 1;       // the radius the blast approaches, before upgrades
    float speed = 1;           // 1/s, growth rate of the radius
    float damageFactor = 1;    // damage per unit of force
    engine::Ref<engine::SphereCollider> trigger;
    engine::Ref<engine::MeshRenderer> renderer;  // a sphere of diameter 1 at unit scale

    void Fields(engine::FieldVisitor& v) override;

    void ManualStart(float bulletRadius);
    // Arms the fuse: called when the bullet is fired.
    void Reset();
    // cannonLevels none: the template values apply.
    void Explode(const std::optional<SaveData::CannonLevels>& cannonLevels, float energy);
    void ManualFixedUpdate(float deltaTime);

    // Force, damage and point of application for one struck collider of targetBody. Zero force and
    // damage when the collider's core does not overlap the blast.
    void CalcForceAndDamage(engine::Vector3& force, float& damage, engine::Vector3& hitCenter,
                            const engine::Rigidbody* targetBody,
                            const engine::Collider& targetCollider) const;

    float GetInitialPower() const;
    float GetMaxRadius() const;

    bool Exploded() const { return state_.exploded; }
    float Radius() const { return state_.radiusScale * state_.bulletRadius; }
    float CurrentPower() const { return state_.currentPower; }
    // The glow: shown from the explosion until the blast is over.
    bool BlastActive() const { return state_.blastActive; }
    engine::Material* CopiedMaterial() const { return state_.materialCopied.get(); }

private:
    // Everything that changes while playing: a copy starts it afresh.
    struct Running {
        bool exploded = false;
        bool blastActive = false;  // from the explosion until the power has faded (the model is shown)
        std::shared_ptr<engine::Material> materialCopied;
        engine::Color originalEmission;
        float currentPower = 0;
        float initialPower = 0;
        float actualMaxRadius = 0;
        float radiusScale = 1;
        float bulletRadius = 0;
        std::optional<SaveData::CannonLevels> cannonLevels;  // none: template values apply
        float energy = 1;
    };
    engine::RuntimeOnlyState<Running> state_;
};
