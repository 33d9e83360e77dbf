#pragma once
// Base of the controls: interactable switch, and a tint on its graphic while pressed or disabled.
#include "engine/scene/Node.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // empty: the graphic on the control's own node
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "interactable", interactable);
        Visit(v, "targetGraphic", targetGraphic);
        Visit(v, "normalColor", normalColor);
        Visit(v, "pressedColor", pressedColor);
        Visit(v, "disabledColor", disabledColor);
    }

    // Its own switch, and every enclosing group lets it interact.
    bool IsInteractable() const { return interactable && (!GetNode() || GetGroupState(node()).interactable); }
    bool IsPressed() const { return pressed_.value; }

    void OnPointerDown(PointerEventData&) override { pressed_.value = true; }
    void OnPointerUp(PointerEventData&) override { pressed_.value = false; }

    // Called by the canvas layout with whether the enclosing groups allow interaction.
    void ApplyTint(bool groupsInteractable) {
        Graphic* g =
            targetGraphic ? targetGraphic.Get() : (GetNode() ? node().GetComponent<Graphic>() : nullptr);
        if (!g) return;
        if (!interactable || !groupsInteractable)
            g->tint = disabledColor;
        else
            g->tint = pressed_.value ? pressedColor : normalColor;
    }

private:
    RuntimeOnly<bool> pressed_;
};

}  // namespace engine
