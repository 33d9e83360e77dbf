// The unlock and upgrade flow: the settings scene shown from the HUD's button during play, and
// the offers made after each level (double cannon, new cannons, upgrades).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "game/config/AbTests.h"
#include "game/effects/MultiPhysicsScene.h"
#include "game/flow/Main.h"
#include "game/flow/UpgradeOffer.h"
#include "game/ui/SettingsScene012.h"
#include "kit/rendering/BluredScreenRenderer.h"
#include "kit/rendering/ViewProjector.h"
#include "kit/services/SystemService.h"

using engine::Log;
using Mode = SettingsScene012::Mode;

namespace {

constexpr const char* kSettingsSceneName = "SettingsScene012";

}  // namespace

engine::Routine Main::CoLoadSettings() {
    if (settingsScene_) co_return;
    // The scene may offer a rewarded advertisement: have one on its way.
    if (systemService && levelTable_->NeedsRewarded(saveData_)) systemService->LoadRewarded();
    auto result = std::make_shared<MultiPhysicsScene::LoadResult<SettingsScene012>>();
    co_await MultiPhysicsScene::CoLoad<SettingsScene012>(kSettingsSceneName, result);
    if (!result->value) {
        Log::Error(std::string("Main: the settings scene \"") + kSettingsSceneName +
                   "\" could not be loaded; its offers are skipped");
        co_return;
    }
    settingsScene_ = result->value;
    settingsScene_->SetSaveHandler([this] { SaveUserData(); });
    settingsScene_->ManualStart(inputHandler.Get(), soundManager.Get(), systemService.Get(),
                                levelTable_.get());
}

// Each camera is optional and is switched on its own. Both flows below switch the cameras off
// through CoPrepareSettings and must come back here with true, or the game stays dark.
void Main::SetGameCamerasEnabled(bool on) {
    if (viewProjector)
        if (engine::Camera* camera = viewProjector->ProjectionCamera()) camera->enabled = on;
    if (lowerCamera) lowerCamera->enabled = on;
    if (upperCamera) upperCamera->enabled = on;
}

std::shared_ptr<engine::Texture> Main::BluredTexture() const {
    if (!bluredScreenRenderer) return nullptr;
    return bluredScreenRenderer->Result();
}

// The out flag is set as the last step, so false tells the caller that cameras and HUD were left
// as they were and need no restoring. The caller's variable must live until this routine ends,
// which holds because callers await it with a local of their own.
engine::Routine Main::CoPrepareSettings(bool& ready) {
    co_await CoLoadSettings();
    if (!settingsScene_) co_return;
    // The still is taken while the game is still on screen, before its cameras go dark.
    if (bluredScreenRenderer) co_await bluredScreenRenderer->CoRender();
    SetGameCamerasEnabled(false);
    if (mainUi) mainUi->Hide();
    ready = true;
}

engine::Routine Main::CoSettings() {
    bool ready = false;
    co_await CoPrepareSettings(ready);
    if (!ready) co_return;  // no scene: the tap is dropped

    const SettingsScene012::ShowRequest show{.background = BluredTexture(),
                                             .saveData = &saveData_,
                                             .mode = Mode::Settings,
                                             .levelMoveVersion = abTests_->LevelMoveVersion()};
    co_await settingsScene_->CoShow(show);
    if (mainUi) {
        mainUi->ModifyMoney(settingsScene_->MoneyDiff());
        mainUi->HideSettingsBudge();
    }
    settingsBudgeSuspended_ = true;

    Player* player = level_ ? level_->GetPlayer() : nullptr;
    for (int i = 0; i < settingsScene_->GetSelectedCannonNameCount(); ++i) {
        const std::string name = settingsScene_->GetSelectedCannonName(i);
        if (name == saveData_.GetUsingCannonName(i)) continue;
        if (!name.empty() && !saveData_.IsUnlockedCannon(name)) continue;  // still locked: ignored
        saveData_.SetUsingCannonName(i, name);
        // A slot the running player lacks (a double cannon bought just now) is filled at the next load.
        if (player && i < static_cast<int>(player->Cannons().size()))
            player->ChangeCannon(i, name, name.empty() ? nullptr : saveData_.GetCannonLevels(name));
    }
    SaveUserData();

    const int32_t selected = settingsScene_->SelectedLevelIndex();
    if (selected != saveData_.temporaryLevelIndex)
        levelMoveRequest_ = selected - saveData_.temporaryLevelIndex;

    SetGameCamerasEnabled(true);
    if (mainUi) {
        mainUi->SetMoney(saveData_.money);
        mainUi->Show();
    }
}

