#pragma once
// The screen of a phone, to run the game as if on it: pixel size, dpi, refresh rate and the safe
// area left by notches and rounded corners. Named presets, or "WxH[@DPI]" for any other screen.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Rect.h"

namespace engine {

struct DeviceProfile {
    std::string name;  // the preset's name, or the text it was parsed from
    int width = 0;     // portrait pixels
    int height = 0;
    float dpi = 0;
    int refreshRate = 60;
    // Insets of the safe area in pixels.
    int safeTop = 0;
    int safeBottom = 0;
    int safeLeft = 0;
    int safeRight = 0;

    // The safe area in screen pixels, origin at the lower left.
    Rect SafeArea() const;
};

std::span<const DeviceProfile> DevicePresets();
// A preset by name, or "WxH" / "WxH@DPI" (dpi 160 when absent, 60 Hz, no insets). Sizes 1..16384,
// dpi above 0 and at most 2000. Nothing for anything else.
std::optional<DeviceProfile> ParseDeviceProfile(std::string_view text);
// One line per preset, for the usage text.
std::string DevicePresetList();

// Makes Screen report this phone's dpi, refresh rate and safe area (the size comes from the
// display); the rendering resolution is left to the game.
void ApplyDeviceProfile(const DeviceProfile& profile);

}  // namespace engine
