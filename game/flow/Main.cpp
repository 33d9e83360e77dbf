/*
 * Runs the whole game: Start wires the scene's services together, loads the table and the save
 * data, and launches CoGameLoop, which plays one level after another through CoLevel. Meanwhile
 * Update and FixedUpdate step whatever level_ currently holds, so the routine and the steps meet
 * only through shared members such as level_, levelMoveRequest_ and deathCameraTime_. Kills and
 * level endings change saveData_ in memory, and CoLevel writes it out at the end of each level.
 * Work on particles may still sit in threadPool_, which is why both steps wait for it first.
 */
#include "game/flow/Main.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/Application.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/storage/KeyValueStore.h"
#include "game/config/AbTests.h"
#include "kit/input/FullScreenInputHandler.h"
#include "kit/input/PointerState.h"
#include "kit/rendering/ViewProjector.h"
#include "kit/services/CpiTestKit.h"
#include "kit/services/SystemService.h"
#include "kit/sound/SoundManager.h"
#include "kit/threading/SimpleThreadPool.h"

using engine::Log;
using engine::Quaternion;
using engine::Vector3;

Main::Main() = default;
// A copy keeps the scene settings; the running state belongs to the original.
Main::Main(const Main& o)
    : Behaviour(o),
      inputHandler(o.inputHandler),
      mainUi(o.mainUi),
      cpiTestKit(o.cpiTestKit),
      systemService(o.systemService),
      viewProjector(o.viewProjector),
      controlCameraTransform(o.controlCameraTransform),
      upperCamera(o.upperCamera),
      lowerCamera(o.lowerCamera),
      hitEffectTemplate(o.hitEffectTemplate),
      groundHitEffectTemplate(o.groundHitEffectTemplate),
      soundManager(o.soundManager),
      particleRenderer(o.particleRenderer),
      particleSettings(o.particleSettings),
      bluredScreenRenderer(o.bluredScreenRenderer),
      bulletManager(o.bulletManager),
      deathCameraDistance(o.deathCameraDistance),
      deathCameraHeight(o.deathCameraHeight),
      deathCameraDuration(o.deathCameraDuration),
      deathCameraSpeed(o.deathCameraSpeed),
      context_(o.context_) {}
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
    instance_ = this;
    pointerState_ = std::make_unique<Orvell::PointerState>();

    if (bulletManager) bulletManager->ManualStart();
    if (particleRenderer) particleRenderer->ManualStart(particleSettings);
    if (viewProjector)
        viewProjector->ManualStart(controlCameraTransform.Get(), upperCamera.Get(), lowerCamera.Get());

    abTests_ = std::make_unique<AbTests>();
    Orvell::HyperCasual::SystemService* service = systemService.Get();
    if (service) {
        // The entries go to the service before FetchAssigned reads its answers back. Everything
        // below that asks abTests_ for a value depends on this order.
        std::vector<const Orvell::HyperCasual::AbTestEntry*> entries = abTests_->CreateEntries();
        service->ManualStart(cpiTestKit.Get(), entries, {});
        abTests_->FetchAssigned(*service);
        service->InitNoConnectionWindow(abTests_->NoConnectionPauseTorrelanceSeconds());
        // The buttons only leave a request; CoLevel picks it up at its next check, so a level is
        // not torn down in the middle of an event.
        service->SetOnPrevLevelButton([this] { levelMoveRequest_ = -1; });
        service->SetOnNextLevelButton([this] { levelMoveRequest_ = +1; });
    } else {
        Log::Error("Main: no system service in the scene; A/B values keep their defaults");
    }
    if (bluredScreenRenderer && viewProjector)
        bluredScreenRenderer->ManualStart(viewProjector->projectionCamera.Get());

    engine::Resources* resources = context_ ? context_->resources : nullptr;
    if (resources) {
        // The assigned test value names the table; an unknown name falls back to the default one.
        levelTable_ = LevelTable::Load(abTests_->LevelTableName(), *resources);
        if (!levelTable_) {
            levelTable_ = LevelTable::Load(defaultLevelTableName, *resources);
            Log::Info("LevelTable (" + abTests_->LevelTableName() + ") not found. Use default: 16");
        }
    }
    if (!levelTable_) {
        // Even the default table is missing: play on with an empty one so the services still run.
        Log::Error("Main: LevelTable 16 could not be loaded either; no levels can be played");
        levelTable_ = std::make_unique<LevelTable>();
    }

    // Asked before loading, so that CareCompatibility can tell a new player from an old save.
    bool hadUserData = service && service->HasUserData();
    saveData_ = service ? service->LoadUserData<SaveData>() : SaveData{};
    // Kept in two variables so that both adjustments run; joining the calls with || would skip the
    // second one.
    bool upgraded = saveData_.CareCompatibility(!hadUserData);
    bool cannonsChanged = levelTable_->ApplyCannonsToSaveData(saveData_, defaultCannonName);

    // The sight is drawn twice as large when firing is manual, whether the test value or the table
    // asks for it.
    float sightScale = abTests_->ManualFireEnabled() || levelTable_->manualFire ? 2.0f : 1.0f;
    if (mainUi)
        mainUi->ManualStart(abTests_->MainUiVersion(), abTests_->LevelCompleteVersion(), saveData_.money,
                            levelTable_->moneyEnabled, sightScale);

    bool changed = upgraded || cannonsChanged;
    // Progress kept under a separate key counts only when it is ahead: a stored 12 against a saved
    // 5 moves both indices to 12, while a stored 3 is ignored.
    int32_t older = context_ && context_->store ? context_->store->GetInt(levelIndexKey, 0) : 0;
    if (older > saveData_.levelIndex) {
        saveData_.levelIndex = older;
        saveData_.temporaryLevelIndex = older;
        changed = true;
    }

    controlSettings_ = PlayerControlSettings{};
    threadPool_ = std::make_unique<Orvell::SimpleThreadPool>(1, 128);

    // One write covers the compatibility, cannon and progress changes made above.
    if (changed && service) service->SaveUserData(saveData_);

    if (soundManager) soundManager->ManualStart();
    // Comes last, because the routine uses the table, the save data and the services prepared
    // above. Without an app no level is loaded.
    if (context_ && context_->app) context_->app->StartRoutine(CoGameLoop(), Watch());
}

