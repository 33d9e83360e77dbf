#pragma once
// The shipped showroom scene in a physics world of its own, next to a main scene with the
// full-screen input surface and a system service whose advertisements the test controls. Frames
// run the way Main runs them while the showroom is visible; taps and drags go through the UI
// event system.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/RoutineRunner.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/host/AllTypes.h"
#include "game/rules/LevelTable.h"
#include "game/ui/SettingsScene012.h"
#include "kit/input/FullScreenInputHandler.h"
#include "kit/services/IAdService.h"
#include "kit/services/ServiceContext.h"
#include "kit/services/SystemService.h"
#include "tests/support/TempDir.h"

namespace showroom_test {

namespace fs = std::filesystem;
using Mode = SettingsScene012::Mode;
using Levels = SaveData::CannonLevels;

// Rewarded advertisements that play for a few frames and pay out only when watched to the end.
class FakeAds : public Orvell::HyperCasual::IAdService {
public:
    engine::Routine CoStart(Orvell::HyperCasual::SystemService&, Orvell::HyperCasual::Analytics&,
                            Orvell::AdKeys&) override {
        // The co_return makes this a coroutine, one that ends at once; without it there would be
        // no Routine to return.
        co_return;
    }
    void ManualUpdate() override {}
    bool Playing() const override { return playing; }
    bool LastAdShown() const override { return shown; }
    bool LastRewardedReceived() const override { return received; }
    bool RewardedReady() const override { return ready; }
    bool InterstitialReady() const override { return false; }
    bool IsInChina() const override { return false; }
    bool NeedGdprDialog() const override { return false; }
    bool AnyVisible() const override { return playing; }
    engine::Routine CoShowInterstitial() override { co_return; }
    // Counts each request, even one refused because nothing is ready. The results are cleared
    // first, so a refused request leaves both false instead of the outcome of the previous
    // advertisement.
    engine::Routine CoShowRewarded() override {
        ++rewardedShows;
        shown = received = false;
        if (!ready) co_return;
        playing = true;
        // With the default of 5 the routine waits five times, and playing stays true until it
        // resumes after the fifth.
        for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
        playing = false;
        shown = true;
        // Shown and received differ on purpose: with watchToEnd false the advertisement counts as
        // shown but pays nothing.
        received = watchToEnd;
    }
    void LoadRewarded() override {}
    void HideBanner() override {}
    void ShowMediationDebugger() override {}
    void SetHasUserConsent(bool) override {}
    bool HasUserConsent() const override { return true; }

    // A test sets ready and watchToEnd; the other three are written by CoShowRewarded. A showing
    // does not lower ready, so the next request succeeds too unless the test clears it.
    bool ready = true, watchToEnd = true, playing = false, shown = false, received = false;
    int frames = 5, rewardedShows = 0;
};

// Two cannons unveiled and unlocked from the start, one unveiled at level 2 and unlocked at 5, one
// without guide and blast; money on, upgrades cheap enough to reach.
inline std::string TableJson(bool money = true) {
    // The leading std::string makes each + a string join; two bare literals could not be added.
    // The money flag is spelled out because JSON wants the word true or false.
    return std::string(R"({"rootPath": "Test", "levelNames": ["A", "B", "C", "D", "E", "F", "G", "H"],)") +
           R"("moneyEnabled": )" + (money ? "true" : "false") +
           R"(, "moneyFactor": 0.1, "levelClearValue": 100, "interstitialValue": 50, "rewardedValue": 200,
            "cannonUpgradeLevelStep": 1, "doubleCannonUnveilLevel": 3, "upgradeDialog": true,
            "cannons": [{"name": "CannonDefault", "unveilLevel": 0, "unlockLevel": 0},
                        {"name": "CannonTwin", "unveilLevel": 0, "unlockLevel": 0, "noGuide": true, "noExplosion": true},
                        {"name": "CannonHeavy", "unveilLevel": 2, "unlockLevel": 5},
                        {"name": "CannonRapid", "unveilLevel": 4, "unlockLevel": 7}]})";
}

