#pragma once
// The button that opens the settings scene, with a badge when something new waits there. A click
// latches Tapped until the level flow reads and resets it.
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiImage.h"

class SettingsButton : public engine::Component {
    ENGINE_COMPONENT(SettingsButton)

    engine::Ref<engine::Button> button;
    engine::Ref<engine::UiImage> baseImage;  // its scene object is the whole button
    engine::Ref<engine::UiImage> icon;
    engine::Ref<engine::UiImage> budge;  // the "new" badge

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "button", button);
        Visit(v, "baseImage", baseImage);
        Visit(v, "icon", icon);
        Visit(v, "budge", budge);
    }

    bool Tapped() const { return tapped_.value; }

    void ManualStart();
    void Show();
    void Hide();
    void ShowBudge() { SetBudge(true); }
    void HideBudge() { SetBudge(false); }
    void Reset() { tapped_.value = false; }

    bool Shown() const;
    bool BudgeShown() const { return budge && budge->enabled; }

private:
    void SetBudge(bool on) {
        if (budge) budge->enabled = on;
    }

    engine::RuntimeOnly<bool> tapped_;
};
