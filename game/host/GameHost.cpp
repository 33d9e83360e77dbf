#include "game/host/GameHost.h"

#include <algorithm>

#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioLoaders.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Device.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderRegistration.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiLoaders.h"
#include "game/combat/BulletManager.h"
#include "game/config/AdKeysBrawnfire.h"
#include "game/flow/Main.h"
#include "game/host/AllTypes.h"
#include "game/host/GameComponents.h"
#include "game/host/SandboxDriver.h"
#include "game/host/TemplateOverrides.h"
#include "kit/input/InputComponents.h"
#include "kit/rendering/RenderingComponents.h"
#include "kit/services/CpiTestKit.h"
#include "kit/services/GdprDialog.h"
#include "kit/services/OverlayServices.h"
#include "kit/services/ServicesComponents.h"
#include "kit/services/SystemService.h"
#include "kit/sound/SoundComponents.h"
#include "kit/sound/SoundManager.h"

GameHost::GameHost(engine::Application& app, engine::Resources& resources, const GameHostSettings& settings)
    : app_(app), resources_(resources), settings_(settings), templates_(registry_, &resources) {
    store_.Open(settings.storeDir.empty() ? settings.dataDir : settings.storeDir);
    eventLog_.Open(settings.dataDir);
    cloudSdk_ = std::make_unique<engine::sdk::CloudAnalyticsSdk>(&eventLog_);
    attributionSdk_ = std::make_unique<engine::sdk::AttributionSdk>(&eventLog_);
    engine::sdk::AdNetworkSettings ads;
    if (settings.adFillRate >= 0) ads.fillRate = settings.adFillRate;
    if (settings.adLoadLatency >= 0) ads.loadLatencySeconds = settings.adLoadLatency;
    if (settings.consentRequired) ads.consentDialogState = engine::sdk::ConsentDialogState::Applies;
    adSdk_ = std::make_unique<engine::sdk::AdNetworkSdk>(&eventLog_, ads);
    if (settings.adFault != engine::sdk::AdFault::None) adSdk_->SetFault(settings.adFault);
    adSdk_->SetSimulatedViewer(settings.simulatedViewer, !settings.viewerSkipsRewarded);
    reviewSdk_ = std::make_unique<engine::sdk::ReviewSdk>(&eventLog_);
    vibrationSdk_ = std::make_unique<engine::sdk::VibrationSdk>(&eventLog_, settings.device.has_value());
    engine::Device::SetNetworkReachable(!settings.offline);

    RegisterTypes();
    if (!settings.overridesFile.empty()) LoadTemplateOverrides(templates_, settings.overridesFile);

    engine::AudioDeviceSettings audio;
    if (settings.headless) audio.backend = engine::AudioBackendKind::Silent;
    audio_ = std::make_unique<engine::AudioDevice>(audio.WithEnvironment());

    engine::DisplayOptions display;
    display.headless = settings.headless;
    display.noGraphics = settings.headless && !settings.graphics;
    display.width = settings.width;
    display.height = settings.height;
    if (const auto& device = settings.device) {
        display.width = device->width;
        display.height = device->height;
        if (!settings.headless) {
            // A phone's pixels rarely fit a desktop: the window keeps the shape at a size that does.
            constexpr int kMaxWindowHeight = 900;
            if (display.height > kMaxWindowHeight) {
                display.width = std::max(1, display.width * kMaxWindowHeight / display.height);
                display.height = kMaxWindowHeight;
            }
        }
    }
    display_ = engine::CreateDisplay(display);
    if (settings.device) engine::ApplyDeviceProfile(*settings.device);
    // A run told to draw nothing needs no warning that it cannot draw.
    renderer_ = display.noGraphics
                    ? engine::CreateNullRenderer((resources.Root() / "shaders").string())
                    : engine::CreateRenderer(*display_, (resources.Root() / "shaders").string());

    mainScene_ = scenes_.CreateScene("Main");
    AddSceneSystems(*mainScene_, engine::LocalPhysicsMode::Physics3D);
    sceneLoader_ = std::make_unique<engine::SceneLoader>(scenes_, resources);
    sceneLoader_->SetHooks(
        [this](engine::Scene& scene, engine::LocalPhysicsMode physics) { AddSceneSystems(scene, physics); },
        [this](engine::Scene&, engine::Node& root) { InjectContexts(root); });
    engine::SceneLoader::SetCurrent(sceneLoader_.get());
    events_ = std::make_unique<engine::EventSystem>(scenes_);
    adView_ = std::make_unique<engine::sdk::AdPlaceholderView>(scenes_, *adSdk_);
    if (!renderer_->IsNull()) {
        // Nothing to draw without graphics: the fonts are not even read then.
        uiFont_ = engine::Font::LoadDefault();
        ui_ = std::make_unique<engine::UiRenderer>(scenes_, uiFont_);
        renderer_->AddOverlayPass(ui_.get());
    }

    serviceContext_.store = &store_;
    serviceContext_.resources = &resources;
    serviceContext_.routines = &app.Routines();
    serviceContext_.cloudSdk = cloudSdk_.get();
    serviceContext_.attributionSdk = attributionSdk_.get();
    serviceContext_.adSdk = adSdk_.get();
    serviceContext_.reviewSdk = reviewSdk_.get();
    serviceContext_.vibrationSdk = vibrationSdk_.get();
    serviceContext_.quality = &renderer_->Quality();
    serviceContext_.productName = "Brawnfire";
    serviceContext_.adKeys = AdKeysBrawnfire::Factory(resources);
    serviceContext_.applicationVersion = "1.0.0";
    serviceContext_.dataPath = settings.dataDir;
    serviceContext_.streamingAssetsPath = resources.Root();
    serviceContext_.display = {engine::Screen::currentRefreshRate(), engine::Screen::width(),
                               engine::Screen::height(), engine::Screen::dpi()};
    if (const auto& device = settings.device)
        serviceContext_.display = {device->refreshRate, device->width, device->height, device->dpi};
    serviceContext_.setTargetFrameRate = [](int rate) { engine::Screen::SetTargetFrameRate(rate); };

    gameContext_.app = &app;
    gameContext_.resources = &resources;
    gameContext_.store = &store_;
    gameContext_.levelEndLimit = settings.levelEndLimit;
    gameContext_.abForced = settings.abForced;
    gameContext_.startLevel = settings.startLevel;
    gameContext_.beforeLevelLoad = settings.beforeLevelLoad;

    if (!BuildMainScene(settings.mainScene))
        engine::Log::Error("GameHost: the scene " + settings.mainScene + " could not be built");
}

