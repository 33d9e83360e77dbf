/*
 * Draws a number by peeling off its decimal digits from the highest slot down to the units, one
 * sprite per slot.
 */
#include "game/ui/LevelIndexView.h"

#include <algorithm>

#include "engine/core/Log.h"

void LevelIndexView::Show(int32_t number) {
    const size_t n = digits.size();
    int64_t limit = 1;
    // Three slots give a limit of 1000, so 1234 is shown as 999 and a negative number as 0. Growth
    // stops once the limit passes INT32_MAX, which keeps the product within int64_t.
    for (size_t i = 0; i < n && limit < INT32_MAX; ++i) limit *= 10;
    int64_t value = std::clamp<int64_t>(number, 0, limit - 1);
    index = static_cast<int32_t>(value);

    int64_t divisor = limit / 10;
    bool leftShown = false;
    for (size_t k = n; k-- > 0; divisor /= 10) {
        int digit = divisor > 0 ? static_cast<int>(value / divisor) : 0;
        if (divisor > 0) value %= divisor;
        engine::UiImage* image = digits[k].Get();
        // For 105 in four slots the leading zero is hidden, but the inner one shows because
        // leftShown is set by then. The units slot always shows, so 0 is drawn as 0.
        bool show = digit != 0 || leftShown || k == 0;
        leftShown = leftShown || show;
        if (!image) continue;
        image->node().SetActive(show);
        image->enabled = show;
        if (!show) continue;
        if (static_cast<size_t>(digit) < digitSprites.size() && digitSprites[static_cast<size_t>(digit)]) {
            image->sprite = digitSprites[static_cast<size_t>(digit)];
            image->SetNativeSize();
        } else {
            engine::Log::Error("LevelIndexView: digitSprites has no sprite for " + std::to_string(digit));
        }
    }
    if (label) label->enabled = true;
}

void LevelIndexView::Hide() {
    for (auto& d : digits)
        if (d) d->enabled = false;
    if (label) label->enabled = false;
}
