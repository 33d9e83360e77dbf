/*
 * Ties a row's items and colours, which are visited as fields, to a selected index that exists
 * only at run time and is set by ManualStart.
 */
#pragma once
// A row of toggle buttons with one selected; the owner reads Index.
#include <cstdint>
#include <vector>

#include "engine/core/Color.h"
#include "engine/scene/Node.h"
#include "game/ui/ToggleButtonItem.h"

class ToggleButtons : public engine::Component {
    ENGINE_COMPONENT(ToggleButtons)

    std::vector<engine::Ref<ToggleButtonItem>> buttons;
    // All four colours start white, so the selected item looks like the others until the fields
    // give them different values.
    engine::Color outerColorOn = engine::Color::White();
    engine::Color textColorOn = engine::Color::White();
    engine::Color outerColorOff = engine::Color::White();
    engine::Color textColorOff = engine::Color::White();

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "buttons", buttons);
        Visit(v, "outerColorOn", outerColorOn);
        Visit(v, "textColorOn", textColorOn);
        Visit(v, "outerColorOff", outerColorOff);
        Visit(v, "textColorOff", textColorOff);
    }

    // Changes only in ManualStart and ManualUpdate. The starting index is not range-checked, so it
    // may match no button.
    int32_t Index() const { return index_.value; }

    void ManualStart(int32_t initialIndex);
    void ManualUpdate(float deltaTime);

private:
    void Recolor();

    engine::RuntimeOnly<int32_t> index_;
};
