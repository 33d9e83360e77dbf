#pragma once
// One level: a template whose root carries this component and whose descendants hold the player,
// the enemies and the props. Decides clear and failure; plays the shared hit effects.
#include <string>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Component.h"
#include "engine/scene/Template.h"
#include "game/combat/DynamicObject.h"
#include "game/combat/Enemy.h"
#include "game/combat/Player.h"
#include "game/rules/EffectPlayer.h"
#include "game/rules/SaveData.h"

namespace Orvell {
class PointerState;
}  // namespace Orvell
class BulletManager;
class ParticleRenderer;
struct PlayerControlSettings;

class LevelTable;
namespace engine {
class Resources;
}  // namespace engine

// What a level needs from the controller that runs it (the game's Main).
class ILevelOwner {
public:
    virtual ~ILevelOwner() = default;
    virtual void OnEnemyDie(Enemy& enemy) = 0;
    // Whether the controller has a sound output; its sound effects (volume in decibels).
    virtual bool SoundOn() const = 0;
    virtual void PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch,
                        float delay) = 0;
};

// The effect player of everything in it: hit effects and sounds of its player, robots, cannons and
// bullets play here and reach the controller's sounds.
class Level : public engine::Component, public IEffectPlayer {
    ENGINE_COMPONENT(Level)

    // A copy of the table's level template at index under parent, or none (logged) when it is
    // missing.
    static Level* Instantiate(const LevelTable& table, int index, engine::Node* parent,
                              engine::Resources& resources);

    using EffectType = LevelEffectType;

    float shadowDistanceOverride = 0;

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "shadowDistanceOverride", shadowDistanceOverride);
    }

    void ManualStart(ILevelOwner* main, std::shared_ptr<engine::Template> hitEffectTemplate,
                     std::shared_ptr<engine::Template> groundHitEffectTemplate,
                     const std::vector<std::string>& cannonNames,
                     const std::vector<const SaveData::CannonLevels*>& cannonLevels, float enemyMultiplier,
                     float lockOnRadiusAngle);
    void ManualFixedUpdate(float deltaTime, Orvell::PointerState* pointerState, float projectedFovYRadian,
                           PlayerControlSettings* controlSettings, BulletManager* bulletManager,
                           ParticleRenderer* particleRenderer);
    void ManualUpdate(float deltaTime);

    void PlayEffect(EffectType type, engine::Vector3 point, float strength) override;
    bool SoundOn() const override;
    void PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch,
                float delay) override;
    void PlayEffect(engine::Vector3 point, const engine::Template* effectTemplate,
                    std::vector<engine::Ref<engine::ParticleEffect>>* instances, const std::string& seName,
                    float baseSeVolume, float strength);
    void OnEnemyDie(Enemy& enemy);
    void ForceClear();
    // Tool: the player dies, so the level fails at its next update.
    void ForceFail();

    bool End() const { return state_.cleared || state_.failed; }
    bool Cleared() const { return state_.cleared; }
    bool Failed() const { return state_.failed; }
    bool ForceCleared() const { return state_.forceCleared; }
    Player* GetPlayer() const { return state_.player.Get(); }
    float ShadowDistanceOverride() const { return shadowDistanceOverride; }
    engine::Node* BulletRoot() const { return state_.bulletRoot.Get(); }
    const std::vector<engine::Ref<Enemy>>& Enemies() const { return state_.enemies; }

private:
    // Everything that changes while playing: a copy starts it afresh.
    struct Running {
        ILevelOwner* main = nullptr;
        std::shared_ptr<engine::Template> hitEffectTemplate;
        std::shared_ptr<engine::Template> groundHitEffectTemplate;
        std::vector<engine::Ref<engine::ParticleEffect>> hitEffects;
        std::vector<engine::Ref<engine::ParticleEffect>> groundHitEffects;
        engine::Ref<engine::Node> bulletRoot;
        engine::Ref<Player> player;
        std::vector<engine::Ref<Enemy>> enemies;
        std::vector<engine::Ref<DynamicObject>> dynamicObjects;
        bool cleared = false;
        bool failed = false;
        bool forceCleared = false;
    };
    engine::RuntimeOnlyState<Running> state_;
};