void Main::OnDestroy() {
    // A queued job has to finish before the objects around it are torn down.
    if (threadPool_) threadPool_->Wait();
    // Another instance may have taken over the pointer since; only the current one clears it.
    if (instance_ == this) instance_ = nullptr;
}

// ---------------- per frame ----------------

void Main::Update() {
    float dt = engine::Time::deltaTime();
    // Last frame's particle job must be done before anything here touches the particles again.
    if (threadPool_) threadPool_->Wait();
    Level* level = level_.Get();
    if (settingsScene_) {
        // The settings scene is not built yet; a loaded one would be stepped here instead of the level.
    } else if (level && level->GetNode()->ActiveInHierarchy()) {
        if (particleRenderer) {
            particleRenderer->Show();
            particleRenderer->ManualUpdate(dt, threadPool_.get());
        }
        // Bullets move before the level, so the death and clear checks in the level's update come
        // after this frame's bullet work.
        if (bulletManager) bulletManager->ManualUpdate(dt);
        level->ManualUpdate(dt);
        Player* player = level->GetPlayer();
        // The energy gauge has a meaning only when the player decides when to fire; otherwise it
        // is shown full.
        bool manual = abTests_->FireOnUp() || abTests_->ManualFireEnabled() || levelTable_->manualFire;
        float energy = manual && player ? player->GetCannonEnergyRatio() : 1.0f;
        if (mainUi) mainUi->ManualUpdate(dt, energy, player && player->HasTarget());
        // Projected last, after the level has moved for this frame.
        if (viewProjector) viewProjector->ManualUpdate();
    }
    // Unscaled time, and outside the level branch, so sounds go on while the game is slowed or no
    // level is active.
    if (soundManager) soundManager->ManualUpdate(engine::Time::unscaledDeltaTime());
    Orvell::HyperCasual::SystemService* service = systemService.Get();
    // A rewarded view is requested only once the interstitial is ready, and only if its payment
    // would buy something.
    if (service && service->InterstitialReady() && levelTable_->NeedsRewarded(saveData_))
        service->LoadRewarded();
}

// ---------------- per fixed step ----------------

