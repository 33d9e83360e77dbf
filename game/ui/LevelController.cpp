/*
 * Steps a chosen level index between 0 and the maximum and mirrors it in the number view and the
 * buttons. ManualStart should run once, as it registers the listeners; Show then sets the range
 * and reveals the buttons. Each press changes the index, redraws it as index + 1 and refreshes
 * which buttons respond.
 */
#include "game/ui/LevelController.h"

void LevelController::ManualStart() {
    if (indexView) indexView->Hide();
    if (prevButton) prevButton->AddClickListener([this] { OnPrev(); });
    if (nextButton) nextButton->AddClickListener([this] { OnNext(); });
    if (currentButton) currentButton->AddClickListener([this] { OnCurrent(); });
    SetButtonsActive(false);
}

// The caller keeps current within 0 and max; it is stored without clamping.
void LevelController::Show(int32_t current, int32_t max) {
    node().SetActive(true);
    currentLevelIndex = current;
    maxLevelIndex = max;
    if (indexView) indexView->Show(currentLevelIndex + 1);
    SetButtonsActive(true);
    Refresh();
}

void LevelController::OnPrev() {
    // The bound is tested here as well as in Refresh because OnPrev is public and can be called
    // without the button.
    if (currentLevelIndex > 0) --currentLevelIndex;
    if (indexView) indexView->Show(currentLevelIndex + 1);
    Refresh();
}

void LevelController::OnNext() {
    if (currentLevelIndex < maxLevelIndex) ++currentLevelIndex;
    if (indexView) indexView->Show(currentLevelIndex + 1);
    Refresh();
}

void LevelController::OnCurrent() {
    currentLevelIndex = maxLevelIndex;
    if (indexView) indexView->Show(currentLevelIndex + 1);
    Refresh();
}

void LevelController::SetButtonsActive(bool on) {
    for (engine::Button* b : {prevButton.Get(), nextButton.Get(), currentButton.Get()})
        if (b) b->node().SetActive(on);
}

void LevelController::Refresh() {
    // With a maximum of 5, index 0 leaves next and current usable, and index 5 only previous.
    if (prevButton) prevButton->interactable = currentLevelIndex > 0;
    if (nextButton) nextButton->interactable = currentLevelIndex < maxLevelIndex;
    if (currentButton) currentButton->interactable = currentLevelIndex != maxLevelIndex;
}
