#pragma once
// One upgrade item of the upgrade panel: a purchase button that shows the item's level.
#include <cstdint>

#include "engine/scene/Node.h"
#include "game/ui/DualPurchaseButton.h"

class CannonLevelItem : public engine::Component {
    ENGINE_COMPONENT(CannonLevelItem)

    engine::Ref<DualPurchaseButton> button;

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "button", button);
    }

    DualPurchaseButton* Button() const { return button.Get(); }
    bool Clicked() const { return button && button->Clicked(); }

    void ManualStart();
    void Show(int32_t level, bool useRewarded, double price, bool tooExpensive);
    void ManualUpdate(float deltaTime, bool rewardedReady);
    void Hide();
    void Reset();
};