void Main::FixedUpdate() {
    float dt = engine::Time::fixedDeltaTime();
    // Particle emission from fixed-step code must not meet the job queued last frame.
    if (threadPool_) threadPool_->Wait();
    if (settingsScene_) return;  // that scene steps its own world; the main world stays put
    Level* level = level_.Get();
    if (!level || !level->GetNode()->ActiveInHierarchy()) return;

    // Positions are refreshed first, so the level reads this step's pointer and not the last one.
    if (inputHandler) pointerState_->UpdatePositions(*inputHandler);
    if (bulletManager) bulletManager->ManualFixedUpdate(dt);

    // Sensitivity is given in hundredths: 50 becomes 0.5, or -0.5 when dragging is reversed. The
    // settings are rebuilt every step, so a changed test value takes effect at once.
    controlSettings_.dragFactor =
        abTests_->DragSensitivity() * 0.01f * (abTests_->DragReversed() ? -1.0f : 1.0f);
    controlSettings_.tapRotationSpeed = abTests_->TapRotation();
    controlSettings_.fireOnUp =
        abTests_->FireOnUp() || abTests_->ManualFireEnabled() || levelTable_->manualFire;
    controlSettings_.forceLockOnPointEnabled = abTests_->LockOnPointEnabled() || levelTable_->lockOnPoint;

    // The projector reports half the angle, so it is doubled for the level. Without one, 0.5
    // stands in, for a full view of 1 radian.
    float halfFov = viewProjector ? viewProjector->CalcMaxOutputHalfFieldOfViewYRadian() : 0.5f;
    level->ManualFixedUpdate(dt, pointerState_.get(), 2 * halfFov, &controlSettings_, bulletManager.Get(),
                             particleRenderer.Get());

    // The camera follows after the level has moved the player, and the projector after the camera;
    // in another order the view would trail one step behind.
    if (level->GetPlayer()) UpdateControlCamera(dt);
    if (viewProjector) viewProjector->ManualFixedUpdate();

    // Physics runs last, on the poses and velocities set during this step.
    if (auto* world = node().GetScene()->GetSystem<engine::PhysicsWorld>()) world->Step(dt);
}

void Main::UpdateControlCamera(float dt) {
    engine::Node* camera = controlCameraTransform.Get();
    Player* player = level_->GetPlayer();
    if (!camera || !player) return;
    // deathCameraTime_ counts down from deathCameraDuration. With a duration of 3, the camera
    // stays on the player until 2.75 is left, circles out while time remains, and returns to the
    // player at 0 or below.
    if (deathCameraTime_ > 0 && deathCameraTime_ < deathCameraDuration - 0.25f) {
        Vector3 hips = player->HipsCenter();
        // Behind the hips along the heading stored at the moment of failure, then raised, so a
        // tumbling body can't swing the camera around.
        Vector3 goal = hips - deathCameraForward_ * deathCameraDistance + Vector3::Up() * deathCameraHeight;
        // The share of the remaining way covered in this step: 0.02 s at speed 2 gives 4 percent.
        // The clamp prevents overshooting on a long step.
        float t = std::clamp(dt * deathCameraSpeed, 0.0f, 1.0f);
        Vector3 position = camera->Position() + (goal - camera->Position()) * t;
        // The aim is taken from the goal to the hips, not from the current position, so the turn
        // settles together with the move.
        Quaternion rotation =
            Quaternion::Slerp(camera->Rotation(), Quaternion::LookRotation(hips - goal, Vector3::Up()), t);
        camera->SetPositionAndRotation(position, rotation);
    } else {
        camera->SetPositionAndRotation(player->node().Position(), player->node().Rotation());
    }
}

// ---------------- pointer events ----------------

void Main::OnPointerDown(engine::PointerEventData& eventData) {
    // Events can arrive before Start has created the pointer state.
    if (!pointerState_ || !inputHandler) return;
    pointerState_->OnDown(eventData.pointerId, inputHandler->ScreenPosition(),
                          inputHandler->NormalizedScreenPosition());
}

void Main::OnPointerUp(engine::PointerEventData& eventData) {
    if (pointerState_) pointerState_->OnUp(eventData.pointerId);
}

// ---------------- money and effects ----------------

void Main::OnEnemyDie(Enemy& enemy) {
    // Paid at the level being played, which can be an earlier one than the furthest reached.
    ModifyMoney(levelTable_->CalcEnemyKillValue(saveData_.temporaryLevelIndex, enemy.Money()));
}

