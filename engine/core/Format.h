#pragma once
// Number formatting used by log lines and the HUD.
#include <string>

namespace engine::Format {

// Fixed decimals, like "F2": 3.14159 -> "3.14".
std::string F(double value, int decimals);
// Thousands separators, no decimals, like "N0": 1234.5 -> "1,235".
std::string N0(double value);
// "True" / "False".
inline const char* Bool(bool b) {
    return b ? "True" : "False";
}
// Shortest text that reads back to the same float / double.
std::string Str(float value);
std::string Str(double value);
inline std::string Str(int value) {
    return std::to_string(value);
}
inline std::string Str(long long value) {
    return std::to_string(value);
}

}  // namespace engine::Format
