/*
 * Keeps one selected index for a row of items: ManualStart sets it and starts the items, then
 * ManualUpdate polls their click flags, moves the index and recolours the row.
 */
#include "game/ui/ToggleButtons.h"

void ToggleButtons::ManualStart(int32_t initialIndex) {
    index_.value = initialIndex;
    for (auto& item : buttons)
        if (item) item->ManualStart();
    Recolor();
}

void ToggleButtons::ManualUpdate(float) {
    int32_t clicked = -1;
    for (size_t i = 0; i < buttons.size(); ++i) {
        ToggleButtonItem* item = buttons[i].Get();
        if (!item || !item->Clicked()) continue;
        // Losing clicks are reset too, so none is left to change the selection on a later update.
        item->Reset();
        clicked = static_cast<int32_t>(i);  // the last clicked wins
    }
    if (clicked < 0) return;
    index_.value = clicked;
    Recolor();
}

void ToggleButtons::Recolor() {
    for (size_t i = 0; i < buttons.size(); ++i) {
        ToggleButtonItem* item = buttons[i].Get();
        if (!item) continue;
        if (static_cast<int32_t>(i) == index_.value)
            item->OnToggleChange(outerColorOn, textColorOn);
        else
            item->OnToggleChange(outerColorOff, textColorOff);
    }
}
