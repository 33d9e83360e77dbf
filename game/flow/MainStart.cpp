// Start-up: the order in which the controller wires services, tables, save data and the level loop.
#include "engine/loop/Application.h"
#include "engine/storage/KeyValueStore.h"
#include "game/config/AbTests.h"
#include "game/flow/LevelStart.h"
#include "game/flow/Main.h"
#include "kit/input/PointerState.h"
#include "kit/rendering/BluredScreenRenderer.h"
#include "kit/rendering/ViewProjector.h"
#include "kit/services/CpiTestKit.h"
#include "kit/services/SystemService.h"
#include "kit/threading/SimpleThreadPool.h"

using engine::Log;

Main::Main() = default;
Main::Main(const Main&) = default;
// Defined in this file, where AbTests, PointerState and SimpleThreadPool are complete types, as
// unique_ptr needs when it destroys them.
Main::~Main() = default;

void Main::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    Visit(v, "inputHandler", inputHandler);
    Visit(v, "mainUi", mainUi);
    Visit(v, "cpiTestKit", cpiTestKit);
    Visit(v, "systemService", systemService);
    Visit(v, "viewProjector", viewProjector);
    Visit(v, "controlCameraTransform", controlCameraTransform);
    Visit(v, "upperCamera", upperCamera);
    Visit(v, "lowerCamera", lowerCamera);
    Visit(v, "hitEffectTemplate", hitEffectTemplate);
    Visit(v, "groundHitEffectTemplate", groundHitEffectTemplate);
    Visit(v, "soundManager", soundManager);
    Visit(v, "particleRenderer", particleRenderer);
    Visit(v, "particleSettings", particleSettings);
    Visit(v, "bluredScreenRenderer", bluredScreenRenderer);
    Visit(v, "bulletManager", bulletManager);
    Visit(v, "deathCameraDistance", deathCameraDistance);
    Visit(v, "deathCameraHeight", deathCameraHeight);
    Visit(v, "deathCameraDuration", deathCameraDuration);
    Visit(v, "deathCameraSpeed", deathCameraSpeed);
}

// ---------------- start-up ----------------

void Main::Start() {
    Register(this);
    pointerState_ = std::make_unique<Orvell::PointerState>();

    if (bulletManager) bulletManager->ManualStart();
    if (particleRenderer) particleRenderer->ManualStart(particleSettings);
    if (viewProjector)
        viewProjector->ManualStart(controlCameraTransform.Get(), upperCamera.Get(), lowerCamera.Get());

    abTests_ = std::make_unique<AbTests>();
    if (context_) abForced_ = context_->abForced;
    abTests_->SetForcedValues(abForced_);
    Orvell::HyperCasual::SystemService* service = systemService.Get();
    if (service) {
        std::vector<const Orvell::HyperCasual::AbTestEntry*> entries = abTests_->CreateEntries();
        service->ManualStart(cpiTestKit.Get(), entries, {});
        abTests_->FetchAssigned(*service);
        service->InitNoConnectionWindow(abTests_->NoConnectionPauseTorrelanceSeconds());
        service->SetOnPrevLevelButton([this] { levelMoveRequest_ = -1; });
        service->SetOnNextLevelButton([this] { levelMoveRequest_ = +1; });
    } else {
        Log::Error("Main: no system service in the scene; A/B values keep their defaults");
    }
    if (bluredScreenRenderer && viewProjector)
        bluredScreenRenderer->ManualStart(viewProjector->projectionCamera.Get());

    LoadLevelTable();

    bool hadUserData = service && service->HasUserData();
    saveData_ = service ? service->LoadUserData<SaveData>() : SaveData{};
    bool upgraded = saveData_.CareCompatibility(!hadUserData);
    bool cannonsChanged = levelTable_->ApplyCannonsToSaveData(saveData_, defaultCannonName);

    float sightScale = abTests_->ManualFireEnabled() || levelTable_->manualFire ? 2.0f : 1.0f;
    if (mainUi)
        mainUi->ManualStart(abTests_->MainUiVersion(), abTests_->LevelCompleteVersion(), saveData_.money,
                            levelTable_->moneyEnabled, sightScale);

    bool changed = upgraded || cannonsChanged;
    if (context_ && context_->store && context_->store->HasKey(levelIndexKey))
        changed |= saveData_.AdoptEarlierLevelIndex(context_->store->GetInt(levelIndexKey, 0));
    if (context_ && !context_->startLevel.empty())
        changed |= ApplyStartLevel(context_->startLevel, *levelTable_, defaultCannonName, saveData_);

    controlSettings_ = PlayerControlSettings{};
    threadPool_ = std::make_unique<Orvell::SimpleThreadPool>(1, 128);

    if (changed && service) service->SaveUserData(saveData_);

    if (soundManager) soundManager->ManualStart();
    if (context_ && context_->app) context_->app->StartRoutine(CoGameLoop(), Watch());
}

void Main::LoadLevelTable() {
    levelTableInUse_ = abTests_->LevelTableName();
    std::unique_ptr<LevelTable> table;
    engine::Resources* resources = context_ ? context_->resources : nullptr;
    if (resources) {
        table = LevelTable::Load(abTests_->LevelTableName(), *resources);
        if (!table) {
            table = LevelTable::Load(defaultLevelTableName, *resources);
            Log::Info("LevelTable (" + abTests_->LevelTableName() + ") not found. Use default: 16");
        }
    }
    if (!table) {
        // Even the default table is missing: play on with an empty one so the services still run.
        Log::Error("Main: LevelTable 16 could not be loaded either; no levels can be played");
        table = std::make_unique<LevelTable>();
    }
    // Replaced in place: the settings scene keeps a pointer to the table.
    if (levelTable_)
        *levelTable_ = std::move(*table);
    else
        levelTable_ = std::move(table);
}

void Main::OnDestroy() {
    if (threadPool_) threadPool_->Wait();
    Unregister(this);
}
