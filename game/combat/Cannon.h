#pragma once
// A weapon carried by the player, an enemy or the settings scene's dummy: hangs from its owner's
// body by a joint, recharges, fires bursts through the bullet pool when triggered, and turns its
// gun toward where its bullets will meet the locked target.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/Template.h"
#include "game/combat/BulletManager.h"
#include "game/combat/CannonView.h"
#include "game/rules/EffectPlayer.h"
#include "game/rules/SaveData.h"
#include "kit/pid/PidControllerRotation.h"
#include "kit/pid/PidSettings.h"

class Bullet;
class ParticleRenderer;

namespace engine {
class Resources;
}

class Cannon : public engine::Component {
    ENGINE_COMPONENT(Cannon)

    struct Settings {
        Orvell::PidSettings rotationPid;
        float recoilFactor = 0.1f;
        int32_t fireUnit = 3;
        float fireInterval = 0.1f;
        float reloadInterval = 1;
        float gunAngleSearchSpeed = 1;

        void Fields(engine::FieldVisitor& v) {
            engine::Visit(v, "rotationPid", rotationPid);
            engine::Visit(v, "recoilFactor", recoilFactor);
            engine::Visit(v, "fireUnit", fireUnit, engine::FieldRange::AtLeast(1, 1));
            engine::Visit(v, "fireInterval", fireInterval, engine::FieldRange::Positive(0.1));
            engine::Visit(v, "reloadInterval", reloadInterval, engine::FieldRange::Positive(1));
            engine::Visit(v, "gunAngleSearchSpeed", gunAngleSearchSpeed);
        }
    };

    // What a shot sounds like: the clip and the pitch it plays at.
    struct FireSound {
        const std::string* name;
        float pitch;
    };

    static constexpr const char* kResourceFolder = "Cannons/";
    static constexpr float kMaxAngularVelocity = 62.831856f;  // ten turns per second

    Settings settings;
    engine::AssetRef<engine::Template> bulletTemplate;
    engine::Ref<CannonView> view;
    engine::Ref<engine::Rigidbody> gun;
    engine::Ref<engine::Joint> joint;
    engine::Ref<engine::Node> gunPoint;
    engine::AssetRef<engine::Material> gunMaterial;
    std::vector<engine::Ref<engine::MeshRenderer>> gunRenderers;
    engine::Color gunEmission{1, 1, 1, 1};

    void Fields(engine::FieldVisitor& v) override;

    // An instance of "Cannons/" + name under parent, started by nobody yet; none (logged, naming the
    // file) when there is no such template or it has no Cannon at its root. Reads through resources,
    // or the current Resources when none is given.
    static Cannon* Load(const std::string& name, engine::Node* parent,
                        engine::Resources* resources = nullptr);

    void ManualStart(IEffectPlayer* effectPlayer, engine::Rigidbody* ownerBody, engine::Node* bulletRoot,
                     const std::string& cannonName, const SaveData::CannonLevels* cannonLevels);
    void ManualFixedUpdate(float deltaTime, bool triggered, engine::Rigidbody* newTarget,
                           engine::Vector3 targetLocalPoint, engine::Quaternion ownerRotation,
                           BulletManager* bulletManager, ParticleRenderer* particleRenderer);
    void ManualUpdate(float deltaTime);

    void SetChargeRatio(float ratio) { state_.chargeRatio = ratio; }
    void StopFire() { state_.firing = false; }
    void ForceReload() { state_.energy = static_cast<float>(settings.fireUnit); }
    // Lets go of the owner and stops taking part: the joint goes, the gun body is deactivated.
    void Detach();

    float GetFireInterval() const;
    float GetReloadInterval() const;
    // The most of its bullets this cannon can have in flight when it fires each time it is full.
    size_t BulletsInFlight() const;
    // The clip and pitch of a shot whose raw pitch (2^u / fire interval) is p.
    static FireSound ChooseFireSound(float p);

    const std::string& CannonName() const { return state_.cannonName; }
    bool EnergyFull() const { return state_.energy >= static_cast<float>(settings.fireUnit); }
    float EnergyRatio() const { return state_.energy / static_cast<float>(settings.fireUnit); }
    float Energy() const { return state_.energy; }
    bool HasTarget() const { return state_.target.Get() != nullptr; }
    bool Firing() const { return state_.firing; }
    float ChargeRatio() const { return state_.chargeRatio; }
    // The bullet template's body falls under gravity.
    bool UseGravity() const;
    const Bullet* BulletPrototype() const;
    engine::Quaternion GunGoal() const { return state_.gunGoal; }
    engine::Vector3 GunError() const { return state_.gunError; }
    engine::Material* GunMaterialInstanced() const { return state_.gunMaterialInstanced.get(); }
    IEffectPlayer* GetEffectPlayer() const { return state_.effectPlayer; }
    engine::Rigidbody* OwnerBody() const { return state_.ownerBody.Get(); }
    const SaveData::CannonLevels* Levels() const {
        return state_.cannonLevels ? &*state_.cannonLevels : nullptr;
    }

    // Corrects settings no cannon can work with (logged, naming source and field); false when any was wrong.
    bool ValidateSettings(const std::string& source);

private:
    void Fire(float deltaTime, bool triggered, engine::Rigidbody* newTarget, engine::Vector3 targetLocalPoint,
              BulletManager* bulletManager, ParticleRenderer* particleRenderer);
    void UpdateGunDirection(engine::Vector3 localPoint, float deltaTime, engine::Quaternion ownerRotation);
    void PlayFireSound(engine::Vector3 recoil) const;

    // Everything that changes while playing: a copy starts it afresh.
    struct Running {
        std::string cannonName;
        IEffectPlayer* effectPlayer = nullptr;
        engine::Ref<engine::Rigidbody> ownerBody;
        engine::Ref<engine::Node> bulletRoot;
        std::optional<Orvell::PidControllerRotation> gunPid;
        engine::Quaternion gunGoal;
        engine::Ref<engine::Rigidbody> target;
        engine::Ref<BulletManager> reservedWith;  // the pool that holds this cannon's reservation
        float fireTimer = 0;
        float energy = 0;
        bool firing = false;
        std::shared_ptr<engine::Material> gunMaterialInstanced;
        std::optional<SaveData::CannonLevels> cannonLevels;
        engine::Vector3 gunError;
        float chargeRatio = 1;
        const Bullet* bullet = nullptr;  // the bullet template's Bullet, the pool's key
    };
    engine::RuntimeOnlyState<Running> state_;
};