// The one flag fills both booleans of the record, so a cannon made here has both set or neither.
inline SaveData::Cannon Record(const std::string& name, bool unlocked, Levels levels = {}) {
    return {name, unlocked, unlocked, levels};
}

class Showroom : public ::testing::Test {
protected:
    Showroom() {
        engine::Log::SetConsoleEcho(false);
        engine::Time::Reset();
        engine::Screen::SetResolution(1080, 1920, true);
        RegisterAllTypes(registry, resources, templates);
        previous = engine::Resources::Current();
        engine::Resources::SetCurrent(&resources);
        store.Open(dir.Path());
        context.store = &store;
        context.resources = &resources;

        engine::Node* input = mainScene->CreateNode("Input");
        inputHandler = input->AddComponent<Orvell::FullScreenInputHandler>();
        inputHandler->receiver = input;
        engine::Node* services = mainScene->CreateNode("Services");
        service = services->AddComponent<Orvell::HyperCasual::SystemService>();
        service->SetContext(&context);
        service->SetAdService(&ads);

        table = LevelTable::Parse(TableJson());
        save.cannons = {Record("CannonDefault", true), Record("CannonTwin", true)};
        save.usingCannonName = "CannonDefault";
        save.levelIndex = save.temporaryLevelIndex = 1;
        save.money = 100000;
        LoadScene();
    }
    ~Showroom() override {
        routines.StopAllRoutines();
        engine::Resources::SetCurrent(previous);
        engine::Log::SetConsoleEcho(true);
    }

    void LoadScene() {
        showroomScene = manager.CreateScene(SettingsScene012::kSceneName);
        world = showroomScene->AddSystem<engine::PhysicsWorld>();
        auto t = resources.Load<engine::Template>("Scenes/SettingsScene012",
                                                  engine::Resources::IfMissing::LogError);
        ASSERT_NE(t, nullptr);
        engine::Node* root = t->Instantiate(showroomScene);
        ASSERT_NE(root, nullptr);
        scene = root->GetComponent<SettingsScene012>();
        ASSERT_NE(scene, nullptr);
        for (auto* c : {root->GetComponentInChildren<engine::Canvas>(true)})
            if (c) c->SetScreenSize({1080, 1920});
        scene->ManualStart(inputHandler, nullptr, service, table.get());
    }

    // Starts a showing; it runs as frames pass.
    void Show(Mode mode, const std::string& cannonName = {}, std::optional<Levels> upgradeTo = {},
              double price = 0, bool byRewarded = false) {
        showing = routines.StartRoutine(scene->CoShow({.saveData = &save,
                                                       .mode = mode,
                                                       .cannonName = cannonName,
                                                       .levelMoveVersion = 19,
                                                       .upgradeTo = upgradeTo,
                                                       .upgradePriceTotal = price,
                                                       .upgradeByRewarded = byRewarded}));
    }
    bool ShowingRuns() const { return routines.IsRunning(showing); }

