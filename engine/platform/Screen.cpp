/*
 * Keeps the rendering size and the drawable's native size, clamping both to at least 1, and scales
 * the safe area from native to rendering pixels.
 */
#include "engine/platform/Screen.h"

namespace engine {

void Screen::SetResolution(int width, int height, bool fullScreen) {
    state_.width = width < 1 ? 1 : width;
    state_.height = height < 1 ? 1 : height;
    state_.fullScreen = fullScreen;
}

Rect Screen::safeArea() {
    const Rect& a = state_.safeArea;
    if (a.width <= 0 || a.height <= 0 || state_.nativeWidth <= 0 || state_.nativeHeight <= 0)
        return Rect(0, 0, static_cast<float>(state_.width), static_cast<float>(state_.height));
    // Native width 2000 rendered at 1000 gives 0.5, so an inset of 100 becomes 50.
    float sx = static_cast<float>(state_.width) / static_cast<float>(state_.nativeWidth);
    float sy = static_cast<float>(state_.height) / static_cast<float>(state_.nativeHeight);
    return Rect(a.x * sx, a.y * sy, a.width * sx, a.height * sy);
}

void Screen::SetNativeSize(int width, int height) {
    state_.nativeWidth = width < 1 ? 1 : width;
    state_.nativeHeight = height < 1 ? 1 : height;
    // Replaces a size chosen with SetResolution, which must be called again to lower it.
    state_.width = state_.nativeWidth;
    state_.height = state_.nativeHeight;
}

}  // namespace engine
