#pragma once
// A purchase button with two faces: watch a rewarded advertisement, or pay a money price. A click
// on a face that is not greyed latches Clicked until the owner reads and resets it.
#include <cstdint>

#include "engine/scene/Node.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

class DualPurchaseButton : public engine::Component,
                           public engine::IPointerDownHandler,
                           public engine::IPointerClickHandler {
    ENGINE_COMPONENT(DualPurchaseButton)

    engine::Ref<engine::Text> levelText;  // level + 1; hidden for purchases without a level
    engine::Ref<engine::Node> rewardedRoot;
    engine::Ref<engine::Node> buyRoot;
    engine::Ref<engine::UiImage> rewardedGray;     // while no advertisement is ready
    engine::Ref<engine::UiImage> rewardedLoading;  // spinner, same condition
    engine::Ref<engine::UiImage> buyGray;          // price above the balance
    engine::Ref<engine::UiImage> moneyIcon;
    engine::Ref<engine::Text> buyPriceText;

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "levelText", levelText);
        Visit(v, "rewardedRoot", rewardedRoot);
        Visit(v, "buyRoot", buyRoot);
        Visit(v, "rewardedGray", rewardedGray);
        Visit(v, "rewardedLoading", rewardedLoading);
        Visit(v, "buyGray", buyGray);
        Visit(v, "moneyIcon", moneyIcon);
        Visit(v, "buyPriceText", buyPriceText);
    }

    bool Clicked() const { return clicked_.value; }
    double Price() const { return price_.value; }
    bool UseRewarded() const;
    bool Visible() const;

    void ManualStart() { Hide(); }
    void Show(int32_t level, bool useRewarded, double price, bool tooExpensive);
    void ManualUpdate(float deltaTime, bool rewardedReady);
    void Hide();
    void Reset() { clicked_.value = false; }

    void OnPointerDown(engine::PointerEventData&) override {}
    void OnPointerClick(engine::PointerEventData&) override;

private:
    engine::RuntimeOnly<bool> clicked_;
    engine::RuntimeOnly<double> price_;
};
