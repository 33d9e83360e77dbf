#pragma once
// Where a UI element sits inside its parent's rectangle: anchors as fractions of the parent,
// a pivot as a fraction of its own size, an offset of the pivot from the anchors, and a size
// on top of the anchors' span. The node's local rotation and scale turn and scale it about the
// pivot; its local position is not used (the anchors place it).
#include "engine/scene/Component.h"
#include "engine/ui/UiGeometry.h"

namespace engine {

class RectTransform final : public Component {
    ENGINE_COMPONENT(RectTransform)

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    void Fields(FieldVisitor& v) override;

    // Own rectangle in own space: the pivot is the origin, so the lower-left corner is -pivot * size.
    Rect GetRect() const;
    // Own space to screen pixels (origin bottom-left), through every parent up to the canvas.
    Affine2 LocalToScreen() const;
    // Screen-pixel corners: lower-left, upper-left, upper-right, lower-right.
    void GetScreenCorners(Vector2 out[4]) const;
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    // Sets sizeDelta so that the rectangle gets this size with the current anchors.
    void SetSize(Vector2 size);
    // Moves anchoredPosition so that the pivot lands on this screen pixel (e.g. a marker over a
    // world point: camera.WorldToScreenPoint(p)). False when the parent is scaled to nothing.
    bool SetScreenPosition(Vector2 screenPoint);
    // Screen pixel to this rectangle's own space (pivot at the origin); false when it has no inverse.
    bool ScreenToLocal(Vector2 screenPoint, Vector2& local) const;

    // The point of the anchor span under the pivot, in the parent's space: the anchored position
    // is the pivot's offset from it.
    Vector2 AnchorReference(const Rect& parentRect) const;
};

// The layout of one node under a canvas: its rectangle in own space and the map to screen pixels.
struct RectLayout {
    Rect rect;
    Affine2 toScreen;
};

// Places a child inside its parent's layout. rt may be null: a plain node then fills its parent's
// rectangle and moves by its local position.
RectLayout LayoutChild(const RectLayout& parent, const RectTransform* rt, const class Node& node);
// Layout of any node, walking up to its canvas (or to the root: outside a canvas the parent of the
// top node is an empty rectangle at the origin).
RectLayout ComputeLayout(const class Node& node);

}  // namespace engine
