#pragma once
// The player's actor. For now only what the level flow reads: a body that stands (or has fallen),
// and forwards effects to its level. Aiming, cannons and damage come with the combat work.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "game/flow/EffectPlayer.h"
#include "game/flow/SaveData.h"

class Level;
class LightingScene;
namespace Orvell {
class PointerState;
}
class BulletManager;
class ParticleRenderer;

// Control options the main controller rewrites every fixed step.
struct PlayerControlSettings {
    float dragFactor = 0.01f;
    float tapRotationSpeed = 0;
    bool fireOnUp = false;
    bool forceLockOnPointEnabled = false;
};

class Player : public engine::Component, public IEffectPlayer {
    ENGINE_COMPONENT(Player)
    using ControlSettings = PlayerControlSettings;

    // The ragdoll's hips; the death camera frames it. Empty: the player's own node.
    engine::Ref<engine::Node> bodyHips;

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "bodyHips", bodyHips);
    }

    void ManualStart(Level* level, engine::Node* bulletRoot, const std::vector<std::string>& cannonNames,
                     const std::vector<const SaveData::CannonLevels*>& cannonLevels, float lockOnRadiusAngle,
                     LightingScene* lightingScene);
    void ManualFixedUpdate(float /*deltaTime*/, Orvell::PointerState* /*pointerState*/,
                           float /*projectedFovYRadian*/, ControlSettings* /*controlSettings*/,
                           BulletManager* /*bulletManager*/, ParticleRenderer* /*particleRenderer*/) {}
    void ManualUpdate(float /*deltaTime*/) {}

    void PlayEffect(LevelEffectType type, engine::Vector3 point, float strength) override;

    bool Dead() const { return dead_; }
    // Tool and test hook until collision damage exists.
    void Kill() { dead_ = true; }
    engine::Vector3 Position() const { return node().Position(); }
    // World point the death camera looks at.
    engine::Vector3 HipsCenter() const { return bodyHips ? bodyHips->Position() : node().Position(); }
    float GetCannonEnergyRatio() const { return 1; }
    bool HasTarget() const { return false; }
    void ChangeCannon(int /*equipIndex*/, const std::string& /*name*/,
                      const SaveData::CannonLevels* /*levels*/) {}
    const std::vector<std::string>& CannonNames() const { return cannonNames_; }

private:
    Level* level_ = nullptr;
    bool dead_ = false;
    std::vector<std::string> cannonNames_;
};