GameHost::~GameHost() {
    // Routines may still refer to scene objects and services, so they stop before anything is torn
    // down.
    app_.Routines().StopAllRoutines();
    // The renderer was given plain pointers to these passes, so they are taken out while both
    // sides still exist.
    if (renderer_ && ui_) renderer_->RemoveOverlayPass(ui_.get());
    for (auto& pass : canvasPasses_)
        if (renderer_) renderer_->RemoveOverlayPass(pass.get());
    // Cleared only if it is still this host's loader, so that a loader set by someone else stays
    // in place.
    if (engine::SceneLoader::Current() == sceneLoader_.get()) engine::SceneLoader::SetCurrent(nullptr);
    // Scenes go before the devices their components use, the latest first: an additive scene may
    // use the main scene's physics world.
    while (scenes_.SceneCount() > 0) {
        scenes_.UnloadScene(scenes_.GetScene(scenes_.SceneCount() - 1));
        scenes_.EndOfFrame();
    }
    // The view, the UI and the event system were built on the scenes, and the renderer on the
    // display, so the display goes after them.
    adView_.reset();
    ui_.reset();
    events_.reset();
    renderer_.reset();
    display_.reset();
    audio_.reset();
    if (cloudSdk_) cloudSdk_->WaitForDependencyCheck();
    store_.Close();
}

void GameHost::RegisterTypes() {
    RegisterAllTypes(registry_, resources_, templates_);
}

// An additive scene with physics mode None joins the main scene's world, so its bodies can meet
// those of the main scene. The main scene itself, or a scene with a local physics mode, gets a
// world of its own.
void GameHost::AddSceneSystems(engine::Scene& scene, engine::LocalPhysicsMode physics) {
    engine::PhysicsWorld* shared =
        mainScene_ && &scene != mainScene_ && physics == engine::LocalPhysicsMode::None
            ? mainScene_->GetSystem<engine::PhysicsWorld>()
            : nullptr;
    if (shared)
        scene.ShareSystem(*shared);
    else
        scene.AddSystem<engine::PhysicsWorld>();
    scene.AddSystem<engine::AudioSystem>(*audio_);
}

// Runs on a freshly instantiated tree, before its components start. The tree may hold none of
// these types; each loop then does nothing.
void GameHost::InjectContexts(engine::Node& root) {
    std::vector<Orvell::HyperCasual::SystemService*> services;
    root.GetComponentsInChildren(services, true);
    for (auto* s : services) s->SetContext(&serviceContext_);
    std::vector<Orvell::HyperCasual::CpiTestKit*> kits;
    root.GetComponentsInChildren(kits, true);
    for (auto* k : kits) k->SetContext(&serviceContext_);
    std::vector<Orvell::SoundManager*> sounds;
    root.GetComponentsInChildren(sounds, true);
    for (auto* s : sounds) s->SetResources(&resources_);
    // ui_ exists only with a real renderer, so a run without graphics stops here and adds no
    // passes.
    if (!ui_) return;
    std::vector<engine::Canvas*> canvases;
    root.GetComponentsInChildren(canvases, true);
    for (engine::Canvas* c : canvases)
        if (c->renderMode == engine::Canvas::RenderMode::ScreenSpaceCamera && c->IsRootCanvas()) {
            // The host owns the pass and the renderer only points to it; the destructor
            // unregisters the whole list before the passes are freed.
            canvasPasses_.push_back(std::make_unique<engine::CanvasCameraPass>(*c, uiFont_));
            renderer_->AddOverlayPass(canvasPasses_.back().get());
        }
}

