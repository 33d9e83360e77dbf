/*
 * Lays out a canvas and flattens its node tree into a list of graphics. Rebuild starts from
 * RootLayout, which depends on the screen size and scale, and Walk carries layout, alpha and group
 * flags down to the children. The list runs parents first, then children in order, and reflects
 * the tree as it was at the last Rebuild. GetGroupState works out group settings for a single node
 * by climbing its parents instead.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/scene/Node.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace engine {

// Blends the width and height ratios on a log scale, so doubling one and halving the other cancel
// out. With reference 800x600, screen 1600x300 and match 0.5, the logs are 1 and -1, their middle
// is 0 and the factor is 1; a plain average would give 1.25.
float CalcCanvasScaleFactor(Vector2 screenSize, Vector2 referenceResolution, float matchWidthOrHeight) {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0)
        return 1;
    float logW = std::log2(screenSize.x / referenceResolution.x);
    float logH = std::log2(screenSize.y / referenceResolution.y);
    float t = matchWidthOrHeight < 0 ? 0 : (matchWidthOrHeight > 1 ? 1 : matchWidthOrHeight);
    return std::exp2(logW + (logH - logW) * t);
}

void Canvas::Fields(FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "renderMode", renderMode);
    Visit(v, "sortingOrder", sortingOrder);
    Visit(v, "scaleMode", scaleMode);
    Visit(v, "scaleFactor", scaleFactor);
    Visit(v, "referenceResolution", referenceResolution);
    Visit(v, "matchWidthOrHeight", matchWidthOrHeight);
    Visit(v, "worldCamera", worldCamera);
}

bool Canvas::IsRootCanvas() const {
    if (!GetNode()) return true;
    for (const Node* n = node().Parent(); n; n = n->Parent())
        if (n->GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::SetScreenSize(Vector2 pixels) {
    screenSize_.value = pixels;
}

Vector2 Canvas::ScreenSize() const {
    Vector2 s = screenSize_.value;
    return (s.x > 0 && s.y > 0) ? s : referenceResolution;
}

float Canvas::ScaleFactor() const {
    float s = scaleMode == ScaleMode::ScaleWithScreenSize
                  ? CalcCanvasScaleFactor(ScreenSize(), referenceResolution, matchWidthOrHeight)
                  : scaleFactor;
    // RootLayout divides by this, so zero or a negative factor becomes 1.
    return s > 0 ? s : 1;
}

RectLayout Canvas::RootLayout() const {
    Vector2 screen = ScreenSize();
    float scale = ScaleFactor();
    Vector2 size = screen / scale;
    Vector2 pivot{0.5f, 0.5f};
    if (GetNode())
        if (const auto* rt = node().GetComponent<RectTransform>()) pivot = rt->pivot;
    RectLayout l;
    // The pivot is the local origin. For a 1600x1200 screen at scale 2 with a centred pivot, x
    // starts at -400, and -400 * 2 + 800 lands on screen x 0.
    l.rect = Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
    l.toScreen =
        Affine2::Translate({pivot.x * screen.x, pivot.y * screen.y}) * Affine2::Scale({scale, scale});
    return l;
}

void Canvas::Rebuild() {
    auto& list = elements_.value;
    list.clear();
    if (!GetNode()) return;
    Walk(node(), RootLayout(), 1, true, true, true);
}

void Canvas::Walk(Node& n, const RectLayout& parentLayout, float alpha, bool interactable, bool blocks,
                  bool isRoot) {
    if (!n.ActiveSelf() || n.DestroyRequested()) return;
    RectLayout layout = isRoot ? parentLayout : LayoutChild(parentLayout, n.GetComponent<RectTransform>(), n);
    if (!isRoot)
        if (const Canvas* nested = n.GetComponent<Canvas>(); nested && !nested->enabled) return;
    if (const CanvasGroup* g = n.GetComponent<CanvasGroup>(); g && g->enabled) {
        if (g->ignoreParentGroups) {
            alpha = g->alpha;
            interactable = g->interactable;
            blocks = g->blocksRaycasts;
        } else {
            alpha *= g->alpha;
            interactable = interactable && g->interactable;
            blocks = blocks && g->blocksRaycasts;
        }
    }
    for (size_t i = 0; i < n.ComponentCount(); ++i) {
        Component* c = n.ComponentAt(i);
        if (c->DestroyRequested()) continue;
        // Tinting happens before the enabled check below, so a Rebuild also updates selectables
        // that add no element.
        if (auto* s = dynamic_cast<Selectable*>(c)) s->ApplyTint(interactable);
        auto* g = dynamic_cast<Graphic*>(c);
        if (!g || !g->enabled) continue;
        CanvasElement e;
        e.graphic = g;
        e.layout = layout;
        e.alpha = alpha;
        e.blocksRaycasts = blocks;
        e.depth = static_cast<int>(elements_.value.size());
        elements_.value.push_back(e);
    }
    for (size_t i = 0; i < n.ChildCount(); ++i) Walk(*n.Child(i), layout, alpha, interactable, blocks, false);
}

GroupState GetGroupState(const Node& node) {
    GroupState s;
    for (const Node* n = &node; n; n = n->Parent()) {
        const CanvasGroup* g = n->GetComponent<CanvasGroup>();
        if (!g || !g->enabled) continue;
        s.alpha *= g->alpha;
        s.interactable = s.interactable && g->interactable;
        s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
        if (g->ignoreParentGroups) break;
    }
    return s;
}

}  // namespace engine
