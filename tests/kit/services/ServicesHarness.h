#pragma once
// A services kit wired like the game wires it, in a temporary data folder: a real key-value store,
// the SQLite analytics stand-ins, content resources, a routine runner and a scene with the CPI test
// kit (and its attribution wrapper) and the system service. Frame() runs one engine frame.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/RoutineRunner.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/sdk/AdNetworkSdk.h"
#include "engine/sdk/AttributionSdk.h"
#include "engine/sdk/CloudAnalyticsSdk.h"
#include "engine/sdk/DeviceServicesSdk.h"
#include "engine/sdk/EventLog.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiLoaders.h"
#include "kit/services/AttributionWrapper.h"
#include "kit/services/CloudAnalyticsWrapper.h"
#include "kit/services/CpiTestKit.h"
#include "kit/services/ServiceContext.h"
#include "kit/services/ServicesComponents.h"
#include "kit/services/SystemService.h"
#include "tests/support/TempDir.h"

namespace services_test {

using namespace Orvell::HyperCasual;

// Records what the front end sends, synchronously.
class RecordingCloud : public ICloudAnalyticsWrapper {
public:
    bool Initializing() const override { return initializing; }
    bool Ready() const override { return ready; }
    // Events are kept in the order sent, which Last relies on.
    void SendEvent(const Analytics::Event& data) override { events.push_back(data); }
    void SendUserProperty(const Analytics::UserProperty& data) override { properties.push_back(data); }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : events) names.push_back(Name(e));
        return names;
    }
    // Built-in event types get a fixed name here, while custom events use their own, so a test can
    // look up both kinds by string.
    static std::string Name(const Analytics::Event& e) {
        switch (e.Type()) {
            case Analytics::EventType::AppOpen:
                return "AppOpen";
            case Analytics::EventType::LevelStart:
                return "LevelStart";
            case Analytics::EventType::LevelEnd:
                return "LevelEnd";
            case Analytics::EventType::Custom:
                return e.CustomName();
        }
        return "";
    }
    // Searches from the end, so the newest event of that name wins. The result is null when there
    // is none, and it points into `events`, so a later SendEvent may invalidate it.
    const Analytics::Event* Last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (Name(*it) == name) return &*it;
        return nullptr;
    }

    // By default the recorder reports itself ready at once, with no initialization to wait for.
    bool initializing = false;
    bool ready = true;
    std::vector<Analytics::Event> events;
    std::vector<Analytics::UserProperty> properties;
};

// An ad service whose interstitial is ready or not and closes after a few frames.
class FakeAdService : public IAdService {
public:
    // Finishes without waiting for a frame; the co_return is also what makes this function a
    // coroutine.
    engine::Routine CoStart(SystemService&, Analytics&, Orvell::AdKeys&) override {
        ++starts;
        co_return;
    }
    void ManualUpdate() override { ++updates; }
    bool Playing() const override { return playing; }
    bool LastAdShown() const override { return lastAdShown; }
    bool LastRewardedReceived() const override { return lastRewardedReceived; }
    bool RewardedReady() const override { return rewardedReady; }
    bool InterstitialReady() const override { return interstitialReady; }
    bool IsInChina() const override { return inChina; }
    bool NeedGdprDialog() const override { return needGdpr; }
    bool AnyVisible() const override { return anyVisible; }
    engine::Routine CoShowInterstitial() override {
        // Counted before the readiness check, so refused requests are included. lastAdShown is
        // cleared first, so a refused request cannot show the result of the ad before it.
        ++interstitialRequests;
        lastAdShown = false;
        if (!interstitialReady) co_return;
        playing = true;
        // Playing stays true over showFrames frames, two by default, which lets a test look at the
        // service while an ad is up. interstitialReady is left as it was, so the next request
        // shows an ad again without a load.
        for (int i = 0; i < showFrames; ++i) co_await engine::NextFrame();
        playing = false;
        lastAdShown = true;
    }
    engine::Routine CoShowRewarded() override {
        lastAdShown = false;
        lastRewardedReceived = false;
        if (!rewardedReady) co_return;
        playing = true;
        co_await engine::NextFrame();
        playing = false;
        // Both flags are set together: in this fake an ad that was shown has also earned its
        // reward.
        lastAdShown = lastRewardedReceived = true;
    }
    void LoadRewarded() override { ++rewardedLoads; }
    void HideBanner() override {}
    void ShowMediationDebugger() override {}
    void SetHasUserConsent(bool c) override { consent = c; }
    bool HasUserConsent() const override { return consent; }