void Main::PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch, float delay) {
    if (soundManager) soundManager->PlaySe(name, volume, loop, stopSame, pitch, delay);
}

// The one path for money, so the displayed amount and the saved one change together.
void Main::ModifyMoney(double amount) {
    if (mainUi) mainUi->ModifyMoney(amount);
    saveData_.ModifyMoney(amount);
}

// Skips ahead and pays double the clear value of every level passed: 3 from level 5 pays twice the
// sum for levels 5, 6 and 7. The move itself waits for CoLevel. A count of 0 or less pays nothing.
void Main::ForceClearLevels(int levels) {
    levelMoveRequest_ = levels;
    double sum = 0;
    for (int i = 0; i < levels; ++i)
        sum += levelTable_->CalcLevelClearValue(saveData_.temporaryLevelIndex + i);
    ModifyMoney(2 * sum);
}

// ---------------- level loop ----------------

engine::Routine Main::CoGameLoop() {
    Log::Info("LightingName: " + abTests_->LightingName());
    // Loaded before the first level, because LoadLevel hands lightingScene_ to each level as it
    // starts. The name "0" stands for no lighting scene.
    if (abTests_->LightingName() != "0") {
        // Shared with the loading routine, so the result stays alive across the wait whichever
        // side finishes first.
        auto result = std::make_shared<LightingScene::LoadResult>();
        co_await LightingScene::CoLoad(abTests_->LightingName(), result);
        if (result->value) lightingScene_ = result->value;
    }
    for (;;) {
        if (levelTable_->Count() == 0) {
            Log::Error("Main: the level table lists no levels; the level loop stops");
            co_return;
        }
        co_await CoLevel();
        // CoLevel returns without waiting when nothing loads, so going round again would spin
        // without giving up the frame.
        if (!level_) {
            Log::Error("Main: no level of the table could be loaded; the level loop stops");
            co_return;
        }
    }
}

// Returns the first level from the current index on that loads, or null when a full pass finds
// none. It moves the save data's index, not just a local one.
Level* Main::InstantiateLevelOrSkip() {
    // A missing level is skipped (and the skip saved); the table decides how many there are to try.
    int attempts = std::max(1, levelTable_->Count());
    for (int i = 0; i < attempts; ++i) {
        Level* level =
            levelTable_->InstantiateLevel(saveData_.temporaryLevelIndex, &node(), *context_->resources);
        if (level) {
            Log::Info("Load Level: " + std::to_string(saveData_.temporaryLevelIndex) + " " +
                      level->node().name);
            return level;
        }
        Log::Exception("LevelLoadFailure: " + std::to_string(saveData_.temporaryLevelIndex));
        saveData_.IncrementLevelIndex();
        if (systemService) systemService->SaveUserData(saveData_);
    }
    return nullptr;
}

