#include "app/MainScene.h"

#include <climits>

#include "app/ContentWatch.h"
#include "app/LevelAttempts.h"
#include "app/PointerTape.h"
#include "app/RecordCopy.h"
#include "app/ShowroomPreview.h"
#include "app/bot/AutoplayBot.h"
#include "app/bot/ShowroomBot.h"
#include "app/inspector/Inspector.h"
#include "engine/core/Log.h"
#include "engine/physics/PoseHash.h"
#include "engine/platform/MainLoop.h"
#include "game/combat/BulletManager.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"

namespace {
inspector::InspectorSettings InspectorSettingsFor(const AppOptions& options, const AppPaths& paths) {
    inspector::InspectorSettings s;
    s.open = options.inspector;
    s.overridesFile =
        options.overrides ? std::filesystem::path(*options.overrides) : paths.dataDir / "overrides.json";
    return s;
}
}  // namespace

MainScene::MainScene(engine::Application& app, engine::Resources& resources, const AppOptions& options,
                     const AppPaths& paths)
    : app_(app) {
    GameHostSettings settings;
    settings.dataDir = paths.dataDir;
    settings.headless = options.headless;
    // Headless runs draw offscreen only when a picture is wanted (a page shows every frame).
    settings.graphics = !options.headless || options.screenshot.has_value() || engine::FramesAlwaysShown();
    settings.levelEndLimit = options.levels.value_or(0);
    settings.abForced = options.abForced;
    if (options.scene) settings.mainScene = "Scenes/" + *options.scene;
    settings.device = options.device;
    settings.offline = options.offline;
    settings.offlineAt = options.offlineAt ? static_cast<double>(*options.offlineAt) : -1.0;
    settings.onlineAt = options.onlineAt ? static_cast<double>(*options.onlineAt) : -1.0;
    settings.adFault = options.adFault;
    if (options.adFillPercent) settings.adFillRate = static_cast<float>(*options.adFillPercent) / 100.0f;
    if (options.adLatencyMs) settings.adLoadLatency = static_cast<float>(*options.adLatencyMs) / 1000.0f;
    const AdViewer viewer = options.adViewer.value_or(options.headless ? AdViewer::Watch : AdViewer::None);
    settings.simulatedViewer = viewer != AdViewer::None;
    settings.viewerSkipsRewarded = viewer == AdViewer::Skip;
    settings.consentRequired = options.consentRequired;
    if (options.level) {
        settings.startLevel = *options.level;
        settings.storeDir = MakeRecordCopy(paths.dataDir);
    }
    if (options.watch) {
        watch_ = std::make_unique<ContentWatch>(resources, paths.contentDir);
        settings.beforeLevelLoad = [watch = watch_.get()] { watch->BeforeLevelLoad(); };
    }
    if (options.overrides) settings.overridesFile = *options.overrides;
    host_ = std::make_unique<GameHost>(app, resources, settings);
    // Headless runs count the cloud stand-in's dependency check in game time: the same run then sends
    // its analytics on the same frame, however busy the machine.
    // So do recorded and replayed runs, so that a window's recording replays headless the same.
    host_->CloudSdk().UseGameClock(options.headless || options.record || options.replay);
    app_.AddSystem(host_.get(), 0);
    if (watch_) {
        watch_->SetHost(host_.get());
        app_.AddSystem(watch_.get(), 2);
    }
    if (options.autoplay || options.level) {
        attempts_ = std::make_unique<LevelAttempts>(*host_);
        app_.AddSystem(attempts_.get(), 3);
    }
    if (options.autoplay) {
        bot_ = std::make_unique<bot::AutoplayBot>(*host_);
        host_->SetPointerFeeder(bot_.get());
    } else if (options.headless && viewer != AdViewer::None && !options.showroom) {
        closer_ = std::make_unique<bot::ShowroomCloser>();
        host_->SetPointerFeeder(closer_.get());
    }
    if (options.showroom)
        if (std::optional<SettingsScene012::Mode> mode = ShowroomPreview::ParseMode(*options.showroom)) {
            showroom_ = std::make_unique<ShowroomPreview>(app, *host_, *mode);
            app_.AddSystem(showroom_.get(), 1);
        }
    // In a window the inspector waits for its key; headless it exists only when asked for.
    if (host_->Ok() && (options.inspector || HasWindow()))
        inspector_ =
            std::make_unique<inspector::Inspector>(app, *host_, InspectorSettingsFor(options, paths));
    if (!options.headless && !HasWindow() && !options.screenshot) {
        // A windowed run that fell back offscreen: software drawing nobody sees would only burn cores.
        engine::Log::Warning("brawnfire: no window to show; the game plays on without drawing");
        host_->SetDrawEnabled(false);
    }
}

MainScene::~MainScene() {
    inspector_.reset();
    if (attempts_) app_.RemoveSystem(attempts_.get());
    attempts_.reset();
    if (watch_) app_.RemoveSystem(watch_.get());
    if (showroom_) app_.RemoveSystem(showroom_.get());
    showroom_.reset();
    host_->SetPointerFeeder(nullptr);
    app_.RemoveSystem(host_.get());
}

bool MainScene::Ok() const {
    return host_->Ok();
}

bool MainScene::QuitRequested() const {
    return host_->QuitRequested();
}

bool MainScene::HasWindow() const {
    const engine::Display* display = host_->GetDisplay();
    return display && display->Kind() == engine::DisplayKind::Window;
}

void MainScene::FillSummary(RunSummary& summary) const {
    // Without a Main or a BulletManager the matching fields keep the values the caller passed in.
    if (const Main* main = host_->GetMain()) {
        summary.cleared = main->ClearedCount();
        summary.failed = main->FailedCount();
        summary.level = main->GetSaveData().levelIndex;
        summary.money = main->GetSaveData().money;
    }
    if (const BulletManager* bullets = host_->GetBulletManager()) {
        summary.shots = bullets->ShotCount();
        summary.hits = bullets->HitCount();
    }
}

uint64_t MainScene::BodiesHash() const {
    const engine::Scene* scene = host_->MainScene();
    return scene ? engine::HashBodyPoses(*scene) : 0;
}

void MainScene::UsePointerTape(PointerTape* tape) {
    // The bot plays through the tape (and is recorded), unless the tape replays in its place.
    IPointerFeeder* inner = bot_ ? static_cast<IPointerFeeder*>(bot_.get()) : closer_.get();
    if (tape) tape->SetInner(inner);
    // Without a tape the bot or closer is attached directly again; with neither of them this
    // passes null.
    host_->SetPointerFeeder(tape ? static_cast<IPointerFeeder*>(tape) : inner);
}

int MainScene::FailedSaves() const {
    return host_->Store().FailedSaves();
}

std::string MainScene::LastSaveError() const {
    return host_->Store().LastSaveError();
}

bool MainScene::SaveScreenshot(const std::string& path, std::string& why) const {
    if (!host_->GetRenderer()) {
        why = "nothing was drawn";
        return false;
    }
    return host_->GetRenderer()->SaveScreenshot(path, &why);
}
