#pragma once
// Drives a scene that has no Main: a level (player, props) plus test targets on a floor, with
// no level flow. It starts and steps them in Main's order, feeds the finger to the player through the
// same full-screen input and pointer state, moves the control camera with the player and steps the
// scene's physics world itself.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Component.h"
#include "engine/scene/Template.h"
#include "engine/ui/EventHandlers.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Level.h"
#include "game/combat/LevelDriver.h"
#include "game/combat/Player.h"
#include "game/combat/TestTarget.h"
#include "game/effects/ParticleRenderer.h"
#include "game/rules/SaveData.h"

namespace Orvell {
class FullScreenInputHandler;
class PointerState;
class SimpleThreadPool;
class SoundManager;
class ViewProjector;
}  // namespace Orvell

class SandboxDriver : public engine::Behaviour,
                      public ILevelOwner,
                      public engine::IPointerDownHandler,
                      public engine::IPointerUpHandler {
    ENGINE_COMPONENT(SandboxDriver)
    SandboxDriver();
    SandboxDriver(const SandboxDriver& o);
    ~SandboxDriver() override;

    // Control options of the sandbox, as Main would derive them from the A/B values.
    struct Controls {
        float dragSensitivity = 200;  // percent of a finger's angular motion applied to the aim
        bool dragReversed = true;
        bool fireOnUp = false;
        bool lockOnPoint = false;
        void Fields(engine::FieldVisitor& v) {
            Visit(v, "dragSensitivity", dragSensitivity);
            Visit(v, "dragReversed", dragReversed);
            Visit(v, "fireOnUp", fireOnUp);
            Visit(v, "lockOnPoint", lockOnPoint);
        }
    };

    // --- set in the scene ---
    engine::Ref<Orvell::FullScreenInputHandler> inputHandler;
    engine::Ref<Orvell::ViewProjector> viewProjector;
    engine::Ref<engine::Node> controlCameraTransform;
    engine::Ref<engine::Camera> upperCamera;
    engine::Ref<engine::Camera> lowerCamera;
    engine::Ref<Level> level;
    engine::Ref<BulletManager> bulletManager;
    engine::Ref<Orvell::SoundManager> soundManager;
    engine::Ref<ParticleRenderer> particleRenderer;  // bullet trails; optional
    ParticleRenderer::Settings particleSettings;
    engine::AssetRef<engine::Template> hitEffectTemplate;
    engine::AssetRef<engine::Template> groundHitEffectTemplate;
    std::vector<std::string> cannonNames;  // one per cannon slot of the player; "" leaves it empty
    float lockOnRadiusAngle = 4;           // degrees
    Controls controls;

    void Fields(engine::FieldVisitor& v) override;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;

    // ILevelOwner: nobody pays for kills here.
    void OnEnemyDie(Enemy&) override {}
    bool SoundOn() const override { return soundManager.Get() != nullptr; }
    void PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch,
                float delay) override;

    // What the player was last told (the bot reads it as a finger would feel it).
    const PlayerControlSettings& ControlSettings() const { return controlSettings_.value; }
    float ProjectedFovYRadian() const;
    bool Started() const { return started_.value; }

private:
    void UpdateControlSettings();
    LevelDriverParts DriverParts(Level& lv) const;
    void StartTargets();
    void StepTargets(float dt);
    // Logs lock-on changes and the first shot.
    void ReportProgress();

    engine::RuntimeOnly<std::unique_ptr<Orvell::PointerState>> pointerState_;
    // One worker for the particle update, as in a level.
    engine::RuntimeOnly<std::unique_ptr<Orvell::SimpleThreadPool>> threadPool_;
    engine::RuntimeOnly<PlayerControlSettings> controlSettings_;
    // Fresh upgrade levels (all 0) for every cannon slot.
    engine::RuntimeOnly<std::vector<SaveData::CannonLevels>> cannonLevels_;
    engine::RuntimeOnly<std::vector<engine::Ref<TestTarget>>> targets_;
    engine::RuntimeOnly<bool> started_;
    engine::RuntimeOnly<bool> hadTarget_;
    engine::RuntimeOnly<bool> firstShotLogged_;
};
