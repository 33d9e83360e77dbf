/*
 * Turns a press of the button into a latched flag and writes the price text; a missing button is
 * logged, a missing price text skipped.
 */
#include "game/ui/BuyButton.h"

#include "engine/core/Log.h"
#include "game/ui/NumberText.h"

void BuyButton::ManualStart() {
    clicked_.value = false;
    if (button)
        button->AddClickListener([this] { clicked_.value = true; });
    else
        engine::Log::Error("BuyButton: button names no button; the purchase cannot be made");
}

void BuyButton::SetPrice(double price) {
    if (priceText) AssignN0(priceText->text, "", price);
}
