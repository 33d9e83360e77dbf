#pragma once
// One choice of a toggle row: a button with a frame and a caption that the row colours.
#include "engine/core/Color.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

class ToggleButtonItem : public engine::Component {
    ENGINE_COMPONENT(ToggleButtonItem)

    engine::Ref<engine::Button> button;
    engine::Ref<engine::UiImage> outer;  // the frame
    engine::Ref<engine::Text> text;

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "button", button);
        Visit(v, "outer", outer);
        Visit(v, "text", text);
    }

    bool Clicked() const { return clicked_.value; }

    void ManualStart();
    void OnToggleChange(engine::Color outerColor, engine::Color textColor);
    void Reset() { clicked_.value = false; }

private:
    engine::RuntimeOnly<bool> clicked_;
};
