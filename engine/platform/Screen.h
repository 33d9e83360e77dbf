#pragma once
// Facts about the screen the game draws to. The display is the only writer (plus SetResolution and
// SetTargetFrameRate, which the game calls); everyone else reads.
//
// width/height are the rendering resolution in pixels: the window's drawable size unless the game
// chose a lower one with SetResolution, in which case frames are rendered at that size and scaled
// up to the window. Pointer positions are reported in these pixels, origin at the lower left.
#include "engine/core/Rect.h"

namespace engine {

struct ScreenState {
    int width = 1280;
    int height = 720;
    // Size of the window's drawable (the physical screen on a phone).
    int nativeWidth = 1280;
    int nativeHeight = 720;
    float dpi = 96;
    int refreshRate = 60;
    bool fullScreen = false;
    // -1: as fast as the display presents (vsync); otherwise frames per second the loop aims at.
    int targetFrameRate = -1;
    // Area not covered by notches or rounded corners, in pixels of a screen of safeAreaWidth x
    // safeAreaHeight (0: the native size); empty means the whole screen. Read through
    // Screen::safeArea(), which follows a lowered rendering resolution and a window smaller than the
    // phone it stands for.
    Rect safeArea;
    int safeAreaWidth = 0;
    int safeAreaHeight = 0;
};

class Screen {
public:
    static int width() { return state_.width; }
    static int height() { return state_.height; }
    static float dpi() { return state_.dpi; }
    static int currentRefreshRate() { return state_.refreshRate; }
    static bool fullScreen() { return state_.fullScreen; }
    // In rendering pixels, like pointer positions.
    static Rect safeArea();
    static int nativeWidth() { return state_.nativeWidth; }
    static int nativeHeight() { return state_.nativeHeight; }

    // Renders at width x height from now on (clamped to at least 1x1); the window keeps its size.
    static void SetResolution(int width, int height, bool fullScreen);
    static int targetFrameRate() { return state_.targetFrameRate; }
    static void SetTargetFrameRate(int fps) { state_.targetFrameRate = fps <= 0 ? -1 : fps; }

    // For the display and for tests.
    static ScreenState& State() { return state_; }
    static void Reset() { state_ = ScreenState{}; }
    // The window's drawable changed size: the rendering resolution follows it.
    static void SetNativeSize(int width, int height);

private:
    static inline ScreenState state_{};
};

}  // namespace engine