    // Nothing is ready by default, so a test has to switch on the ads it wants to see.
    bool playing = false, lastAdShown = false, lastRewardedReceived = false, rewardedReady = false;
    bool interstitialReady = false, inChina = false, needGdpr = false, anyVisible = false, consent = false;
    int showFrames = 2, starts = 0, updates = 0, interstitialRequests = 0, rewardedLoads = 0;
};

// Overlays that count what they were asked; the consent dialog closes when `accept` is set.
class FakeOverlays : public IOverlayServices {
public:
    // No window is built and the parent is ignored; only the tolerance is kept for the test to
    // check.
    void InitNoConnectionWindow(engine::Node*, float t) override {
        hasWindow = true;
        tolerance = t;
    }
    bool HasNoConnectionWindow() const override { return hasWindow; }
    void UpdateNoConnectionWindow(float) override { ++windowUpdates; }
    bool NoConnectionWindowVisible() const override { return false; }
    engine::Routine CoTryShowNoConnectionWindow() override {
        ++windowShows;
        co_return;
    }
    bool CreateGdprDialog(engine::Node*) override {
        // Setting gdprTemplate to false plays the case where the dialog cannot be built: the
        // caller gets false and no dialog exists.
        if (!gdprTemplate) return false;
        gdprExists = true;
        return true;
    }
    bool GdprDialogExists() const override { return gdprExists; }
    // `accept` is tested before each wait, so if it is already set the routine ends without taking
    // a frame.
    engine::Routine CoShowGdprDialog() override {
        while (!accept) co_await engine::NextFrame();
    }
    void DestroyGdprDialog() override { gdprExists = false; }
    engine::Routine CoRequestReview() override {
        ++reviews;
        co_await engine::NextFrame();
    }
    void ShowDebugMenu(engine::Node*, SystemService&) override { ++debugMenus; }
    bool DebugMenuVisible() const override { return false; }
    void SetFpsViewEnabled(bool, engine::Node*, SystemService&) override {}
    // The callbacks are stored so that a test can call them itself, as if the command or a level
    // button had been used.
    void SetHiddenCommandMatch(std::function<void()> f) override { onMatch = std::move(f); }
    void HookLevelButtons(std::function<void()> p, std::function<void()> n) override {
        prev = std::move(p);
        next = std::move(n);
    }
    void SetCanvasEnabled(bool e) override { canvas = e; }
    bool DeviceHasVibrator() const override { return true; }
    void DeviceVibrateWeak() override { ++weak; }
    void DeviceVibrateStrong() override { ++strong; }

    bool hasWindow = false, gdprTemplate = true, gdprExists = false, accept = false, canvas = false;
    float tolerance = 0;
    int windowUpdates = 0, windowShows = 0, reviews = 0, debugMenus = 0, weak = 0, strong = 0;
    std::function<void()> onMatch, prev, next;
};

// With effectiveDpi at 0 the given value passes through, so 420 stays 420; setting it to 300
// returns 300 whatever is passed in. The averages given to TryChangeResolution are kept in order.
class FakeResolution : public IAdaptiveResolution {
public:
    float UpdateResolution(float dpi, int, bool) override {
        ++updates;
        return effectiveDpi > 0 ? effectiveDpi : dpi;
    }
    void TryChangeResolution(double avgMs) override { decisions.push_back(avgMs); }
    void UpdateShadowDistance() override { ++shadowUpdates; }

    float effectiveDpi = 0;
    int updates = 0, shadowUpdates = 0;
    std::vector<double> decisions;
};

