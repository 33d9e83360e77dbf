// The endless level loop: load, play, end, report, offer, move on.
#include "engine/core/Format.h"
#include "engine/loop/Application.h"
#include "game/config/AbTests.h"
#include "game/flow/Main.h"
#include "game/flow/UpgradeOffer.h"
#include "kit/rendering/ViewProjector.h"
#include "kit/services/CpiTestKit.h"
#include "kit/services/SystemService.h"

using engine::Log;
using engine::Vector3;

engine::Routine Main::CoFollowLooks() {
    if (abTests_->LevelTableName() != levelTableInUse_) {
        LoadLevelTable();
        levelTable_->ApplyCannonsToSaveData(saveData_, defaultCannonName);
        Log::Info("Main: level table " + levelTableInUse_ + " from the next level on");
    }
    const std::string name = abTests_->LightingName();
    if (name == lightingInUse_) co_return;
    const bool first = lightingInUse_.empty();
    lightingInUse_ = name;
    Log::Info("LightingName: " + name);
    engine::SceneLoader* loader = engine::SceneLoader::Current();
    if (first && loader) activeWithoutLook_ = loader->Scenes().GetActiveScene();
    // A look switched while running: the old one's scene stays loaded (the settings scene may hold
    // it) but goes dark, and a look loaded before is woken again instead of loaded twice.
    if (!first && loader) {
        if (lightingScene_)
            if (engine::Scene* old = lightingScene_->node().GetScene())
                for (size_t i = 0; i < old->RootCount(); ++i) old->Root(i)->SetActive(false);
        lightingScene_ = nullptr;
        context_->resources->SetOverlay<engine::Material>("");
        loader->Scenes().SetActiveScene(activeWithoutLook_);
        if (engine::Scene* loaded = loader->Scenes().FindScene("Lighting" + name)) {
            for (size_t i = 0; i < loaded->RootCount(); ++i) loaded->Root(i)->SetActive(true);
            loader->Scenes().SetActiveScene(loaded);
            lightingScene_ = engine::FindOnRoots<LightingScene>(*loaded);
            if (lightingScene_)
                context_->resources->SetOverlay<engine::Material>(lightingScene_->VariantFolder());
            co_return;
        }
    }
    if (name != "0") {
        auto result = std::make_shared<LightingScene::LoadResult<LightingScene>>();
        co_await LightingScene::CoLoad<LightingScene>(name, result);
        if (result->value) lightingScene_ = result->value;
    }
}

engine::Routine Main::CoGameLoop() {
    for (;;) {
        co_await CoFollowLooks();
        if (levelTable_->Count() == 0) {
            Log::Error("Main: the level table lists no levels; the level loop stops");
            co_return;
        }
        co_await CoLevel();
        if (!level_) {
            Log::Error("Main: no level of the table could be loaded; the level loop stops");
            co_return;
        }
    }
}

