/*
 * Turns a WIDTHxHEIGHT[@DPI] text into a DeviceScreen. The text is cut at the first '@' and then
 * at the first x, and each piece goes through the same strict number check.
 */
#include "app/Device.h"

#include <charconv>

namespace {

constexpr int kMaxSide = 16384;
constexpr int kMaxDpi = 2000;

// A whole decimal number filling the text, within [1, max].
std::optional<int> ParsePositive(std::string_view text, int max) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is not part of the number, so ptr != end
    // refuses "1080p"; a number too big for int is reported in ec.
    if (text.empty() || ec != std::errc() || ptr != end || value < 1 || value > max) return std::nullopt;
    return value;
}

}  // namespace

std::optional<DeviceScreen> ParseDevice(std::string_view text, std::string& error) {
    const std::string shown = "'" + std::string(text) + "'";
    std::string_view size = text, dpi;
    if (size_t at = text.find('@'); at != std::string_view::npos) {
        size = text.substr(0, at);
        dpi = text.substr(at + 1);
        // "1080x2340@" ends here, so further down an empty dpi can only mean that there was no
        // '@'.
        if (dpi.empty()) {
            error = "--device " + shown + ": no dpi after '@'";
            return std::nullopt;
        }
    }
    const size_t x = size.find_first_of("xX");
    if (x == std::string_view::npos) {
        error = "--device " + shown + ": expected WIDTHxHEIGHT[@DPI]";
        return std::nullopt;
    }
    std::optional<int> w = ParsePositive(size.substr(0, x), kMaxSide);
    // "1080x2340x3" leaves "2340x3" as the height, which the number check refuses.
    std::optional<int> h = ParsePositive(size.substr(x + 1), kMaxSide);
    if (!w || !h) {
        error = "--device " + shown + ": width and height must be whole numbers from 1 to " +
                std::to_string(kMaxSide);
        return std::nullopt;
    }
    DeviceScreen screen{*w, *h, 0};
    if (!dpi.empty()) {
        std::optional<int> d = ParsePositive(dpi, kMaxDpi);
        if (!d) {
            error = "--device " + shown + ": dpi must be a whole number from 1 to " + std::to_string(kMaxDpi);
            return std::nullopt;
        }
        screen.dpi = static_cast<float>(*d);
    }
    return screen;
}
