#pragma once
// Builds the whole game into an Application: stores, SDK stand-ins, component types, the main
// scene from its template, display, renderer, UI and audio; then wires Main and the services to
// what they reach outside the scene. The app and the end-to-end flow tests both use it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/loop/Application.h"
#include "engine/loop/FrameSystem.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Display.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Template.h"
#include "engine/sdk/AdNetworkSdk.h"
#include "engine/sdk/AdPlaceholderView.h"
#include "engine/sdk/AttributionSdk.h"
#include "engine/sdk/CloudAnalyticsSdk.h"
#include "engine/sdk/DeviceServicesSdk.h"
#include "engine/sdk/EventLog.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiRenderer.h"
#include "game/flow/GameContext.h"
#include "game/host/PointerFeeder.h"
#include "kit/services/ServiceContext.h"

class BulletManager;
class Main;
class SandboxDriver;

struct GameHostSettings {
    std::filesystem::path dataDir;
    bool headless = true;
    bool graphics = true;  // headless runs may still render offscreen (for screenshots)
    int width = 720;
    int height = 1280;
    int64_t levelEndLimit = 0;                                  // 0: play on
    std::vector<std::pair<std::string, std::string>> abForced;  // A/B values forced for this run
    std::filesystem::path storeDir;                             // the record's folder; empty: dataDir
    std::string startLevel;                                     // see GameContext
    std::function<void()> beforeLevelLoad;                      // see GameContext
    std::string mainScene = "Scenes/Main";
    std::filesystem::path overridesFile;  // changes over the templates (--overrides); empty: none

    // Run as if on this phone: its screen size, dpi, refresh rate and safe area.
    std::optional<engine::DeviceProfile> device;
    // Network reachability: off from the start, or off between two moments of run time (seconds).
    bool offline = false;
    double offlineAt = -1;  // < 0: never
    double onlineAt = -1;   // < 0: never
    // The ad network stand-in: a fault, its fill rate and load latency (< 0 keeps the default).
    engine::sdk::AdFault adFault = engine::sdk::AdFault::None;
    float adFillRate = -1;
    float adLoadLatency = -1;
    // Runs nobody watches: a viewer closes each advertisement as soon as it may (watching rewarded
    // ones to the end unless told otherwise) and takes the emergency next button when it shows.
    bool simulatedViewer = false;
    bool viewerSkipsRewarded = false;
    bool consentRequired = false;  // the ad network says the consent rules apply
};

class GameHost final : public engine::FrameSystem {
public:
    GameHost(engine::Application& app, engine::Resources& resources, const GameHostSettings& settings);
    ~GameHost() override;
    GameHost(const GameHost&) = delete;
    GameHost& operator=(const GameHost&) = delete;

    // False when the scene could not be built (logged); the app then runs nothing.
    bool Ok() const { return root_ != nullptr; }
    // The scene's controller: Main in the game's own scene, a sandbox driver in a test scene; either
    // may be absent (a scene that drives itself).
    Main* GetMain() const { return main_; }
    SandboxDriver* GetSandboxDriver() const { return sandbox_; }
    // The scene's bullet pool, or null.
    BulletManager* GetBulletManager() const { return bullets_; }
    engine::Node* SceneRoot() const { return root_; }
    // Not owned; asked every frame until set back to null.
    void SetPointerFeeder(IPointerFeeder* feeder) { feeder_ = feeder; }
    engine::SceneManager& Scenes() { return scenes_; }
    engine::Scene* MainScene() const { return mainScene_; }
    // Loads content scenes next to the main one (the current loader while this host lives).
    engine::SceneLoader& Loader() { return *sceneLoader_; }
    engine::Renderer* GetRenderer() const { return renderer_.get(); }
    engine::Display* GetDisplay() const { return display_.get(); }
    engine::KeyValueStore& Store() { return store_; }
    engine::sdk::CloudAnalyticsSdk& CloudSdk() { return *cloudSdk_; }
    // The data folder's analytics log, for the app's own designer records.
    engine::sdk::EventLog& Events() { return eventLog_; }
    bool QuitRequested() const { return display_ && display_->QuitRequested(); }
    // Frames are drawn unless switched off (nobody can see an offscreen frame nobody reads).
    void SetDrawEnabled(bool on) { drawEnabled_ = on; }
    engine::sdk::AdNetworkSdk& AdNetwork() { return *adSdk_; }
    // The application went to the background (true) or came back: the game's record and the
    // services' records are saved on the way out.
    void OnApplicationPause(bool paused);

    // FrameSystem
    void BeginFrame() override;
    void FixedStep(float dt) override;
    void Update(float dt) override;
    void Draw() override;
    void EndOfFrame() override;

private:
    void RegisterTypes();
    void UpdateStandIns();
    bool BuildMainScene(const std::string& path);
    // Every scene gets these: a physics world (its own, or the main scene's) and audio.
    void AddSceneSystems(engine::Scene& scene, engine::LocalPhysicsMode physics);
    // The services, kits and sound managers in a freshly instantiated tree get what they reach outside
    // it; canvases drawn by a camera get their pass.
    void InjectContexts(engine::Node& root);

    engine::Application& app_;
    engine::Resources& resources_;
    GameHostSettings settings_;

    engine::KeyValueStore store_;
    engine::sdk::EventLog eventLog_;
    std::unique_ptr<engine::sdk::CloudAnalyticsSdk> cloudSdk_;
    std::unique_ptr<engine::sdk::AttributionSdk> attributionSdk_;
    std::unique_ptr<engine::sdk::AdNetworkSdk> adSdk_;
    std::unique_ptr<engine::sdk::ReviewSdk> reviewSdk_;
    std::unique_ptr<engine::sdk::VibrationSdk> vibrationSdk_;
    std::unique_ptr<engine::sdk::AdPlaceholderView> adView_;
    engine::ComponentRegistry registry_;
    engine::TemplateLoader templates_;
    std::unique_ptr<engine::AudioDevice> audio_;
    std::unique_ptr<engine::Display> display_;
    std::unique_ptr<engine::Renderer> renderer_;
    engine::SceneManager scenes_;
    std::unique_ptr<engine::SceneLoader> sceneLoader_;
    std::unique_ptr<engine::EventSystem> events_;
    std::shared_ptr<const engine::Font> uiFont_;
    std::unique_ptr<engine::UiRenderer> ui_;
    std::vector<std::unique_ptr<engine::CanvasCameraPass>> canvasPasses_;  // canvases drawn by a camera
    Orvell::HyperCasual::ServiceContext serviceContext_;
    GameContext gameContext_;
    engine::Scene* mainScene_ = nullptr;
    engine::Node* root_ = nullptr;
    Main* main_ = nullptr;
    SandboxDriver* sandbox_ = nullptr;
    BulletManager* bullets_ = nullptr;
    IPointerFeeder* feeder_ = nullptr;
    bool drawEnabled_ = true;
    float consentShownSeconds_ = 0;
};