// Replaces the running level and starts the new one, leaving level_ null on failure. The order
// matters: the old level goes first, then the new one is found, and its settings are gathered
// before its ManualStart.
void Main::LoadLevel() {
    if (particleRenderer) particleRenderer->Clear();
    if (Level* old = level_.Get()) {
        // Switched off as well as destroyed, and level_ is dropped, so neither step function runs
        // the old level again.
        old->node().SetActive(false);
        engine::Destroy(old->GetNode());
        level_ = nullptr;
    }

    // A level already placed under this node takes precedence over the table.
    Level* level = node().GetComponentInChildren<Level>();
    if (level) {
        Log::Warning("シーンに置いてあるレベルを使います。Resourcesからロードしません。");
    } else if (context_ && context_->resources) {
        level = InstantiateLevelOrSkip();
    }
    level_ = level;
    if (!level) return;

    if (systemService) {
        // The else branch is needed so that an override from the previous level doesn't carry
        // over.
        if (level->ShadowDistanceOverride() > 0)
            systemService->SetShadowDistanceOverride(level->ShadowDistanceOverride());
        else
            systemService->ClearShadowDistanceOverride();
    }

    std::vector<std::string> names;
    std::vector<const SaveData::CannonLevels*> levels;
    for (int i = 0; i < saveData_.GetCannonEquipCount(); ++i) {
        std::string name = saveData_.GetUsingCannonName(i);
        names.push_back(name);
        // An empty slot still adds an entry to both lists, so positions keep matching the equip
        // slots.
        levels.push_back(name.empty() ? nullptr : saveData_.GetCannonLevels(name));
    }

    float multiplier = levelTable_->CalcEnemyMultiplier(saveData_.temporaryLevelIndex);
    Log::Info("LevelEnemyMultiplier: " + engine::Format::Str(multiplier) +
              " lv=" + std::to_string(saveData_.temporaryLevelIndex) +
              " rewardedV= " + engine::Format::Str(levelTable_->CalcRewardedValue(saveData_.levelIndex)));
    // Halved after logging, so the log shows the table's own value. Only the test value does this,
    // not the table's manualFire.
    if (abTests_->ManualFireEnabled()) multiplier *= 0.5f;

    float halfFov = viewProjector ? viewProjector->CalcMaxOutputHalfFieldOfViewYRadian() : 0.5f;
    float sight = mainUi ? mainUi->GetTargetSigntRadiusNormalizedByHeight() : 0.0f;
    // The sight's radius as a share of the screen height, times the full vertical view in degrees:
    // 0.1 with a half angle of 0.5 gives about 5.7.
    float lockOnRadiusAngle = sight * (2 * halfFov * 57.29578f);

    level->ManualStart(this, hitEffectTemplate.Shared(), groundHitEffectTemplate.Shared(), names, levels,
                       multiplier, lockOnRadiusAngle, lightingScene_);

    if (cpiTestKit) cpiTestKit->OnLevelStart();
    if (systemService) systemService->OnLevelStart(true);
    if (mainUi)
        mainUi->OnLevelStart(abTests_->LevelIndexViewEnabled(), saveData_, settingsBudgeSuspended_,
                             abTests_->LevelMoveVersion() > 18);

    // Puts the camera on the new player at once, so it doesn't stay at the last level's spot until
    // the next fixed step.
    if (engine::Node* camera = controlCameraTransform.Get())
        if (Player* player = level->GetPlayer())
            camera->SetPositionAndRotation(player->node().Position(), player->node().Rotation());
}

