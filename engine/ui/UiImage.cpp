/*
 * Draws a sprite over its rectangle, whole or partly filled. Populate settles colour, rectangle,
 * texture region and fill amount, returns early when nothing would show, and then adds triangles.
 * Shapes are built in the unit square, and QuadMap turns each point into a screen position with
 * its matching texture coordinate, so a partial fill crops the picture instead of squeezing it.
 */
#include "engine/ui/UiImage.h"

#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void UiImage::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    Visit(v, "sprite", sprite);
    Visit(v, "imageType", imageType);
    Visit(v, "fillMethod", fillMethod);
    Visit(v, "fillOrigin", fillOrigin);
    Visit(v, "fillAmount", fillAmount);
    Visit(v, "fillClockwise", fillClockwise);
    Visit(v, "preserveAspect", preserveAspect);
}

void UiImage::SetNativeSize() {
    if (!sprite || !GetNode()) return;
    // One sprite pixel becomes one UI unit; a node without a RectTransform is left as it is.
    if (auto* rt = node().GetComponent<RectTransform>()) rt->SetSize(sprite->NativeSize());
}

namespace {

// Maps a point of the unit square to screen pixels and texture coordinates.
struct QuadMap {
    Rect rect;
    Rect uv;
    // Borrowed from the element's layout, so the map must not outlive it.
    const Affine2* toScreen;
    Color32 color;
    UiVertex At(Vector2 n) const {
        Vector2 local{rect.x + n.x * rect.width, rect.y + n.y * rect.height};
        return {toScreen->MultiplyPoint(local), {uv.x + n.x * uv.width, uv.y + n.y * uv.height}, color};
    }
};

// Shrinks one side and centres the result: a 200 x 100 rectangle with a square sprite becomes 100
// x 100, moved right by 50. The size check also keeps the divisions below from meeting a zero.
Rect FitAspect(Rect r, Vector2 spriteSize) {
    if (spriteSize.x <= 0 || spriteSize.y <= 0 || r.width <= 0 || r.height <= 0) return r;
    float spriteAspect = spriteSize.x / spriteSize.y;
    if (r.width / r.height > spriteAspect) {
        float w = r.height * spriteAspect;
        return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
    }
    float h = r.width / spriteAspect;
    return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
}

// Point where a ray from the centre of the unit square at this angle leaves it.
Vector2 SquareEdge(float degrees) {
    float a = degrees * Mathf::Deg2Rad;
    float cx = std::cos(a), sy = std::sin(a);
    // The larger component reaches the edge first. At 0 degrees t is 0.5 and the point is (1,
    // 0.5); at 45 degrees t is about 0.707 and the point is the corner (1, 1).
    float t = 0.5f / std::fmax(std::fabs(cx), std::fabs(sy));
    return {0.5f + cx * t, 0.5f + sy * t};
}

void AddRadial(UiMesh& mesh, const QuadMap& map, int origin, float amount, bool clockwise) {
    static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    // Wraps origins outside 0..3, negative ones too: -1 gives 3, where a single % would leave -1
    // and index before the table.
    float start = kStart[((origin % 4) + 4) % 4];
    float sweep = 360.0f * amount;
    float sign = clockwise ? -1.0f : 1.0f;
    // Distance along the sweep to the first corner (corners sit at 45 + 90k degrees).
    float firstCorner = std::fmod(sign > 0 ? 45.0f - start : start - 45.0f, 90.0f);
    // fmod keeps the sign of its first argument. Clockwise from the right side it gives fmod(-45,
    // 90) = -45, which becomes the true distance of 45.
    if (firstCorner <= 0) firstCorner += 90.0f;

    UiVertex centre = map.At({0.5f, 0.5f});
    UiVertex prev = map.At(SquareEdge(start));
    // Each corner passed ends a triangle, since one straight edge across it would cut the corner
    // off. An amount of 0.5 sweeps 180 degrees: corners at 45 and 135, then the closing triangle,
    // three in all. A sweep that stops exactly on a corner leaves it to the closing triangle.
    for (float s = firstCorner; s < sweep; s += 90.0f) {
        UiVertex corner = map.At(SquareEdge(start + sign * s));
        mesh.AddTriangle(centre, prev, corner);
        prev = corner;
    }
    mesh.AddTriangle(centre, prev, map.At(SquareEdge(start + sign * sweep)));
}

}  // namespace

void UiImage::Populate(UiMesh& mesh, const CanvasElement& element, const UiDrawContext&) const {
    Color c = DrawColor(element.alpha);
    if (c.a <= 0) return;
    Rect r = element.layout.rect;
    if (sprite && preserveAspect) r = FitAspect(r, sprite->NativeSize());
    const Texture* tex = sprite ? sprite->texture.get() : nullptr;
    Rect uv = sprite ? sprite->UvRect() : Rect(0, 0, 1, 1);
    QuadMap map{r, uv, &element.layout.toScreen, Color32::From(c)};

    // Types other than Filled ignore fillAmount and draw whole.
    float amount = imageType == Type::Filled ? Mathf::Clamp01(fillAmount) : 1.0f;
    if (amount <= 0) return;
    mesh.SetKey(DrawKey(tex));
    if (imageType != Type::Filled || amount >= 1) {
        mesh.AddQuad(map.At({0, 0}), map.At({0, 1}), map.At({1, 1}), map.At({1, 0}));
        return;
    }
    switch (fillMethod) {
        case FillMethod::Horizontal: {
            // Origin 1 fills from the right, other values from the left: an amount of 0.3 covers
            // 0.7 to 1 or 0 to 0.3.
            float x0 = fillOrigin == 1 ? 1 - amount : 0, x1 = fillOrigin == 1 ? 1 : amount;
            mesh.AddQuad(map.At({x0, 0}), map.At({x0, 1}), map.At({x1, 1}), map.At({x1, 0}));
            break;
        }
        case FillMethod::Vertical: {
            // Likewise with origin 1 at the top and other values at the bottom, as y points up
            // here.
            float y0 = fillOrigin == 1 ? 1 - amount : 0, y1 = fillOrigin == 1 ? 1 : amount;
            mesh.AddQuad(map.At({0, y0}), map.At({0, y1}), map.At({1, y1}), map.At({1, y0}));
            break;
        }
        case FillMethod::Radial360:
            AddRadial(mesh, map, fillOrigin, amount, fillClockwise);
            break;
    }
}

}  // namespace engine
