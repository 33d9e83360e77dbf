/*
 * Holds a click in clicked_ until the owner has polled Clicked and calls Reset; ManualStart must
 * run first, since it registers the listener that sets the flag.
 */
#pragma once
// A single money purchase button showing its price.
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

class BuyButton : public engine::Component {
    ENGINE_COMPONENT(BuyButton)

    engine::Ref<engine::Text> priceText;
    engine::Ref<engine::Button> button;

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "priceText", priceText);
        Visit(v, "button", button);
    }

    bool Clicked() const { return clicked_.value; }

    void ManualStart();
    void SetPrice(double price);
    void Reset() { clicked_.value = false; }

private:
    engine::RuntimeOnly<bool> clicked_;
};
