#include "game/ui/MainUi.h"

#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"

void MainUi::ManualStart(int version, int levelCompleteVersion, double moneyAmount, bool showMoney,
                         float targetSightScale) {
    moneyShown_.value = showMoney;
    for (auto [ok, field] : {std::pair{static_cast<bool>(levelComplete), "levelComplete"},
                             std::pair{static_cast<bool>(levelIndexView), "levelIndexView"},
                             std::pair{static_cast<bool>(settingsButton), "settingsButton"},
                             std::pair{static_cast<bool>(money), "money"},
                             std::pair{static_cast<bool>(targetSight), "targetSight"},
                             std::pair{static_cast<bool>(canvasTransform), "canvasTransform"}})
        if (!ok)
            engine::Log::Error(std::string("MainUi: ") + field +
                               " is not set; that part of the HUD is left out");

    if (settingsButton) settingsButton->ManualStart();
    if (money) {
        money->ManualStart();
        money->node().SetActive(showMoney && moneyAmount > 0);
        money->Set(moneyAmount);
    }
    if (targetSight) targetSight->ManualStart(targetSightScale);
    if (levelComplete && levelCompleteVersion >= kAnimatedBannerVersion) {
        levelComplete->animationEnabled = true;
        levelComplete->node().SetLocalScale({1.25f, 1.25f, 1});
    }
    PlaceSettingsButton(version);
    FitScreen();
}

void MainUi::PlaceSettingsButton(int version) {
    if (!settingsButton || !settingsButton->baseImage) return;
    auto* rt = settingsButton->baseImage->GetComponent<engine::RectTransform>();
    if (!rt) return;
    ButtonPlace& place = settingsPlace_.value;
    if (!place.kept) place = {true, rt->anchorMin, rt->anchorMax, rt->anchoredPosition};
    if (version >= kSettingsTopLeftVersion) {
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->anchoredPosition = {58, -200};
    } else {
        rt->anchorMin = place.anchorMin;
        rt->anchorMax = place.anchorMax;
        rt->anchoredPosition = place.anchoredPosition;
    }
}

void MainUi::ManualUpdate(float deltaTime, float energyRatio, bool lockingOn) {
    // Repeated on each update so that a resized or rotated screen is picked up.
    FitScreen();
    if (levelComplete) levelComplete->ManualUpdate(deltaTime);
    if (money) money->ManualUpdate(deltaTime);
    if (targetSight) targetSight->ManualUpdate(energyRatio, lockingOn);
}

void MainUi::OnLevelStart(bool levelIndexViewEnabled, const SaveData& saveData, bool settingsBudgeSuspended,
                          bool levelMoveEnabled) {
    if (targetSight) targetSight->Show();
    if (levelComplete) levelComplete->Hide();
    // levelIndex decides whether a number appears, temporaryLevelIndex which one: 4 is shown as 5.
    if (levelIndexView) {
        // The very first level shows no number.
        if (levelIndexViewEnabled && saveData.levelIndex > 0)
            levelIndexView->Show(saveData.temporaryLevelIndex + 1);
        else
            levelIndexView->Hide();
    }
    // The rest concerns the settings button alone; steps for other widgets belong above this
    // return.
    if (!settingsButton) return;
    // Only shown here; every level end hides it.
    if (saveData.doubleCannonUnlocked || (saveData.levelIndex > 0 && levelMoveEnabled) ||
        saveData.CannonCount() > 1)
        settingsButton->Show();
    if (!settingsBudgeSuspended && saveData.HasSomethingNew())
        settingsButton->ShowBudge();
    else
        settingsButton->HideBudge();
}

void MainUi::OnLevelEnd() {
    if (settingsButton) settingsButton->Hide();
    if (targetSight) targetSight->Hide();
}

void MainUi::OnLevelComplete(double /*clearMoney: the banner shows no amount*/) {
    if (levelComplete) levelComplete->Show();
}

void MainUi::ActivateMoney() {
    // moneyShown_ keeps the counter hidden in a mode without money, however often the amount
    // changes.
    if (money && moneyShown_.value && !money->node().ActiveSelf()) money->node().SetActive(true);
}

void MainUi::ModifyMoney(double value) {
    ActivateMoney();
    if (money) money->Modify(value);
}

void MainUi::SetMoney(double value) {
    ActivateMoney();
    if (money) money->Set(value);
}

float MainUi::GetTargetSigntRadiusNormalizedByHeight() const {
    // Without a sight or a canvas rectangle the radius is 0.
    if (!targetSight || !canvasTransform) return 0;
    return targetSight->GetTargetSigntRadiusNormalizedByHeight(canvasTransform->GetRect().height);
}

void MainUi::FitScreen() {
    float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // The size is a divisor below; until the screen reports a real one, the previous layout stays.
    if (w <= 0 || h <= 0) return;
    // The renderer tells the canvas its size only when it draws; the sight size is read before that.
    if (auto* canvas = GetComponent<engine::Canvas>()) canvas->SetScreenSize({w, h});
    engine::RectTransform* rt = safeArea.Get();
    if (!rt) return;
    engine::Rect safe = engine::Screen::safeArea();
    // Anchors are fractions of the parent: on a screen 2000 high, a safe area at y 100 with height
    // 1800 spans 0.05 to 0.95. The zero position and sizeDelta then make the rectangle fill its
    // anchors exactly.
    rt->anchorMin = {safe.x / w, safe.y / h};
    rt->anchorMax = {(safe.x + safe.width) / w, (safe.y + safe.height) / h};
    rt->anchoredPosition = {0, 0};
    rt->sizeDelta = {0, 0};
}