// The ordered type keeps the keys in the order of the text. Text that is not valid JSON throws,
// which fails the test.
inline nlohmann::ordered_json ParseJson(const std::string& text) {
    return nlohmann::ordered_json::parse(text);
}

struct ServicesHarness {
    explicit ServicesHarness(const std::filesystem::path& contentDir = BRAWNFIRE_CONTENT_DIR)
        : resources(contentDir), templates(registry, &resources) {
        engine::Time::Reset();
        // The overlays come from the game's templates.
        engine::RegisterUiComponents(registry);
        RegisterServicesComponents(registry);
        engine::RegisterUiLoaders(resources);
        templates.RegisterWith(resources);
        engine::Log::SetConsoleEcho(false);
        store.Open(dir.Path());
        eventLog.Open(dir.Path());
        MakeSdks();

        context.store = &store;
        context.resources = &resources;
        context.routines = &routines;
        context.applicationVersion = "1.2.3";
        context.dataPath = dir.Path() / "install" / "Data";
        context.streamingAssetsPath = dir.Path() / "install" / "Data" / "StreamingAssets";
        context.display = DisplayFacts{60, 1080, 2340, 420};
        context.setTargetFrameRate = [this](int rate) { targetFrameRate = rate; };
        std::filesystem::create_directories(context.streamingAssetsPath);

        scene = scenes.CreateScene("Main");
        BuildNodes();
    }
    ~ServicesHarness() { engine::Log::SetConsoleEcho(true); }

    // Used by the constructor and by Restart. Assigning a new SDK destroys the old one, so the
    // context pointers are set again here, and no component may still be using the old SDKs.
    void MakeSdks() {
        cloudSdk = std::make_unique<engine::sdk::CloudAnalyticsSdk>(&eventLog);
        attributionSdk = std::make_unique<engine::sdk::AttributionSdk>(&eventLog);
        cloudSdk->SetCheckDelay(std::chrono::milliseconds(0));
        // Held, so the real backend stays initializing until a test records or releases it.
        cloudSdk->HoldDependencyCheck();
        attributionSdk->SetAttributionDelay(0.5f);
        context.cloudSdk = cloudSdk.get();
        context.attributionSdk = attributionSdk.get();
        adSdk = std::make_unique<engine::sdk::AdNetworkSdk>(&eventLog);
        reviewSdk = std::make_unique<engine::sdk::ReviewSdk>(&eventLog);
        vibrationSdk = std::make_unique<engine::sdk::VibrationSdk>(&eventLog);
        context.adSdk = adSdk.get();
        context.reviewSdk = reviewSdk.get();
        context.vibrationSdk = vibrationSdk.get();
    }

    // The service is not tied to the kit here; Start passes the kit in. Restart calls this again,
    // which points `kit`, `wrapper` and `service` at the new components.
    void BuildNodes() {
        engine::Node* kitNode = scene->CreateNode("CpiKit");
        wrapper = kitNode->AddComponent<AttributionWrapper>();
        kit = kitNode->AddComponent<CpiTestKit>();
        kit->attributionWrapper = wrapper;
        kit->SetContext(&context);
        engine::Node* serviceNode = scene->CreateNode("SystemService");
        service = serviceNode->AddComponent<SystemService>();
        service->SetContext(&context);
        // The game scene's quality assets: shadow maps of 1024, 2048 and 4096 texels.
        for (int size : {1024, 2048, 4096}) {
            engine::QualitySettings asset;
            asset.shadowResolution = size;
            service->resolutionSettings.renderPipelineAssets.push_back(asset);
        }
    }

    // A new run on the same data folder: the store is read back from disk, the scene starts over.
    void Restart() {
        routines.StopAllRoutines();
        engine::Destroy(scene->Find("CpiKit"));
        engine::Destroy(scene->Find("SystemService"));
        scenes.EndOfFrame();
        store.Close();
        store.Open(dir.Path());
        MakeSdks();
        BuildNodes();
    }

    void Start(std::span<const AbTestEntry* const> entries = {}) { service->ManualStart(kit, entries); }