Level* Main::InstantiateLevelOrSkip() {
    // A missing level is skipped (and the skip saved); the table decides how many there are to try.
    int attempts = std::max(1, levelTable_->Count());
    for (int i = 0; i < attempts; ++i) {
        Level* level =
            Level::Instantiate(*levelTable_, saveData_.temporaryLevelIndex, &node(), *context_->resources);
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

void Main::LoadLevel() {
    if (particleRenderer) particleRenderer->Clear();
    if (Level* old = level_.Get()) {
        old->node().SetActive(false);
        engine::Destroy(old->GetNode());
        level_ = nullptr;
    }

    if (context_ && context_->beforeLevelLoad) context_->beforeLevelLoad();
    Level* level = node().GetComponentInChildren<Level>();
    if (level) {
        Log::Warning("シーンに置いてあるレベルを使います。Resourcesからロードしません。");
    } else if (context_ && context_->resources) {
        level = InstantiateLevelOrSkip();
    }
    level_ = level;
    if (!level) return;

    if (systemService) {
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
        levels.push_back(name.empty() ? nullptr : saveData_.GetCannonLevels(name));
    }

    float multiplier = levelTable_->CalcEnemyMultiplier(saveData_.temporaryLevelIndex);
    Log::Info("LevelEnemyMultiplier: " + engine::Format::Str(multiplier) +
              " lv=" + std::to_string(saveData_.temporaryLevelIndex) +
              " rewardedV= " + engine::Format::Str(levelTable_->CalcRewardedValue(saveData_.levelIndex)));
    if (abTests_->ManualFireEnabled()) multiplier *= 0.5f;

    float halfFov = viewProjector ? viewProjector->CalcMaxOutputHalfFieldOfViewYRadian() : 0.5f;
    float sight = mainUi ? mainUi->GetTargetSigntRadiusNormalizedByHeight() : 0.0f;
    float lockOnRadiusAngle = sight * (2 * halfFov * 57.29578f);

    level->ManualStart(this, hitEffectTemplate.Shared(), groundHitEffectTemplate.Shared(), names, levels,
                       multiplier, lockOnRadiusAngle);

    if (cpiTestKit) cpiTestKit->OnLevelStart();
    if (systemService) systemService->OnLevelStart(true);
    if (mainUi)
        mainUi->OnLevelStart(abTests_->LevelIndexViewEnabled(), saveData_, settingsBudgeSuspended_,
                             abTests_->LevelMoveEnabled());

    if (engine::Node* camera = controlCameraTransform.Get())
        if (Player* player = level->GetPlayer())
            camera->SetPositionAndRotation(player->node().Position(),
                                           Player::UprightView(player->node().Rotation(), kMaxViewPitch));
}

void Main::SaveUserData() {
    if (!systemService) return;
    if (!clearedLevelPending_) {
        systemService->SaveUserData(saveData_);
        return;
    }
    SaveData counted = saveData_;
    counted.IncrementLevelIndex();
    systemService->SaveUserData(counted);
}

engine::Routine Main::CoLevel() {
    LoadLevel();
    Level* level = level_.Get();
    if (!level) co_return;
    if (mainUi && mainUi->BlackScreenVisible()) {
        co_await engine::NextFrame();
        mainUi->HideBlackScreen();
    }

    for (;;) {
        if (mainUi && mainUi->SettingsButtonTapped()) {
            mainUi->ResetSettingsButton();
            co_await CoSettings();
        }
        if (!level_ || level_->End() || levelMoveRequest_) break;
        co_await engine::NextFrame();
    }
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
        if (saveData_.AtLatestLevel()) {
            if (cpiTestKit) cpiTestKit->OnLevelEnd(saveData_.levelIndex + 1 == levelTable_->Count());
            if (service) service->OnLevelEnd(true);
            clearMoney = levelTable_->CalcLevelClearValue(saveData_.temporaryLevelIndex);
            ModifyMoney(clearMoney);
        } else if (service) {
            service->OnPastLevelEnd(true);
        }
        if (mainUi) mainUi->OnLevelComplete(clearMoney);
        // The clear and its money are kept from here on, whatever happens during the offers.
        clearedLevelPending_ = true;
        SaveUserData();
        co_await engine::Seconds(level->ForceCleared() ? 0.2f : 2.0f);
    } else {
        ++failedCount_;
        UpgradeLimits relaxed = CalcUpgradeLimitsAfterFailure(UpgradeLimits::Of(saveData_));
        saveData_.SetUpgradeLimit(relaxed.priceMinRewarded, relaxed.priceMinMoney, relaxed.moneyRatio);
        SaveUserData();
        if (service) {
            if (saveData_.AtLatestLevel())
                service->OnLevelFail(true);
            else
                service->OnPastLevelFail(true);
        }
        Vector3 forward = controlCameraTransform ? controlCameraTransform->Forward() : Vector3::Forward();
        forward.y = 0;
        deathCameraForward_ = forward.Normalized();
        deathCameraTime_ = deathCameraDuration;
        while (deathCameraTime_ >= 0) {
            deathCameraTime_ -= engine::Time::deltaTime();
            co_await engine::NextFrame();
        }
    }

    if (service) {
        co_await service->CoTryShowInterstitial(static_cast<float>(abTests_->InterstitialInterval()));
        if (service->LastInterstitialShown())
            ModifyMoney(levelTable_->CalcInterstitialValue(saveData_.levelIndex));
    }

    co_await CoCheckItemUnlockState();

    clearedLevelPending_ = false;
    if (levelMoveRequest_) {
        saveData_.OverrideLevelIndex(saveData_.temporaryLevelIndex + *levelMoveRequest_);
        levelMoveRequest_.reset();
    } else if (level_ && level_->Cleared()) {
        saveData_.IncrementLevelIndex();
    }

    SaveUserData();
    if (bulletManager) {
        bulletManager->KillAll();
        bulletManager->GiveBack();
    }

    ++levelEndCount_;
    if (context_ && context_->levelEndLimit > 0 && levelEndCount_ >= context_->levelEndLimit && context_->app)
        context_->app->RequestQuit();
}