engine::Routine Main::CoCheckItemUnlockState() {
    bool ready = false;
    const int32_t levelMoveVersion = abTests_->LevelMoveVersion();

    if (!saveData_.doubleCannonUnlocked && !saveData_.doubleCannonUnveiled &&
        levelTable_->DoubleCannonUnveiled(saveData_.levelIndex, saveData_.money)) {
        saveData_.UnveilDoubleCannon();
        co_await CoPrepareSettings(ready);
        if (ready) {
            const SettingsScene012::ShowRequest show{.background = BluredTexture(),
                                                     .saveData = &saveData_,
                                                     .mode = Mode::DoubleCannon,
                                                     .levelMoveVersion = levelMoveVersion};
            co_await settingsScene_->CoShow(show);
            if (mainUi) mainUi->ModifyMoney(settingsScene_->MoneyDiff());
        }
    }

    // Both lists are taken before the record learns of the new cannons.
    const std::vector<std::string> justUnlocked =
        levelTable_->GetJustUnlockedCannonNames(saveData_.levelIndex, saveData_);
    const std::vector<std::string> justUnveiled =
        levelTable_->GetJustUnveiledCannonNames(saveData_.levelIndex, saveData_);
    levelTable_->ApplyCannonsToSaveData(saveData_, defaultCannonName);

    if ((!justUnlocked.empty() || !justUnveiled.empty()) && abTests_->NewItemSceneVersion() == 13) {
        if (!ready) co_await CoPrepareSettings(ready);
        if (ready) {
            std::string usingCannonName = saveData_.GetUsingCannonName(0);
            // Unlocked cannons first, then unveiled ones, each in its own showing.
            const std::pair<const std::vector<std::string>*, Mode> showings[] = {
                {&justUnlocked, Mode::Unlock}, {&justUnveiled, Mode::Unveil}};
            for (const auto& showing : showings) {
                const Mode mode = showing.second;
                for (const std::string& name : *showing.first) {
                    if (mode == Mode::Unveil)
                        Log::Info(name + " price=" + engine::Format::Str(levelTable_->GetCannonPrice(name)));
                    const SettingsScene012::ShowRequest show{.background = BluredTexture(),
                                                             .saveData = &saveData_,
                                                             .mode = mode,
                                                             .cannonName = name,
                                                             .levelMoveVersion = levelMoveVersion};
                    co_await settingsScene_->CoShow(show);
                    if (mainUi) mainUi->ModifyMoney(settingsScene_->MoneyDiff());
                    if (settingsScene_->OfferAccepted()) usingCannonName = name;
                }
            }
            if (usingCannonName != saveData_.GetUsingCannonName(0)) {
                saveData_.SetUsingCannonName(0, usingCannonName);
                SaveUserData();
                if (Player* player = level_ ? level_->GetPlayer() : nullptr)
                    player->ChangeCannon(0, usingCannonName, saveData_.GetCannonLevels(usingCannonName));
            } else {
                settingsBudgeSuspended_ = false;  // the badge may tell of the cannon not taken
            }
        }
    }

    if (levelTable_->upgradeDialog) {
        for (int i = 0; i < saveData_.GetCannonEquipCount(); ++i) {
            const std::string name = saveData_.GetUsingCannonName(i);
            if (name.empty()) continue;
            const SaveData::CannonLevels* found = saveData_.GetCannonLevels(name);
            if (!found) continue;  // no record: nothing to upgrade
            const SaveData::CannonLevels levels = *found;
            const UpgradeOffer offer = ChooseUpgradeOffer(
                UpgradeLimits::Of(saveData_), levelTable_->CalcRewardedValue(saveData_.levelIndex),
                saveData_.money, [&](double& priceTotal, double moneyLimit) {
                    return SettingsScene012::CalcUpgradableLevels(priceTotal, levels, name, *levelTable_,
                                                                  moneyLimit);
                });
            if (!offer.offered) continue;
            if (!ready) co_await CoPrepareSettings(ready);
            if (!ready) break;  // no scene to make the offer on
            const SettingsScene012::ShowRequest show{.background = BluredTexture(),
                                                     .saveData = &saveData_,
                                                     .mode = Mode::Upgrade,
                                                     .cannonName = name,
                                                     .levelMoveVersion = levelMoveVersion,
                                                     .upgradeTo = offer.upgradeTo,
                                                     .upgradePriceTotal = offer.price,
                                                     .upgradeByRewarded = offer.byRewarded};
            co_await settingsScene_->CoShow(show);
            const UpgradeLimits next = CalcUpgradeLimitsAfterOffer(
                UpgradeLimits::Of(saveData_), offer.byRewarded, settingsScene_->OfferAccepted(), offer.price);
            saveData_.SetUpgradeLimit(next.priceMinRewarded, next.priceMinMoney, next.moneyRatio);
            if (mainUi) mainUi->ModifyMoney(settingsScene_->MoneyDiff());
        }
    }

    if (ready) {
        SetGameCamerasEnabled(true);
        if (mainUi) mainUi->Show();
    }
}
