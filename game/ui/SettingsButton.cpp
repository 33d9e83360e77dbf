/*
 * Latches a click in tapped_ and shows or hides the whole button through the scene object of
 * baseImage; ManualStart leaves it hidden and untapped.
 */
#include "game/ui/SettingsButton.h"

#include "engine/core/Log.h"

void SettingsButton::ManualStart() {
    if (button)
        button->AddClickListener([this] { tapped_.value = true; });
    else
        engine::Log::Error("SettingsButton: button names no button; the settings scene cannot be opened");
    Hide();
    tapped_.value = false;
}

void SettingsButton::Show() {
    if (baseImage) baseImage->node().SetActive(true);
}

void SettingsButton::Hide() {
    if (baseImage) baseImage->node().SetActive(false);
    // Show does not bring the badge back; that takes ShowBudge.
    HideBudge();
}

bool SettingsButton::Shown() const {
    return baseImage && baseImage->node().ActiveSelf();
}
