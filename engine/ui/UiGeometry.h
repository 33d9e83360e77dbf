#pragma once
// 2D shapes of the UI: rectangles in a rect's own space and the affine map to screen pixels.
#include "engine/core/Quaternion.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"

namespace engine {

// p' = (a*x + c*y + tx, b*x + d*y + ty): columns (a, b) and (c, d) are the images of the unit axes.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Affine2 Identity() { return {}; }
    static constexpr Affine2 Translate(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static constexpr Affine2 Scale(Vector2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // The rotation seen from the front: the x and y axes rotated, then flattened onto the screen
    // plane. Exact for turns about z; tilts show as the squash a camera would see.
    static Affine2 FromRotation(Quaternion q) {
        Vector3 ax = q * Vector3::Right();
        Vector3 ay = q * Vector3::Up();
        return {ax.x, ax.y, ay.x, ay.y, 0, 0};
    }

    constexpr Vector2 MultiplyPoint(Vector2 p) const {
        return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    }
    constexpr Vector2 MultiplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    constexpr Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    constexpr float Determinant() const { return a * d - b * c; }
    // A flat map (zero scale) has no inverse; it gives false and leaves out untouched.
    bool TryInverse(Affine2& out) const {
        float det = Determinant();
        if (det > -1e-12f && det < 1e-12f) return false;
        float inv = 1.0f / det;
        out = {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
        return true;
    }
};

}  // namespace engine
