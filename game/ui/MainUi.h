#pragma once
// The in-level HUD root. For now it keeps the state the level flow reads and writes (money shown,
// the black launch cover, the settings-button tap, the sight size); its widgets come with the HUD work.
#include <string>

#include "engine/scene/Node.h"
#include "game/flow/SaveData.h"

class MainUi : public engine::Component {
    ENGINE_COMPONENT(MainUi)

    // Radius of the target sight as a share of the canvas height, before the sight scale.
    float targetSightRadius = 0.08f;
    bool blackScreenVisible = true;  // on in the scene at launch

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "targetSightRadius", targetSightRadius);
        Visit(v, "blackScreenVisible", blackScreenVisible);
    }

    void ManualStart(int version, int levelCompleteVersion, double moneyAmount, bool showMoney,
                     float targetSightScale);
    void ManualUpdate(float deltaTime, float energyRatio, bool lockingOn);
    void OnLevelStart(bool levelIndexViewEnabled, const SaveData& saveData, bool settingsBudgeSuspended,
                      bool levelMoveEnabled);
    void OnLevelEnd();
    void OnLevelComplete(double clearMoney);
    void ModifyMoney(double value) { goalMoney_ += value; }
    void SetMoney(double value) { goalMoney_ = value; }
    bool BlackScreenVisible() const { return blackScreenVisible; }
    void HideBlackScreen() { blackScreenVisible = false; }
    bool SettingsButtonTapped() const { return settingsTapped_; }
    void ResetSettingsButton() { settingsTapped_ = false; }
    // A tap on the settings button (from its widget, or a tool).
    void TapSettingsButton() { settingsTapped_ = settingsButtonShown_; }
    void HideSettingsBudge() { budgeShown_ = false; }
    void Hide() { node().SetActive(false); }
    void Show() { node().SetActive(true); }
    float GetTargetSigntRadiusNormalizedByHeight() const { return targetSightRadius * targetSightScale_; }

    double ShownMoney() const { return goalMoney_; }
    bool LevelCompleteShown() const { return levelCompleteShown_; }
    int LevelNumberShown() const { return levelNumberShown_; }
    bool SettingsButtonShown() const { return settingsButtonShown_; }
    bool BudgeShown() const { return budgeShown_; }

private:
    double goalMoney_ = 0;
    bool moneyShown_ = false;
    float targetSightScale_ = 1;
    bool settingsTapped_ = false;
    bool settingsButtonShown_ = false;
    bool budgeShown_ = false;
    bool levelCompleteShown_ = false;
    int levelNumberShown_ = 0;  // 0: hidden
};
