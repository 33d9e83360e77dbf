#pragma once
// The stationary shooter of the cannon settings scene: turns its body toward a target and lets its
// one cannon fire whenever it is full. Its cannon has no effect player, so hits show no effects.
#include <optional>
#include <string>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "game/combat/Cannon.h"
#include "game/rules/SaveData.h"
#include "kit/pid/PidControllerRotation.h"
#include "kit/pid/PidSettings.h"

class BulletManager;
class ParticleRenderer;

class DummyPlayer : public engine::Component {
    ENGINE_COMPONENT(DummyPlayer)

    Orvell::PidSettings bodyPid;
    engine::Ref<engine::Node> cannonRoot;
    engine::Ref<engine::Rigidbody> body;
    engine::Ref<Cannon> cannon;
    engine::Ref<engine::Rigidbody> target;

    void Fields(engine::FieldVisitor& v) override;

    // effects: where its cannon's sounds play (the showroom shows no hit effects); none is silent.
    void ManualStart(const std::string& cannonName, engine::Node* bulletRoot,
                     const SaveData::CannonLevels* cannonLevels, IEffectPlayer* effects = nullptr);
    void ManualFixedUpdate(float deltaTime, BulletManager* bulletManager, ParticleRenderer* particleRenderer);
    void ManualUpdate(float deltaTime);
    void SetTarget(engine::Rigidbody* t) { target = t; }
    void ResetTarget();
    void StopFire();

    // Empty when no cannon could be loaded.
    const std::string& CannonName() const;

private:
    engine::RuntimeOnly<std::optional<Orvell::PidControllerRotation>> bodyPidController_;
};