// Plays one level from loading to saving: waits for an end or a move request, runs the clear or
// failure ending, then handles the interstitial, unlocks, the next index and the save.
engine::Routine Main::CoLevel() {
    LoadLevel();
    Level* level = level_.Get();
    if (!level) co_return;
    if (mainUi && mainUi->BlackScreenVisible()) {
        // The black screen stays one more frame, so the new level is in place before it is
        // uncovered.
        co_await engine::NextFrame();
        mainUi->HideBlackScreen();
    }

    for (;;) {
        if (mainUi && mainUi->SettingsButtonTapped()) {
            mainUi->ResetSettingsButton();
            co_await CoSettings();
        }
        // Tested after the settings wait, during which the level may have gone away or ended.
        if (!level_ || level_->End() || levelMoveRequest_) break;
        co_await engine::NextFrame();
    }
    // Fetched again, because the earlier pointer may be stale after the waits.
    level = level_.Get();
    if (!level) co_return;
    if (mainUi) mainUi->OnLevelEnd();

    Orvell::HyperCasual::SystemService* service = systemService.Get();
    if (levelMoveRequest_) {
        // A requested move skips the ending.
    } else if (level->Cleared()) {
        ++clearedCount_;
        int version = abTests_->LevelCompleteVersion();
        if (version >= 16) {
            PlaySe("シーン切り替え2", -6, false, false, 1, 0);
        } else if (version == 15) {
            PlaySe("ニュースタイトル表示2", -12, false, false, 1, 0);
            // ゴ is stored as コ plus the combining voiced mark, as the clip's file name is.
            PlaySe("金属ロコ\u3099表示1", -6, false, false, 1, 0);
        }
        double clearMoney = 0;
        // Only the furthest level pays for a clear; replaying an old one reports 0 to the screen.
        if (saveData_.AtLatestLevel()) {
            // True on the table's last level: index 9 of 10 gives 9 + 1 == 10.
            if (cpiTestKit) cpiTestKit->OnLevelEnd(saveData_.levelIndex + 1 == levelTable_->Count());
            if (service) service->OnLevelEnd(true);
            clearMoney = levelTable_->CalcLevelClearValue(saveData_.temporaryLevelIndex);
            ModifyMoney(clearMoney);
        } else if (service) {
            service->OnPastLevelEnd(true);
        }
        if (mainUi) mainUi->OnLevelComplete(clearMoney);
        // A forced clear gets a short pause, a real one time for its ending to be seen.
        co_await engine::Seconds(level->ForceCleared() ? 0.2f : 2.0f);
    } else {
        ++failedCount_;
        // Each failure loosens the upgrade limits: both minimums drop by 10 percent and the ratio
        // rises by 10 percent up to 1, so 0.95 becomes 1 and not 1.045.
        saveData_.SetUpgradeLimit(saveData_.upgradePriceMinRewarded * 0.9,
                                  saveData_.upgradePriceMinMoney * 0.9,
                                  std::min(saveData_.upgradePriceMoneyRatio * 1.1, 1.0));
        if (service) {
            if (saveData_.AtLatestLevel())
                service->OnLevelFail(true);
            else
                service->OnPastLevelFail(true);
        }
        Vector3 forward = controlCameraTransform ? controlCameraTransform->Forward() : Vector3::Forward();
        // Flattened so that looking up or down doesn't tilt the death camera's path; its height
        // comes from deathCameraHeight alone.
        forward.y = 0;
        deathCameraForward_ = forward.Normalized();
        // Setting the time starts the death camera in UpdateControlCamera; this loop only counts
        // it down and holds the ending until it has run out.
        deathCameraTime_ = deathCameraDuration;
        while (deathCameraTime_ >= 0) {
            deathCameraTime_ -= engine::Time::deltaTime();
            co_await engine::NextFrame();
        }
    }

    if (service) {
        co_await service->CoTryShowInterstitial(static_cast<float>(abTests_->InterstitialInterval()));
        // Paid only when an interstitial was really shown, and at the furthest level, not the one
        // just played.
        if (service->LastInterstitialShown())
            ModifyMoney(levelTable_->CalcInterstitialValue(saveData_.levelIndex));
    }

    // Follows all the payments above, so money earned in this level can already unveil something,
    // and precedes the save that records it.
    co_await CoCheckItemUnlockState();

    if (levelMoveRequest_) {
        // Relative to the level just played: -1 during level 7 leads to 6. The request is cleared
        // so that the next level isn't skipped too.
        saveData_.OverrideLevelIndex(saveData_.temporaryLevelIndex + *levelMoveRequest_);
        levelMoveRequest_.reset();
    } else if (level_ && level_->Cleared()) {
        // After a failure neither branch runs, so the index stays and the same level is loaded
        // again.
        saveData_.IncrementLevelIndex();
    }

    // Saved after the index has moved, so a restart continues with the next level.
    if (service) service->SaveUserData(saveData_);
    // Bullets live under the level's node, which the next LoadLevel destroys, so they are ended
    // first.
    if (bulletManager) bulletManager->KillAll();

    // Counts every ending, including skipped levels; a limit of 3 asks the app to quit after the
    // third.
    ++levelEndCount_;
    if (context_ && context_->levelEndLimit > 0 && levelEndCount_ >= context_->levelEndLimit && context_->app)
        context_->app->RequestQuit();
}

// ---------------- unlock and upgrade flow ----------------
// The settings scene (the showroom that makes the offers) is not built yet: loading it finds
// nothing, so taps on the settings button are dropped and offers are only recorded.

engine::Routine Main::CoLoadSettings() {
    if (settingsScene_) co_return;
    if (systemService && levelTable_->NeedsRewarded(saveData_)) systemService->LoadRewarded();
    co_return;
}

engine::Routine Main::CoSettings() {
    co_await CoLoadSettings();
    if (!settingsScene_) co_return;
}

engine::Routine Main::CoCheckItemUnlockState() {
    // The recorded unveiling makes this happen once, and not at all when the double cannon is
    // already owned.
    if (!saveData_.doubleCannonUnlocked && !saveData_.doubleCannonUnveiled &&
        levelTable_->DoubleCannonUnveiled(saveData_.levelIndex, saveData_.money)) {
        saveData_.UnveilDoubleCannon();
        co_await CoLoadSettings();
    }
    // The result isn't needed here, because CoLevel saves shortly afterwards in any case.
    levelTable_->ApplyCannonsToSaveData(saveData_, defaultCannonName);
    co_return;
}
