/*
 * Hit-tests in the rectangle's own space; a map without an inverse counts as a miss.
 */
#include "engine/ui/Graphic.h"

namespace engine {

bool Graphic::HitTest(Vector2 screenPoint, const RectLayout& layout) const {
    Affine2 inv;
    return layout.toScreen.TryInverse(inv) && layout.rect.Contains(inv.MultiplyPoint(screenPoint));
}

}  // namespace engine
