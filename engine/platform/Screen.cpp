#include "engine/platform/Screen.h"

namespace engine {

void Screen::SetResolution(int width, int height, bool fullScreen) {
    state_.width = width < 1 ? 1 : width;
    state_.height = height < 1 ? 1 : height;
    state_.fullScreen = fullScreen;
}

Rect Screen::safeArea() {
    const Rect& a = state_.safeArea;
    const int w = state_.safeAreaWidth > 0 ? state_.safeAreaWidth : state_.nativeWidth;
    const int h = state_.safeAreaHeight > 0 ? state_.safeAreaHeight : state_.nativeHeight;
    if (a.width <= 0 || a.height <= 0 || w <= 0 || h <= 0)
        return Rect(0, 0, static_cast<float>(state_.width), static_cast<float>(state_.height));
    float sx = static_cast<float>(state_.width) / static_cast<float>(w);
    float sy = static_cast<float>(state_.height) / static_cast<float>(h);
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
