/*
 * Computes where a node's rectangle lies on screen. ComputeLayout climbs to the root canvas, or to
 * the top node, and on the way back LayoutChild places each node inside its parent's layout. No
 * result is kept, so each query walks the chain again and sees the current anchors, rotation and
 * scale. SetScreenPosition and SetSize run the same sums backwards to find the field values that
 * give a wanted result.
 */
#include "engine/ui/RectTransform.h"

#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"

namespace engine {

void RectTransform::Fields(FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "anchorMin", anchorMin);
    Visit(v, "anchorMax", anchorMax);
    Visit(v, "pivot", pivot);
    Visit(v, "anchoredPosition", anchoredPosition);
    Visit(v, "sizeDelta", sizeDelta);
}

// Where the two anchors are equal the pivot drops out. With anchors 0 and 1 in a parent at x = 0
// and 200 wide, a pivot of 0.25 gives x = 50.
Vector2 RectTransform::AnchorReference(const Rect& p) const {
    Vector2 lo{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
    Vector2 hi{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
    return {lo.x + (hi.x - lo.x) * pivot.x, lo.y + (hi.y - lo.y) * pivot.y};
}

static Affine2 RotationAndScale(const Node& node) {
    Vector3 s = node.LocalScale();
    return Affine2::FromRotation(node.LocalRotation()) * Affine2::Scale({s.x, s.y});
}

RectLayout LayoutChild(const RectLayout& parent, const RectTransform* rt, const Node& node) {
    const Rect& p = parent.rect;
    RectLayout out;
    if (!rt) {
        Vector3 lp = node.LocalPosition();
        out.rect = p;
        out.toScreen = parent.toScreen * Affine2::Translate({lp.x, lp.y}) * RotationAndScale(node);
        return out;
    }
    Vector2 span{(rt->anchorMax.x - rt->anchorMin.x) * p.width,
                 (rt->anchorMax.y - rt->anchorMin.y) * p.height};
    // Anchors 0 and 1 in a parent 200 wide with a sizeDelta of -20 give a width of 180; equal
    // anchors have no span, so sizeDelta is then the size itself.
    Vector2 size = span + rt->sizeDelta;
    Vector2 pivotPos = rt->AnchorReference(p) + rt->anchoredPosition;
    out.rect = Rect(-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y);
    // Applied to a point from right to left: scale and rotation act first, about the origin, which
    // is the pivot in this space, and only then does the pivot move to its place in the parent.
    // With the move done first, the rectangle would swing about the parent's origin.
    out.toScreen = parent.toScreen * Affine2::Translate(pivotPos) * RotationAndScale(node);
    return out;
}

RectLayout ComputeLayout(const Node& node) {
    if (const Canvas* canvas = node.GetComponent<Canvas>(); canvas && canvas->IsRootCanvas())
        return canvas->RootLayout();
    RectLayout parent;
    if (const Node* up = node.Parent()) parent = ComputeLayout(*up);
    return LayoutChild(parent, node.GetComponent<RectTransform>(), node);
}

Rect RectTransform::GetRect() const {
    return GetNode() ? ComputeLayout(node()).rect : Rect();
}

Affine2 RectTransform::LocalToScreen() const {
    return GetNode() ? ComputeLayout(node()).toScreen : Affine2();
}

void RectTransform::GetScreenCorners(Vector2 out[4]) const {
    RectLayout l = GetNode() ? ComputeLayout(node()) : RectLayout{};
    Rect r = l.rect;
    out[0] = l.toScreen.MultiplyPoint({r.x, r.y});
    out[1] = l.toScreen.MultiplyPoint({r.x, r.y + r.height});
    out[2] = l.toScreen.MultiplyPoint({r.x + r.width, r.y + r.height});
    out[3] = l.toScreen.MultiplyPoint({r.x + r.width, r.y});
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    if (!GetNode()) return false;
    RectLayout l = ComputeLayout(node());
    Affine2 inv;
    return l.toScreen.TryInverse(inv) && l.rect.Contains(inv.MultiplyPoint(screenPoint));
}

bool RectTransform::ScreenToLocal(Vector2 screenPoint, Vector2& local) const {
    if (!GetNode()) return false;
    Affine2 inv;
    if (!ComputeLayout(node()).toScreen.TryInverse(inv)) return false;
    local = inv.MultiplyPoint(screenPoint);
    return true;
}

bool RectTransform::SetScreenPosition(Vector2 screenPoint) {
    if (!GetNode()) return false;
    RectLayout parent;
    if (const Node* up = node().Parent()) parent = ComputeLayout(*up);
    Affine2 inv;
    if (!parent.toScreen.TryInverse(inv)) return false;
    // Undoes the pivot sum in LayoutChild: if the point maps to x = 130 in the parent and the
    // anchor reference is 100, the offset is 30.
    anchoredPosition = inv.MultiplyPoint(screenPoint) - AnchorReference(parent.rect);
    return true;
}

void RectTransform::SetSize(Vector2 size) {
    Vector2 parentSize{};
    if (GetNode() && node().Parent()) parentSize = ComputeLayout(*node().Parent()).rect.size();
    Vector2 span{(anchorMax.x - anchorMin.x) * parentSize.x, (anchorMax.y - anchorMin.y) * parentSize.y};
    // Holds for the parent's present size: where the anchors are apart, a later change of the
    // parent changes this size too. Without a parent the span is zero.
    sizeDelta = size - span;
}

}  // namespace engine
