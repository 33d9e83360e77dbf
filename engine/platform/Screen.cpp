#include "engine/platform/Screen.h"

namespace engine {

void Screen::SetResolution(int width, int height, bool fullScreen) {
    state_.width = width < 1 ? 1 : width;
    state_.height = height < 1 ? 1 : height;
    state_.fullScreen = fullScreen;
}

void Screen::SetNativeSize(int width, int height) {
    state_.nativeWidth = width < 1 ? 1 : width;
    state_.nativeHeight = height < 1 ? 1 : height;
    state_.width = state_.nativeWidth;
    state_.height = state_.nativeHeight;
}

}  // namespace engine
