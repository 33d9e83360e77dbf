/*
 * Passes the panel's calls on to the item's purchase button and does nothing when none is set, so
 * the panel can step an incomplete item without checking.
 */
#include "game/ui/CannonLevelItem.h"

void CannonLevelItem::ManualStart() {
    if (button) button->Hide();
}

void CannonLevelItem::Show(int32_t level, bool useRewarded, double price, bool tooExpensive) {
    if (button) button->Show(level, useRewarded, price, tooExpensive);
}

void CannonLevelItem::ManualUpdate(float deltaTime, bool rewardedReady) {
    if (button) button->ManualUpdate(deltaTime, rewardedReady);
}

void CannonLevelItem::Hide() {
    if (button) button->Hide();
}

void CannonLevelItem::Reset() {
    if (button) button->Reset();
}