    // One engine frame of dt seconds: per-frame work, routines, SDK callbacks, end of frame.
    void Frame(float dt = 1.0f / 60) {
        engine::TimeState& t = engine::Time::State();
        t.frameCount += 1;
        t.unscaledDeltaTime = dt;
        // Only scaled time follows timeScale. At a scale of 0 a frame of 1/60 s adds 1/60 to
        // unscaledTime and nothing to time.
        t.deltaTime = dt * t.timeScale;
        t.unscaledTime += dt;
        t.time += t.deltaTime;
        scenes.Update();
        routines.Step();
        // The SDKs get the unscaled dt, so they go on while a dialog has stopped game time. They
        // run after components and routines, so the scene update sees their results in the next
        // frame at the earliest.
        attributionSdk->DispatchCallbacks(dt);
        adSdk->Advance(dt);
        reviewSdk->Advance(dt);
        scenes.EndOfFrame();
    }
    void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // Runs frames until the cloud backend has finished its dependency check.
    void WaitForCloud() {
        // The check was held in MakeSdks and does not advance with Frame, hence the real sleep on
        // each turn. 500 turns of 2 ms allow at least a second before the test fails. FAIL returns
        // only from this function, so the calling test goes on.
        cloudSdk->ReleaseDependencyCheck();
        for (int i = 0; i < 500; ++i) {
            CloudAnalyticsWrapper* cloudWrapper = service->GetCloudAnalytics();
            if (cloudWrapper && !cloudWrapper->Initializing()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame();
        }
        FAIL() << "cloud analytics never finished initializing";
    }

    // Reads what the service has saved, not its live data, so a change shows up here only after a
    // save.
    nlohmann::ordered_json StoredRecord() const {
        return ParseJson(store.GetString(SystemService::playerPrefsSaveDataKey));
    }
    // Puts a record in place for the service to find; call it before Start to play a returning
    // user.
    void StoreRecord(const std::string& json) {
        store.SetString(SystemService::playerPrefsSaveDataKey, json);
        store.Save();
    }
    // Replaces the cloud backend with a recorder, for tests that look at events as they are sent.
    RecordingCloud& RecordEvents() {
        // Needs a started service, since the analytics object does not exist before Start. After a
        // Restart it must be called again for the new service, and `cloud` still holds the events
        // of the earlier run.
        service->GetAnalytics()->SetCloudAnalytics(&cloud);
        return cloud;
    }

    engine::LogCapture log;  // first: restores the log callback after everything else is gone
    // Declared before the store and the event log, so it is destroyed after them and the folder is
    // deleted once they are gone.
    TempDir dir;
    engine::KeyValueStore store;
    engine::sdk::EventLog eventLog;
    std::unique_ptr<engine::sdk::CloudAnalyticsSdk> cloudSdk;
    std::unique_ptr<engine::sdk::AttributionSdk> attributionSdk;
    std::unique_ptr<engine::sdk::AdNetworkSdk> adSdk;
    std::unique_ptr<engine::sdk::ReviewSdk> reviewSdk;
    std::unique_ptr<engine::sdk::VibrationSdk> vibrationSdk;
    engine::Resources resources;
    engine::ComponentRegistry registry;
    // Built from the two members above it, which therefore have to be declared first.
    engine::TemplateLoader templates;
    ServiceContext context;
    RecordingCloud cloud;
    engine::SceneManager scenes;
    engine::RoutineRunner routines;  // after the scene: routines end before the objects they run on
    // These four pointers own nothing; the scene manager holds the objects behind them.
    engine::Scene* scene = nullptr;
    CpiTestKit* kit = nullptr;
    AttributionWrapper* wrapper = nullptr;
    SystemService* service = nullptr;
    int targetFrameRate = 0;
};

// Finds a parameter of an event by name.
inline const Analytics::Param* FindParam(const Analytics::Event& e, const std::string& name) {
    // Gives the first parameter of that name, or null. The pointer refers into the event and is
    // valid only as long as the event is.
    for (const auto& p : e.Parameters())
        if (p.CustomName() == name) return &p;
    return nullptr;
}

}  // namespace services_test
