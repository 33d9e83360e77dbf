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

    bool Exploded() const { return exploded_; }
    float Radius() const { return radiusScale_ * bulletRadius_; }
    float CurrentPower() const { return currentPower_; }
    // The glow: shown from the explosion until the blast is over.
    bool BlastActive() const { return blastActive_; }
    engine::Material* CopiedMaterial() const { return materialCopied_.value.get(); }

private:
    bool exploded_ = false;
    bool blastActive_ = false;  // from the explosion until the power has faded (the model is shown)
    engine::RuntimeOnly<std::shared_ptr<engine::Material>> materialCopied_;
    engine::Color originalEmission_;
    float currentPower_ = 0;
    float initialPower_ = 0;
    float actualMaxRadius_ = 0;
    float radiusScale_ = 1;
    float bulletRadius_ = 0;
    std::optional<SaveData::CannonLevels> cannonLevels_;  // none: template values apply
    float energy_ = 1;
};
