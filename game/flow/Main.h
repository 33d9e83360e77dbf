#pragma once
// The one component that drives the game: wires the services at start, owns the order of every
// frame and fixed step, steps the main physics world itself, and runs the level loop.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop/Routine.h"
#include "engine/render/Camera.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Component.h"
#include "engine/scene/Template.h"
#include "engine/ui/EventHandlers.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Level.h"
#include "game/combat/LevelDriver.h"
#include "game/combat/Player.h"
#include "game/effects/LightingScene.h"
#include "game/effects/ParticleRenderer.h"
#include "game/flow/GameContext.h"
#include "game/rules/GameServices.h"
#include "game/rules/LevelTable.h"
#include "game/rules/SaveData.h"
#include "game/ui/MainUi.h"
#include "game/ui/SettingsScene012.h"

namespace engine {
class Texture;
}  // namespace engine
namespace Orvell {
class FullScreenInputHandler;
class PointerState;
class SimpleThreadPool;
class SoundManager;
class ViewProjector;
class BluredScreenRenderer;
namespace HyperCasual {
class CpiTestKit;
class SystemService;
}  // namespace HyperCasual
}  // namespace Orvell
class AbTests;

// What Main builds and changes while it runs; a copy of Main starts without it.
struct MainRunningState {
    engine::Ref<Level> level_;
    std::optional<int32_t> levelMoveRequest_;
    std::unique_ptr<AbTests> abTests_;
    std::unique_ptr<LevelTable> levelTable_;
    SaveData saveData_;
    PlayerControlSettings controlSettings_;
    std::unique_ptr<Orvell::SimpleThreadPool> threadPool_;
    engine::Vector3 deathCameraForward_;
    float deathCameraTime_ = -1;
    // Components of the additive scenes once loaded; they read empty if their scene is unloaded.
    engine::Ref<SettingsScene012> settingsScene_;
    bool settingsBudgeSuspended_ = false;
    // A cleared level not yet counted in saveData_ (that waits for the offers after it); every save
    // writes it already counted.
    bool clearedLevelPending_ = false;
    // The level table and lighting look in use, by A/B value; a switched value is loaded when the
    // next level starts.
    std::string levelTableInUse_;
    std::string lightingInUse_;
    engine::Scene* activeWithoutLook_ = nullptr;  // the active scene before any look was loaded
    engine::Ref<LightingScene> lightingScene_;
    std::unique_ptr<Orvell::PointerState> pointerState_;
    int64_t clearedCount_ = 0;
    int64_t failedCount_ = 0;
    int64_t levelEndCount_ = 0;
};