    // One frame as Main steps a visible showroom: one fixed step, the frame, the routines.
    void Frame() {
        // The frame time equals the fixed step, so one physics step goes with each frame, and
        // scaled and unscaled time advance alike.
        engine::TimeState& s = engine::Time::State();
        const float dt = s.fixedDeltaTime;
        s.frameCount += 1;
        s.unscaledDeltaTime = s.deltaTime = dt;
        s.unscaledTime += dt;
        s.time += dt;
        if (scene->Visible()) {
            scene->ManualFixedUpdate(dt);
            scene->ManualUpdate(dt, ads.ready);
        }
        // The routines run after the scene's update, so a showing that waits on the scene can see
        // this frame's clicks in the same frame.
        routines.Step();
        manager.EndOfFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames until the showing has ended; false when it never did.
    bool UntilClosed(int maxFrames = 600) {
        // A showing that has already ended costs no frames, and one that ends on the last
        // permitted frame still counts as closed. The limit keeps a stuck showing from hanging the
        // test.
        for (int i = 0; i < maxFrames && ShowingRuns(); ++i) Frame();
        return !ShowingRuns();
    }

    engine::Node* Ui(const std::string& path) const { return scene->node().Find(path); }
    engine::Vector2 Centre(const std::string& path) const {
        engine::Node* n = Ui(path);
        EXPECT_NE(n, nullptr) << path;
        if (!n) return {};
        engine::Vector2 c[4];
        n->GetComponent<engine::RectTransform>()->GetScreenCorners(c);
        return (c[0] + c[2]) * 0.5f;
    }
    // The screen point of a world position, seen by the showroom's camera.
    engine::Vector2 OnScreen(engine::Vector3 at) const {
        engine::Vector3 p = scene->camera->WorldToScreenPoint(at);
        return {p.x, p.y};
    }
    void Send(std::vector<engine::PointerEvent> e) { events.Process(e, 1080, 1920); }
    // Press and release go in one batch and no frame is run, so a Frame must follow before the
    // scene's update can act on the tap.
    void Tap(engine::Vector2 at) {
        Send({{pointerId, engine::PointerPhase::Down, at}, {pointerId, engine::PointerPhase::Up, at}});
        ++pointerId;
    }
    void TapUi(const std::string& path) { Tap(Centre(path)); }
    // A finger pressed at `from`, moved to `to` over `frames` frames, and held there.
    void DragAndHold(engine::Vector2 from, engine::Vector2 to, int frames) {
        Send({{pointerId, engine::PointerPhase::Down, from}});
        for (int i = 1; i <= frames; ++i) {
            // Over 4 frames from x = 100 to x = 300 the moves land on 150, 200, 250 and 300; the
            // last is exactly `to`. The id is not advanced, so Release can lift the same finger.
            float t = static_cast<float>(i) / static_cast<float>(frames);
            Send({{pointerId, engine::PointerPhase::Move, from + (to - from) * t}});
            Frame();
        }
    }
    void Release(engine::Vector2 at) {
        Send({{pointerId, engine::PointerPhase::Up, at}});
        ++pointerId;
    }

    double StoredMoney() {
        engine::KeyValueStore reread;
        reread.Open(dir.Path());
        Orvell::HyperCasual::SystemServiceSaveData kit;
        engine::FromJsonLenient(reread.GetString(Orvell::HyperCasual::SystemService::playerPrefsSaveDataKey),
                                kit, nullptr);
        SaveData game;
        engine::FromJsonLenient(kit.userData, game, nullptr);
        return game.money;
    }

    // Order matters from here down: the log capture is built first and so covers the rest, the
    // directory outlives the store opened in it, and the advertisements outlive the scenes whose
    // service points to them.
    engine::LogCapture log;
    TempDir dir;
    engine::KeyValueStore store;
    Orvell::HyperCasual::ServiceContext context;
    FakeAds ads;
    engine::ComponentRegistry registry;
    engine::Resources resources{BRAWNFIRE_CONTENT_DIR};
    engine::TemplateLoader templates{registry, &resources};
    engine::Resources* previous = nullptr;
    engine::SceneManager manager;
    engine::Scene* mainScene = manager.CreateScene("Main");
    engine::Scene* showroomScene = nullptr;
    engine::PhysicsWorld* world = nullptr;
    engine::EventSystem events{manager};
    engine::RoutineRunner routines;
    engine::RoutineHandle showing;
    Orvell::FullScreenInputHandler* inputHandler = nullptr;
    Orvell::HyperCasual::SystemService* service = nullptr;
    std::unique_ptr<LevelTable> table;
    SaveData save;
    SettingsScene012* scene = nullptr;
    int pointerId = 0;
};

}  // namespace showroom_test
