#include "app/ShowroomPreview.h"

#include "engine/core/Log.h"
#include "game/config/AbTests.h"
#include "game/effects/MultiPhysicsScene.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"
#include "game/rules/LevelTable.h"
#include "kit/rendering/BluredScreenRenderer.h"
#include "kit/rendering/ViewProjector.h"
#include "kit/services/SystemService.h"

using Mode = SettingsScene012::Mode;

ShowroomPreview::ShowroomPreview(engine::Application& app, GameHost& host, Mode mode)
    : app_(app), host_(host), mode_(mode) {
    routine_ = app_.Routines().StartRoutine(CoRun());
}

ShowroomPreview::~ShowroomPreview() {
    // The routine works on this object's members, so it must not resume once they are gone.
    app_.Routines().StopRoutine(routine_);
}

std::optional<Mode> ShowroomPreview::ParseMode(const std::string& word) {
    if (word == "settings") return Mode::Settings;
    if (word == "unveil") return Mode::Unveil;
    if (word == "unlock") return Mode::Unlock;
    if (word == "upgrade") return Mode::Upgrade;
    if (word == "double-cannon") return Mode::DoubleCannon;
    return std::nullopt;
}

std::string ShowroomPreview::PrepareOffer(const LevelTable& table,
                                          std::optional<SaveData::CannonLevels>& upgradeTo, double& price) {
    // The first cannon of the table the record does not own yet, unveiled (and unlocked) on the copy.
    std::string fresh;
    // fresh stays empty when the record already owns every cannon in the table.
    for (const LevelTable::Cannon& c : table.cannons)
        if (!save_.IsUnlockedCannon(c.name)) {
            fresh = c.name;
            break;
        }
    switch (mode_) {
        case Mode::Settings:
            for (const LevelTable::Cannon& c : table.cannons) save_.TryUnveilCannon(c.name);
            return {};
        case Mode::Unveil:
        case Mode::Unlock:
            // With nothing left to unveil or unlock, the cannon in use is shown instead.
            if (fresh.empty()) return save_.GetUsingCannonName(0);
            save_.TryUnveilCannon(fresh);
            if (mode_ == Mode::Unlock) save_.TryUnlockCannon(fresh);
            return fresh;
        case Mode::Upgrade: {
            std::string name = save_.GetUsingCannonName(0);
            const SaveData::CannonLevels* levels = save_.GetCannonLevels(name);
            // A cannon without recorded levels counts as having default ones. The other modes
            // leave upgradeTo empty and price at 0, as CoRun set them.
            upgradeTo = SettingsScene012::CalcUpgradableLevels(
                price, levels ? *levels : SaveData::CannonLevels{}, name, table,
                3 * table.CalcRewardedValue(save_.levelIndex));
            return name;
        }
        case Mode::DoubleCannon:
            return {};
    }
    return {};
}

engine::Routine ShowroomPreview::CoRun() {
    Main* main = nullptr;
    while (!(main = host_.GetMain()) || !main->CurrentLevel() || !main->GetLevelTable() ||
           !main->GetAbTests())
        co_await engine::NextFrame();
    const LevelTable& table = *main->GetLevelTable();

    auto result = std::make_shared<MultiPhysicsScene::LoadResult<SettingsScene012>>();
    co_await MultiPhysicsScene::CoLoad<SettingsScene012>(SettingsScene012::kSceneName, result);
    if (!result->value) {
        engine::Log::Error("ShowroomPreview: the scene " + std::string(SettingsScene012::kSceneName) +
                           " could not be loaded");
        co_return;
    }
    scene_ = result->value;
    scene_->ManualStart(main->inputHandler.Get(), main->soundManager.Get(), main->systemService.Get(),
                        &table);

    std::shared_ptr<engine::Texture> background;
    if (Orvell::BluredScreenRenderer* blur = main->bluredScreenRenderer.Get()) {
        co_await blur->CoRender();
        background = blur->Result();
    }
    // The game's view goes dark behind the showroom, as it does when the game opens it.
    for (engine::Camera* c : {main->upperCamera.Get(), main->lowerCamera.Get(),
                              main->viewProjector ? main->viewProjector->ProjectionCamera() : nullptr})
        if (c) c->enabled = false;
    if (main->mainUi) main->mainUi->Hide();

    save_ = main->GetSaveData();
    std::optional<SaveData::CannonLevels> upgradeTo;
    double price = 0;
    std::string cannon = PrepareOffer(table, upgradeTo, price);
    engine::Log::Info("ShowroomPreview: mode " + std::to_string(static_cast<int>(mode_)) +
                      " cannon=" + cannon);
    const SettingsScene012::ShowRequest show{.background = background,
                                             .saveData = &save_,
                                             .mode = mode_,
                                             .cannonName = cannon,
                                             .levelMoveVersion = main->GetAbTests()->LevelMoveVersion(),
                                             .upgradeTo = upgradeTo,
                                             .upgradePriceTotal = price};
    co_await scene_->CoShow(show);
}

void ShowroomPreview::FixedStep(float dt) {
    if (scene_ && scene_->Visible()) scene_->ManualFixedUpdate(dt);
}

void ShowroomPreview::Update(float dt) {
    if (!scene_ || !scene_->Visible()) return;
    const Main* main = host_.GetMain();
    // Without a Main or a service, rewarded ads are reported to the scene as not ready.
    const Orvell::HyperCasual::SystemService* service = main ? main->systemService.Get() : nullptr;
    scene_->ManualUpdate(dt, service && service->RewardedReady());
}
