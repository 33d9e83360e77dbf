/*
 * Holds a button click in a flag until Reset, so the row can poll it later, and applies the
 * colours the row passes in.
 */
#include "game/ui/ToggleButtonItem.h"

#include "engine/core/Log.h"

void ToggleButtonItem::ManualStart() {
    clicked_.value = false;
    if (button)
        button->AddClickListener([this] { clicked_.value = true; });
    else
        engine::Log::Error("ToggleButtonItem: button names no button; the choice cannot be picked");
}

void ToggleButtonItem::OnToggleChange(engine::Color outerColor, engine::Color textColor) {
    if (outer) outer->color = outerColor;
    if (text) text->color = textColor;
}
