#pragma once
// Money as the HUD shows it: whole units with comma thousands separators ("N0" in the invariant
// culture), written into storage the caller keeps so that a changing counter allocates nothing.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Room for the longest double (309 digits, 102 commas and a sign).
inline constexpr size_t kN0Capacity = 448;

// Rounds half away from zero; a value that rounds to zero is "0" (never "-0"). Infinities and NaN
// read "Infinity", "-Infinity" and "NaN".
std::string_view FormatN0(double value, std::span<char, kN0Capacity> buffer);

// out = prefix + FormatN0(value), reusing out's storage.
void AssignN0(std::string& out, std::string_view prefix, double value);
