#pragma once
// The money counter: the label counts toward the balance, and each gain or loss rises from it as
// a fading fly text. No per-frame work of its own; its owner steps it.
#include <cstdint>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

class MoneyView : public engine::Component {
    ENGINE_COMPONENT(MoneyView)

    engine::Ref<engine::Text> text;
    float animationSpeed = 8;       // per second
    float flyTextRaiseSpeed = 120;  // UI units per second
    float flyTextFadeSpeed = 1;     // alpha per second
    std::vector<engine::Ref<engine::Text>> flyTexts;
    std::vector<engine::Ref<engine::CanvasGroup>> flyTextCanvasGroups;  // one per fly text, same order

    double goal = 0;     // target balance
    double current = 0;  // animated balance
    double shown = 0;    // balance last written to the label
    int32_t flyTextIndex = 0;

    void Fields(engine::FieldVisitor& v) override;

    void ManualStart();
    void Set(double value);
    void Modify(double value);
    void ManualUpdate(float deltaTime);

private:
    // Fly texts usable here: both lists hold them (a shorter list is logged at start).
    size_t FlyTextCount() const {
        return flyTexts.size() < flyTextCanvasGroups.size() ? flyTexts.size() : flyTextCanvasGroups.size();
    }
    void WriteLabel();
    // Where fly text index starts rising: clear of the texts still near the start.
    float StartHeight(size_t index) const;
};
