#include "game/ui/MoneyView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/NumberText.h"

namespace {

constexpr size_t kTextReserve = 40;  // "+" and a 13-digit amount with separators fit without growing
const engine::Color kGainColor{0.5f, 1, 0.5f, 1};
const engine::Color kLossColor{1, 0.5f, 0.5f, 1};

}  // namespace

void MoneyView::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "text", text);
    Visit(v, "animationSpeed", animationSpeed);
    Visit(v, "flyTextRaiseSpeed", flyTextRaiseSpeed);
    Visit(v, "flyTextFadeSpeed", flyTextFadeSpeed);
    Visit(v, "flyTexts", flyTexts);
    Visit(v, "flyTextCanvasGroups", flyTextCanvasGroups);
    Visit(v, "goal", goal);
    Visit(v, "current", current);
    Visit(v, "shown", shown);
    Visit(v, "flyTextIndex", flyTextIndex);
}

void MoneyView::ManualStart() {
    if (flyTexts.size() != flyTextCanvasGroups.size())
        engine::Log::Error("MoneyView: flyTexts has " + std::to_string(flyTexts.size()) +
                           " entries but flyTextCanvasGroups has " +
                           std::to_string(flyTextCanvasGroups.size()) + "; only the first " +
                           std::to_string(FlyTextCount()) + " are used");
    if (!text) engine::Log::Error("MoneyView: the text field names no label");
    if (text) text->text.reserve(kTextReserve);
    for (size_t i = 0; i < FlyTextCount(); ++i) {
        if (flyTexts[i]) flyTexts[i]->text.reserve(kTextReserve);
        if (flyTextCanvasGroups[i]) flyTextCanvasGroups[i]->alpha = 0;
    }
}

void MoneyView::WriteLabel() {
    if (text) AssignN0(text->text, {}, shown);
}

void MoneyView::Set(double value) {
    // With no gap left between goal and current, the next update has nothing to count; flights
    // still under way are cut off below.
    goal = current = shown = value;
    for (size_t i = 0; i < FlyTextCount(); ++i)
        if (flyTextCanvasGroups[i]) flyTextCanvasGroups[i]->alpha = 0;
    WriteLabel();
}

void MoneyView::ManualUpdate(float deltaTime) {
    // Each step closes a share of the remaining gap: from 0 to 100 at speed 8 and a deltaTime of
    // 0.02, current goes to 16, then 29.44.
    current += (goal - current) * deltaTime * animationSpeed;
    // Halves to even, as the counter's rounding: the label changes only with the whole-unit value.
    if (std::nearbyint(current) != std::nearbyint(shown)) {
        shown = current;
        WriteLabel();
    }
    for (size_t i = 0; i < FlyTextCount(); ++i) {
        engine::CanvasGroup* group = flyTextCanvasGroups[i].Get();
        // Alpha 0 means idle, so the text stays put until Modify lights its group again.
        if (!group || !(group->alpha > 0)) continue;
        group->alpha = std::clamp(group->alpha - flyTextFadeSpeed * deltaTime, 0.0f, 1.0f);
        if (engine::Text* fly = flyTexts[i].Get())
            if (auto* rt = fly->GetComponent<engine::RectTransform>())
                rt->anchoredPosition.y += flyTextRaiseSpeed * deltaTime;
    }
}

float MoneyView::StartHeight(size_t index) const {
    // Gains paid in the same moment would print over each other: a new text starts one line below
    // the lowest one still near the start, and the stack rises together.
    const auto* own = flyTexts[index] ? flyTexts[index]->GetComponent<engine::RectTransform>() : nullptr;
    const float line = own && own->sizeDelta.y > 0 ? own->sizeDelta.y : 60.0f;
    float lowest = line;
    for (size_t j = 0; j < FlyTextCount(); ++j) {
        const engine::CanvasGroup* group = flyTextCanvasGroups[j].Get();
        const engine::Text* other = flyTexts[j].Get();
        if (j == index || !group || !(group->alpha > 0) || !other) continue;
        if (const auto* rt = other->GetComponent<engine::RectTransform>())
            lowest = std::min(lowest, rt->anchoredPosition.y);
    }
    return lowest < line ? lowest - line : 0.0f;
}

void MoneyView::Modify(double value) {
    goal += value;
    size_t count = FlyTextCount();
    if (count == 0) return;
    flyTextIndex = static_cast<int32_t>(((flyTextIndex % static_cast<int32_t>(count)) + count) % count);
    size_t i = static_cast<size_t>(flyTextIndex);
    if (value == 0) {
        ++flyTextIndex;
        return;
    }
    if (engine::Text* fly = flyTexts[i].Get()) {
        if (value > 0) {
            AssignN0(fly->text, "+", value);
            fly->color = kGainColor;
        } else {
            AssignN0(fly->text, {}, value);  // the minus sign comes from the number
            fly->color = kLossColor;
        }
        if (auto* rt = fly->GetComponent<engine::RectTransform>()) rt->anchoredPosition = {0, StartHeight(i)};
    }
    if (flyTextCanvasGroups[i]) flyTextCanvasGroups[i]->alpha = 1;
    ++flyTextIndex;
}
