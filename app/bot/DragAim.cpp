/*
 * Converts between screen points and view directions, and builds on that to get the aim turn from
 * a drag and the drag from a wanted turn.
 */
#include "app/bot/DragAim.h"

#include <cmath>

namespace bot {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

Vector3 ViewFromScreen(Vector2 point, const ScreenGeometry& screen) {
    const float h = screen.height;
    // Both axes are divided by the height, so a pixel means the same angle sideways and upwards.
    const float vx = (point.x - screen.width * 0.5f) / h, vy = (point.y - screen.height * 0.5f) / h;
    const float m = std::sqrt(vx * vx + vy * vy);
    // At the middle of the top edge m is 0.5, which gives half the field of view.
    const float a = m * screen.fovYRadian;
    const float nx = m > 0 ? vx / m : 0, ny = m > 0 ? vy / m : 0;
    return {std::sin(a) * nx, std::sin(a) * ny, std::cos(a)};
}

Vector2 ScreenFromView(Vector3 view, const ScreenGeometry& screen) {
    const float side = std::sqrt(view.x * view.x + view.y * view.y);
    const float a = std::atan2(side, view.z);
    const float m = screen.fovYRadian > 0 ? a / screen.fovYRadian : 0;
    const float nx = side > 0 ? view.x / side : 0, ny = side > 0 ? view.y / side : 0;
    return {screen.width * 0.5f + m * nx * screen.height, screen.height * 0.5f + m * ny * screen.height};
}

Quaternion DragTurn(Vector2 from, Vector2 to, float dragFactor, const ScreenGeometry& screen) {
    const Quaternion r = Quaternion::FromToRotation(ViewFromScreen(to, screen), ViewFromScreen(from, screen));
    // Unclamped because the factor may lie outside 0 to 1: 2 doubles the turn, -1 reverses it.
    return Quaternion::SlerpUnclamped(Quaternion::Identity(), r, dragFactor);
}

Vector2 FingerForTurn(Vector2 from, Quaternion turn, float dragFactor, const ScreenGeometry& screen) {
    // The drag's own rotation r must satisfy r^dragFactor = turn, and r carries the new point's view
    // onto the old one.
    const Quaternion r = Quaternion::SlerpUnclamped(Quaternion::Identity(), turn, 1.0f / dragFactor);
    // Since r carries the new view onto the old, its inverse carries the old view onto the new.
    return ScreenFromView(Quaternion::Inverse(r) * ViewFromScreen(from, screen), screen);
}

}  // namespace bot
