// Money and effects: kill rewards, the tool that skips levels, sounds for the level.
#include "game/flow/Main.h"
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