class Main : public engine::Behaviour,
             public ILevelOwner,
             public IGameServices,
             public engine::IPointerDownHandler,
             public engine::IPointerUpHandler,
             private engine::RuntimeOnlyState<MainRunningState> {
    ENGINE_COMPONENT(Main)
    Main();
    // Settings and context; the running state starts afresh (defined where its types are complete).
    Main(const Main& o);
    ~Main() override;

    static constexpr const char* levelIndexKey = "levelIndex";
    static constexpr const char* defaultLevelTableName = "16";
    static constexpr const char* defaultCannonName = "CannonDefault";

    // --- set in the scene ---
    engine::Ref<Orvell::FullScreenInputHandler> inputHandler;
    engine::Ref<MainUi> mainUi;
    engine::Ref<Orvell::HyperCasual::CpiTestKit> cpiTestKit;
    engine::Ref<Orvell::HyperCasual::SystemService> systemService;
    engine::Ref<Orvell::ViewProjector> viewProjector;
    engine::Ref<engine::Node> controlCameraTransform;
    engine::Ref<engine::Camera> upperCamera;
    engine::Ref<engine::Camera> lowerCamera;
    engine::AssetRef<engine::Template> hitEffectTemplate;
    engine::AssetRef<engine::Template> groundHitEffectTemplate;
    engine::Ref<Orvell::SoundManager> soundManager;
    engine::Ref<ParticleRenderer> particleRenderer;
    ParticleRenderer::Settings particleSettings;
    engine::Ref<Orvell::BluredScreenRenderer> bluredScreenRenderer;
    engine::Ref<BulletManager> bulletManager;
    float deathCameraDistance = 1;
    float deathCameraHeight = 1;
    float deathCameraDuration = 1;
    float deathCameraSpeed = 4;

    void Fields(engine::FieldVisitor& v) override;

    // The running controller: the registered game services when they are a Main.
    static Main* Instance() { return dynamic_cast<Main*>(IGameServices::Current()); }
    Orvell::SoundManager* SoundManager() const override { return soundManager.Get(); }
    template <class T>
    static T* GetOwner(engine::Node* node) {
        return OwnerOf<T>(node);
    }

    // Before the first frame: what the controller reaches outside the scene.
    void SetContext(const GameContext* context) { context_ = context; }

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;

    // ILevelOwner
    void OnEnemyDie(Enemy& enemy) override;
    bool SoundOn() const override { return soundManager.Get() != nullptr; }
    void PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch,
                float delay) override;

    // Tool: skips `levels` levels and pays twice their clear money.
    void ForceClearLevels(int levels);
    // Tool: adds money to the record and saves it.
    void GiveMoney(double amount);
    // Tool: forces an A/B value for this run as --ab does (false with the reason when the name or
    // value is not valid). Controls follow at once, what is read when shown when next shown, the
    // main screen's layout at once; a level table or lighting look is loaded when the next level
    // starts (restartLevel restarts the current one for it, as a level move does).
    bool ForceAbValue(const std::string& name, const std::string& value, std::string& why,
                      bool restartLevel = false);

    // Where the last frame's time went (seconds): the fixed steps' physics and game code summed,
    // and the particle job (queuing it plus waiting for it).
    using FrameSplit = LevelDriverSplit;
    const FrameSplit& LastFrameSplit() const { return lastSplit_; }

    // --- views for the app's summary and for tests ---
    Level* CurrentLevel() const { return level_.Get(); }
    const SaveData& GetSaveData() const { return saveData_; }
    const LevelTable* GetLevelTable() const { return levelTable_.get(); }
    const AbTests* GetAbTests() const { return abTests_.get(); }
    int64_t ClearedCount() const { return clearedCount_; }
    int64_t FailedCount() const { return failedCount_; }
    int64_t LevelEndCount() const { return levelEndCount_; }
    void RequestLevelMove(int delta) { levelMoveRequest_ = delta; }
    // The settings scene once loaded, else none.
    SettingsScene012* GetSettingsScene() const { return settingsScene_.Get(); }

private:
    void ModifyMoney(double amount);
    // Writes the record, with a cleared level that is still pending counted.
    void SaveUserData();
    void LoadLevel();
    Level* InstantiateLevelOrSkip();
    void UpdateControlCamera(float dt);
    // What the level driver steps in this controller's scene.
    LevelDriverParts DriverParts(Level& level);
    // Steepest the control camera looks up or down while it rides the player.
    static constexpr float kMaxViewPitch = Player::kMaxAimPitchDegrees;
    engine::Routine CoGameLoop();
    // Loads the level table and lighting look the A/B values now name, when they differ from those
    // in use.
    engine::Routine CoFollowLooks();
    void LoadLevelTable();
    engine::Routine CoLevel();
    engine::Routine CoSettings();
    engine::Routine CoCheckItemUnlockState();
    engine::Routine CoLoadSettings();
    // Loads the settings scene, captures the blurred game view and hands the screen over; ready
    // is set when the scene can be shown.
    engine::Routine CoPrepareSettings(bool& ready);
    void SetGameCamerasEnabled(bool on);
    std::shared_ptr<engine::Texture> BluredTexture() const;

    FrameSplit split_, lastSplit_;  // this frame's so far, the last whole frame's
    std::vector<std::pair<std::string, std::string>> abForced_;  // --ab plus the tools' choices

    const GameContext* context_ = nullptr;  // given by the app; a copy keeps it
};
