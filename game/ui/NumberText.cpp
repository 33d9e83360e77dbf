/*
 * Writes a double as a whole number with comma separators into the caller's buffer, from which
 * AssignN0 copies it behind a prefix into a string.
 */
#include "game/ui/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/NumberText.h"

// The returned view points into buffer, so it must not outlive it.
std::string_view FormatN0(double value, std::span<char, kN0Capacity> buffer) {
    auto literal = [&](std::string_view s) {
        std::memcpy(buffer.data(), s.data(), s.size());
        return std::string_view(buffer.data(), s.size());
    };
    if (std::isnan(value)) return literal("NaN");
    if (std::isinf(value)) return literal(value > 0 ? "Infinity" : "-Infinity");
    double rounded = std::round(value);
    if (rounded == 0) return literal("0");

    char digits[320];
    auto [end, ec] = engine::NumberText::ToCharsFixed(digits, digits + sizeof digits, std::fabs(rounded), 0);
    if (ec != std::errc()) return literal("NaN");  // cannot happen for a finite double
    size_t n = static_cast<size_t>(end - digits);
    size_t out = 0;
    if (rounded < 0) buffer[out++] = '-';
    for (size_t i = 0; i < n; ++i) {
        buffer[out++] = digits[i];
        // A comma follows when the digits still to come form whole groups of three: 1234567 has 6
        // left after the 1 and 3 after the 4, giving 1,234,567.
        size_t left = n - i - 1;
        if (left > 0 && left % 3 == 0) buffer[out++] = ',';
    }
    return {buffer.data(), out};
}

void AssignN0(std::string& out, std::string_view prefix, double value) {
    char buffer[kN0Capacity];
    std::string_view digits = FormatN0(value, std::span<char, kN0Capacity>(buffer));
    out.assign(prefix);
    out.append(digits);
}
