#pragma once
// The in-level HUD root. The level flow talks only to it; it steps and switches the widgets: money,
// level number, target sight, settings button, level-complete banner and the black launch cover.
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "game/rules/SaveData.h"
#include "game/ui/LevelComplete.h"
#include "game/ui/LevelIndexView.h"
#include "game/ui/MoneyView.h"
#include "game/ui/SettingsButton.h"
#include "game/ui/TargetSight.h"

class MainUi : public engine::Component {
    ENGINE_COMPONENT(MainUi)

    engine::Ref<Orvell::HyperCasual::LevelComplete> levelComplete;
    engine::Ref<LevelIndexView> levelIndexView;
    engine::Ref<SettingsButton> settingsButton;
    engine::Ref<MoneyView> money;
    engine::Ref<TargetSight> targetSight;
    engine::Ref<engine::RectTransform> canvasTransform;  // its height is the reference for the sight size
    engine::Ref<engine::UiImage> blackScreen;
    // Corner widgets live under this rectangle; it is fitted to the screen's safe area.
    engine::Ref<engine::RectTransform> safeArea;

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "levelComplete", levelComplete);
        Visit(v, "levelIndexView", levelIndexView);
        Visit(v, "settingsButton", settingsButton);
        Visit(v, "money", money);
        Visit(v, "targetSight", targetSight);
        Visit(v, "canvasTransform", canvasTransform);
        Visit(v, "blackScreen", blackScreen);
        Visit(v, "safeArea", safeArea);
    }

    // From this HUD version on, the settings button sits in the top-left corner.
    static constexpr int kSettingsTopLeftVersion = 13;
    // From this banner version on, the banner animates and is drawn larger.
    static constexpr int kAnimatedBannerVersion = 15;

    void ManualStart(int version, int levelCompleteVersion, double moneyAmount, bool showMoney,
                     float targetSightScale);
    // Puts the settings button where the HUD version has it (a switch of version at run time moves
    // it back and forth).
    void PlaceSettingsButton(int version);
    void ManualUpdate(float deltaTime, float energyRatio, bool lockingOn);
    void OnLevelStart(bool levelIndexViewEnabled, const SaveData& saveData, bool settingsBudgeSuspended,
                      bool levelMoveEnabled);
    void OnLevelEnd();
    void OnLevelComplete(double clearMoney);
    void ModifyMoney(double value);
    void SetMoney(double value);
    bool BlackScreenVisible() const { return blackScreen && blackScreen->enabled; }
    void HideBlackScreen() {
        if (blackScreen) blackScreen->enabled = false;
    }
    bool SettingsButtonTapped() const { return settingsButton && settingsButton->Tapped(); }
    void ResetSettingsButton() {
        if (settingsButton) settingsButton->Reset();
    }
    void HideSettingsBudge() {
        if (settingsButton) settingsButton->HideBudge();
    }
    void Hide() { node().SetActive(false); }
    void Show() { node().SetActive(true); }
    float GetTargetSigntRadiusNormalizedByHeight() const;

    bool MoneyShown() const { return moneyShown_.value; }

private:
    void ActivateMoney();
    // Follows the screen: the canvas size and the safe-area rectangle.
    void FitScreen();

    engine::RuntimeOnly<bool> moneyShown_;  // money is part of this game mode
    // The settings button's place in the template, kept when a version moves it.
    struct ButtonPlace {
        bool kept = false;
        engine::Vector2 anchorMin, anchorMax, anchoredPosition;
    };
    engine::RuntimeOnly<ButtonPlace> settingsPlace_;
};
