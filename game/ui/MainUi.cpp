#include "game/ui/MainUi.h"

void MainUi::ManualStart(int, int, double moneyAmount, bool showMoney, float targetSightScale) {
    moneyShown_ = showMoney;
    goalMoney_ = moneyAmount;
    targetSightScale_ = targetSightScale;
}

void MainUi::ManualUpdate(float, float, bool) {}

void MainUi::OnLevelStart(bool levelIndexViewEnabled, const SaveData& saveData, bool settingsBudgeSuspended,
                          bool levelMoveEnabled) {
    levelCompleteShown_ = false;
    levelNumberShown_ =
        levelIndexViewEnabled && saveData.levelIndex > 0 ? saveData.temporaryLevelIndex + 1 : 0;
    if (saveData.doubleCannonUnlocked || (saveData.levelIndex > 0 && levelMoveEnabled) ||
        saveData.CannonCount() > 1)
        settingsButtonShown_ = true;
    budgeShown_ = !settingsBudgeSuspended && saveData.HasSomethingNew();
}

void MainUi::OnLevelEnd() {
    settingsButtonShown_ = false;
}

void MainUi::OnLevelComplete(double) {
    levelCompleteShown_ = true;
}
