#include "engine/platform/DeviceProfile.h"

#include <charconv>

#include "engine/platform/Screen.h"

namespace engine {

namespace {

// Common screens of the phones the game is tuned on (portrait pixels, dpi, refresh rate, insets).
const DeviceProfile kPresets[] = {
    {"phone-fhd-90", 1080, 2400, 416, 90, 118, 63, 0, 0},
    {"phone-fhd-120", 1080, 2340, 425, 120, 110, 0, 0, 0},
    {"phone-fhd-60", 1080, 2408, 400, 60, 96, 0, 0, 0},
    {"phone-notch", 1179, 2556, 460, 60, 177, 102, 0, 0},
    {"phone-small", 750, 1334, 326, 60, 60, 0, 0, 0},
    {"budget-720p", 720, 1600, 270, 60, 70, 0, 0, 0},
    {"tablet-10", 1200, 1920, 224, 60, 48, 0, 0, 0},
};

// Succeeds only if the whole text is one number: "12a", " 12", "+12" and values too big for int
// all fail. A minus sign is accepted, so callers check the range. `out` may have changed even on
// failure.
bool ReadInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

Rect DeviceProfile::SafeArea() const {
    // The origin is at the bottom, so the bottom inset is the y offset. For phone-fhd-90 this
    // gives x 0, y 63, width 1080 and height 2400 - 118 - 63 = 2219.
    return Rect(static_cast<float>(safeLeft), static_cast<float>(safeBottom),
                static_cast<float>(width - safeLeft - safeRight),
                static_cast<float>(height - safeTop - safeBottom));
}

std::span<const DeviceProfile> DevicePresets() {
    return kPresets;
}

std::optional<DeviceProfile> ParseDeviceProfile(std::string_view text) {
    for (const DeviceProfile& p : kPresets)
        if (p.name == text) return p;
    size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    // In "1080x2400@400" x is 4 and at is 9, so the height is the four characters from 5. An '@'
    // before the 'x' stays in the width text and makes it fail.
    size_t at = text.find('@', x);
    DeviceProfile p;
    p.name = std::string(text);
    p.dpi = 160;
    if (!ReadInt(text.substr(0, x), p.width)) return std::nullopt;
    if (!ReadInt(text.substr(x + 1, at == std::string_view::npos ? std::string_view::npos : at - x - 1),
                 p.height))
        return std::nullopt;
    if (at != std::string_view::npos) {
        int dpi = 0;
        // A trailing '@' with nothing after it is refused too, rather than falling back to 160.
        if (!ReadInt(text.substr(at + 1), dpi) || dpi <= 0 || dpi > 2000) return std::nullopt;
        p.dpi = static_cast<float>(dpi);
    }
    if (p.width < 1 || p.width > 16384 || p.height < 1 || p.height > 16384) return std::nullopt;
    return p;
}

std::string DevicePresetList() {
    std::string s;
    for (const DeviceProfile& p : kPresets) {
        // Pads names to 14 columns, with at least one space after a longer name.
        s += "  " + p.name + std::string(p.name.size() < 14 ? 14 - p.name.size() : 1, ' ') +
             std::to_string(p.width) + "x" + std::to_string(p.height) + " @" +
             std::to_string(static_cast<int>(p.dpi)) + " dpi, " + std::to_string(p.refreshRate) + " Hz\n";
    }
    return s;
}

void ApplyDeviceProfile(const DeviceProfile& profile) {
    ScreenState& s = Screen::State();
    s.dpi = profile.dpi;
    s.refreshRate = profile.refreshRate;
    // In the phone's pixels: a window that shows the phone smaller scales the insets with it.
    s.safeArea = profile.SafeArea();
    s.safeAreaWidth = profile.width;
    s.safeAreaHeight = profile.height;
}

}  // namespace engine
