// Money and effects: kill rewards, the tool that skips levels, sounds for the level.
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "game/config/AbTests.h"
#include "game/flow/Main.h"
#include "kit/services/SystemService.h"
#include "kit/sound/SoundManager.h"

void Main::OnEnemyDie(Enemy& enemy) {
    // Both the kill reward and the skip reward below are priced from temporaryLevelIndex, the
    // level being played, which may lie below levelIndex on a replay.
    ModifyMoney(levelTable_->CalcEnemyKillValue(saveData_.temporaryLevelIndex, enemy.Money()));
}

void Main::PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch, float delay) {
    if (soundManager) soundManager->PlaySe(name, volume, loop, stopSame, pitch, delay);
}

void Main::ModifyMoney(double amount) {
    if (mainUi) mainUi->ModifyMoney(amount);
    saveData_.ModifyMoney(amount);
}

void Main::ForceClearLevels(int levels) {
    levelMoveRequest_ = levels;
    // With temporaryLevelIndex 5 and levels 3, the clear values of 5, 6 and 7 are summed, then
    // paid double.
    double sum = 0;
    for (int i = 0; i < levels; ++i)
        sum += levelTable_->CalcLevelClearValue(saveData_.temporaryLevelIndex + i);
    ModifyMoney(2 * sum);
}

void Main::GiveMoney(double amount) {
    ModifyMoney(amount);
    SaveUserData();
    engine::Log::Info("Main: given money " + engine::Format::Str(amount));
}

bool Main::ForceAbValue(const std::string& name, const std::string& value, std::string& why,
                        bool restartLevel) {
    if (!AbTests::IsValidForcedValue(name, value, why)) return false;
    Orvell::HyperCasual::SystemService* service = systemService.Get();
    if (!abTests_ || !service) {
        why = "no A/B tests in this scene";
        return false;
    }
    bool replaced = false;
    for (auto& f : abForced_)
        if (f.first == name) {
            f.second = value;
            replaced = true;
        }
    if (!replaced) abForced_.emplace_back(name, value);
    abTests_->SetForcedValues(abForced_);
    abTests_->FetchAssigned(*service);
    if (mainUi) mainUi->PlaceSettingsButton(abTests_->MainUiVersion());
    if (restartLevel && level_) levelMoveRequest_ = 0;
    return true;
}