bool GameHost::BuildMainScene(const std::string& path) {
    std::shared_ptr<engine::Template> t =
        resources_.Load<engine::Template>(path, engine::Resources::IfMissing::LogError);
    if (!t) return false;
    // Contexts go in before anything starts: Start reads them.
    engine::Node* root = t->Instantiate(mainScene_);
    if (!root) return false;
    InjectContexts(*root);
    root_ = root;
    // Each of these three lookups may come back null, depending on which scene was asked for, so
    // their users check first.
    bullets_ = root->GetComponentInChildren<BulletManager>(true);
    sandbox_ = root->GetComponentInChildren<SandboxDriver>(true);
    main_ = root->GetComponentInChildren<Main>(true);
    if (main_) main_->SetContext(&gameContext_);
    return true;
}

// Input is handled in a fixed order: platform events are read, the feeder adds its own, the event
// system delivers both, and a change between foreground and background is handled last.
void GameHost::BeginFrame() {
    // Loads finished since the last frame become visible before anything can wait on them.
    resources_.Poll();
    sceneLoader_->Poll();
    if (display_) {
        display_->PollEvents();
        if (feeder_) feeder_->FeedPointers(display_->Pointers());
        events_->Process(display_->Pointers());
        if (std::optional<bool> change = display_->Lifecycle().TakeChange()) OnApplicationPause(*change);
    }
}

// Without Main there is no save record and no service to reach, so a sandbox scene ignores the
// pause.
void GameHost::OnApplicationPause(bool paused) {
    if (!main_) return;
    Orvell::HyperCasual::SystemService* service = main_->systemService.Get();
    // A phone may end a backgrounded game without warning: everything is written on the way out.
    if (paused && service && service->Started()) service->SaveUserData(main_->GetSaveData());
    if (service) service->OnApplicationPause(paused);
    if (Orvell::HyperCasual::CpiTestKit* kit = main_->cpiTestKit.Get()) kit->OnApplicationPause(paused);
}

void GameHost::UpdateStandIns() {
    const float dt = engine::Time::unscaledDeltaTime();
    const double now = engine::Time::unscaledTime();
    // With offlineAt 10 and onlineAt 30 the network is down from second 10 up to, but not
    // including, 30. An onlineAt below offlineAt, such as the default -1, means it does not come
    // back after going down.
    if (settings_.offlineAt >= 0 && now >= settings_.offlineAt &&
        (settings_.onlineAt < settings_.offlineAt || now < settings_.onlineAt)) {
        // The setter runs on each frame of the outage; checking the present state first keeps the
        // warning to one line.
        if (engine::Device::IsNetworkReachable()) engine::Log::Warning("GameHost: the network goes away");
        engine::Device::SetNetworkReachable(false);
    } else if (settings_.onlineAt >= 0 && now >= settings_.onlineAt &&
               !engine::Device::IsNetworkReachable()) {
        // Also reached in a run that began offline with only onlineAt set, since this branch asks
        // just whether the network is down now.
        engine::Log::Warning("GameHost: the network is back");
        engine::Device::SetNetworkReachable(true);
    }
    // Unscaled time keeps advertisements and the review dialog moving while game time is slowed or
    // stopped.
    adSdk_->Advance(dt);
    reviewSdk_->Advance(dt);
    if (settings_.simulatedViewer && main_) {
        Orvell::HyperCasual::SystemService* service = main_->systemService.Get();
        Orvell::HyperCasual::AdService* ads = service ? service->adService.Get() : nullptr;
        if (ads && ads->AnyVisible()) ads->PressEmergencyNextButton();
        // The consent dialog is read for a moment, then accepted.
        if (Orvell::HyperCasual::OverlayServices* overlays =
                service ? service->GetOverlayServices() : nullptr) {
            Orvell::HyperCasual::GdprDialog* dialog = overlays->GetGdprDialog();
            // The clock restarts at zero whenever no dialog is up, so each dialog gets its own two
            // seconds.
            consentShownSeconds_ = dialog ? consentShownSeconds_ + dt : 0;
            if (dialog && consentShownSeconds_ >= 2 && dialog->acceptButton) dialog->acceptButton->Press();
        }
    }
}

// The step length is not passed on; components read it from Time, as SandboxDriver does.
void GameHost::FixedStep(float) {
    scenes_.FixedUpdate();
}

void GameHost::Update(float /*dt*/) {
    scenes_.Update();
    // The SDKs advance after the scenes, so a request made during this frame's update is already
    // in when they run.
    if (attributionSdk_) attributionSdk_->DispatchCallbacks(engine::Time::unscaledDeltaTime());
    if (cloudSdk_) cloudSdk_->Advance(engine::Time::unscaledDeltaTime());
    UpdateStandIns();
    if (audio_) audio_->Update(engine::Time::unscaledDeltaTime());
}

void GameHost::Draw() {
    if (renderer_ && drawEnabled_) renderer_->Render(scenes_);
}

void GameHost::EndOfFrame() {
    scenes_.EndOfFrame();
}
