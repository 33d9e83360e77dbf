#pragma once
// Floating-point numbers to and from text with the exact results of std::to_chars and
// std::from_chars, on every C++ library we build with. Some (the web's) have only the integer
// forms; there the same text comes from the C library's correctly rounded printf and strtod, so a
// save, a log line or a summary reads the same byte for byte on every build.
#include <system_error>

namespace engine::NumberText {

// Same members as std::to_chars_result / std::from_chars_result, so call sites read alike.
struct ToResult {
    char* ptr;
    std::errc ec;
};
struct FromResult {
    const char* ptr;
    std::errc ec;
};

// Shortest text that reads back to the same value: std::to_chars(first, last, v).
ToResult ToChars(char* first, char* last, float v);
ToResult ToChars(char* first, char* last, double v);
// std::to_chars(first, last, v, std::chars_format::general, precision).
ToResult ToCharsGeneral(char* first, char* last, float v, int precision);
ToResult ToCharsGeneral(char* first, char* last, double v, int precision);
// std::to_chars(first, last, v, std::chars_format::fixed, precision).
ToResult ToCharsFixed(char* first, char* last, double v, int precision);
// std::from_chars(first, last, v): no leading blanks or '+', no hex; v is left alone on failure
// and when the text is out of range.
FromResult FromChars(const char* first, const char* last, float& v);
FromResult FromChars(const char* first, const char* last, double& v);

// The printf/strtod forms themselves, on every build, so tests compare them with the library's.
namespace portable {
ToResult ToChars(char* first, char* last, float v);
ToResult ToChars(char* first, char* last, double v);
ToResult ToCharsGeneral(char* first, char* last, double v, int precision);
ToResult ToCharsFixed(char* first, char* last, double v, int precision);
FromResult FromChars(const char* first, const char* last, float& v);
FromResult FromChars(const char* first, const char* last, double& v);
}  // namespace portable

}  // namespace engine::NumberText
