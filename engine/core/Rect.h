#pragma once
// Axis-aligned 2D rectangle: position of the lower-left corner and size (y up).
#include "engine/core/Fields.h"
#include "engine/core/Vector2.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 position() const { return {x, y}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half-open on the far edges, like pixel ranges.
    constexpr bool Contains(Vector2 p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    constexpr bool operator==(const Rect&) const = default;

    void Fields(FieldVisitor& v) {
        Visit(v, "x", x);
        Visit(v, "y", y);
        Visit(v, "width", width);
        Visit(v, "height", height);
    }
};

}  // namespace engine
