/*
 * Describes a box by centre and size, and derives its corners on demand. Changes go through the
 * corners: Encapsulate widens them and SetMinMax turns them back into centre and size.
 */
#pragma once
#include "engine/core/Vector3.h"

namespace engine {

// Axis-aligned box given by centre and size.
struct Bounds {
    Vector3 center;
    Vector3 size;

    constexpr Bounds() = default;
    constexpr Bounds(Vector3 c, Vector3 s) : center(c), size(s) {}

    Vector3 Extents() const { return size * 0.5f; }
    Vector3 Min() const { return center - Extents(); }
    Vector3 Max() const { return center + Extents(); }
    void SetMinMax(Vector3 mn, Vector3 mx) {
        size = mx - mn;
        // Uses the size just set, so the order matters: corners -1 and 3 give size 4 and centre 1.
        center = mn + size * 0.5f;
    }
    // The box only grows; a point inside leaves the corners where they are.
    void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(Min(), p), Vector3::Max(Max(), p)); }
    void Encapsulate(const Bounds& b) {
        Encapsulate(b.Min());
        Encapsulate(b.Max());
    }
    bool Contains(Vector3 p) const {
        Vector3 mn = Min(), mx = Max();
        // Points on the faces count as inside.
        return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
    }
    // Clamps each axis on its own, so a point inside comes back unchanged.
    Vector3 ClosestPoint(Vector3 p) const { return Vector3::Max(Min(), Vector3::Min(Max(), p)); }
    constexpr bool operator==(const Bounds&) const = default;
};

}  // namespace engine
