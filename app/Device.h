#pragma once
// The screen a run pretends to have: --device WxH[@DPI].
#include <optional>
#include <string>
#include <string_view>

struct DeviceScreen {
    int width = 0;
    int height = 0;
    float dpi = 0;  // 0: whatever the display reports
};

// "1080x2340" or "1080x2340@420". Empty, with the reason in error, when the text is not one of those
// or a number is out of range (sides 1..16384 pixels, dpi up to 2000).
std::optional<DeviceScreen> ParseDevice(std::string_view text, std::string& error);
