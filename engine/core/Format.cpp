/*
 * Turns numbers into text for display: fixed decimals, grouped whole numbers, or the shortest
 * form. Ties round away from zero in both rounding forms.
 */
#include "engine/core/Format.h"

#include <cmath>
#include <cstdio>

#include "engine/core/NumberText.h"

namespace engine::Format {

std::string F(double value, int decimals) {
    char buf[400];
    // printf rounds an exact tie (0.125 to two places) to even; the game's format rounds it away
    // from zero. A tie shows as a 5 followed by zeros only in the exact expansion.
    if (std::isfinite(value) && decimals >= 0 && decimals < 40) {
        int n = std::snprintf(buf, sizeof buf, "%.*f", decimals + 30, value);
        if (n > 0 && n < static_cast<int>(sizeof buf)) {
            std::string exact(buf, static_cast<size_t>(n));
            // Index of the first digit to be dropped, as the text has 30 digits more than asked
            // for. For 0.125 to two places it is index 4, the 5; only zeros follow, so the value
            // moves one step away from zero and prints as 0.13.
            size_t cut = exact.size() - 30;
            if (exact[cut] == '5' && exact.find_first_not_of('0', cut + 1) == std::string::npos)
                value = std::nextafter(value, value < 0 ? -INFINITY : INFINITY);
        }
    }
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s(buf);
    // Drops the sign when only zeros are left, so -0.001 to two places gives 0.00 rather than
    // -0.00.
    if (s == "-0" || (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos))
        s.erase(0, 1);
    return s;
}

std::string N0(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    double r = std::round(value);  // half away from zero
    // Tested after rounding, so -0.4 prints as 0 without a sign.
    bool negative = r < 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", std::fabs(r));
    std::string digits(buf), out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        int left = n - i - 1;
        // A comma goes in wherever a multiple of three digits remains: in 1234567 after the 1 (six
        // left) and after the 4 (three left).
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return negative ? "-" + out : out;
}

// A template so that a float is converted as a float; widened to double first, it would need more
// digits to read back.
template <class T>
static std::string Shortest(T v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto res = NumberText::ToChars(buf, buf + sizeof buf, v);
    // The end pointer sets the length, so no terminator is needed in the buffer.
    return std::string(buf, res.ptr);
}

std::string Str(float value) {
    return Shortest(value);
}
std::string Str(double value) {
    return Shortest(value);
}

}  // namespace engine::Format
