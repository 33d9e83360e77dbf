/*
 * Switches one button between an advertisement face and a money face and latches accepted clicks.
 * Show activates one root and deactivates the other, and that active state is the only record of
 * the choice: UseRewarded reads it back for ManualUpdate and OnPointerClick. The enabled flags of
 * the grey images likewise decide whether a click counts.
 */
#include "game/ui/DualPurchaseButton.h"

#include <string>

#include "engine/core/Quaternion.h"
#include "game/ui/NumberText.h"

namespace {

void SetActive(const engine::Ref<engine::Node>& node, bool on) {
    if (node) node->SetActive(on);
}

void SetEnabled(const engine::Ref<engine::UiImage>& image, bool on) {
    if (image) image->enabled = on;
}

// A missing image counts as not enabled, so a face without a grey image accepts clicks.
bool Enabled(const engine::Ref<engine::UiImage>& image) {
    return image && image->enabled;
}

}  // namespace

bool DualPurchaseButton::UseRewarded() const {
    return rewardedRoot && rewardedRoot->ActiveSelf();
}

bool DualPurchaseButton::Visible() const {
    return GetNode() && node().ActiveSelf();
}

void DualPurchaseButton::Show(int32_t level, bool useRewarded, double price, bool tooExpensive) {
    price_.value = price;
    node().SetActive(true);

    if (levelText) {
        // A negative level hides the text, and level 0 reads as 1. Widening before the addition
        // keeps the largest int32_t from overflowing.
        levelText->enabled = level >= 0;
        if (level >= 0) levelText->text = std::to_string(static_cast<int64_t>(level) + 1);
    }

    if (useRewarded) {
        SetActive(rewardedRoot, true);
        SetActive(buyRoot, false);
        // Grey until a frame sees an advertisement ready.
        SetEnabled(rewardedGray, true);
        SetEnabled(rewardedLoading, true);
        return;
    }

    SetActive(rewardedRoot, false);
    SetActive(buyRoot, true);
    if (moneyIcon) moneyIcon->node().SetActive(price > 0);
    if (buyPriceText) {
        if (price > 0)
            AssignN0(buyPriceText->text, "", price);
        else
            buyPriceText->text = "USE!";
    }
    SetEnabled(buyGray, tooExpensive);
}

void DualPurchaseButton::ManualUpdate(float deltaTime, bool rewardedReady) {
    if (!UseRewarded()) return;
    SetEnabled(rewardedGray, !rewardedReady);
    SetEnabled(rewardedLoading, !rewardedReady);
    if (rewardedLoading) {
        // One full turn per second: a frame of 0.05 s adds 18 degrees.
        engine::Node& spinner = rewardedLoading->node();
        spinner.SetLocalRotation(spinner.LocalRotation() *
                                 engine::Quaternion::AngleAxis(deltaTime * 360.0f, {0, 0, 1}));
    }
}

void DualPurchaseButton::Hide() {
    node().SetActive(false);
}

void DualPurchaseButton::OnPointerClick(engine::PointerEventData&) {
    // A grey face takes no clicks.
    bool accepted =
        UseRewarded() ? !Enabled(rewardedGray) : (buyRoot && buyRoot->ActiveSelf() && !Enabled(buyGray));
    if (accepted) clicked_.value = true;
}
