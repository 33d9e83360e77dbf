/*
 * Converts floating-point numbers to text and back, picking at compile time between the standard
 * library's conversions and the portable ones. The portable writers build the whole text first and
 * hand it to Put, which copies it only if it fits. The portable readers let Scan find how far the
 * number reaches, then convert a copy of just that part. Results carry a pointer and an error
 * code; written text gets no terminator. The portable path needs a numeric locale whose decimal
 * point is '.'.
 */
#include "engine/core/NumberText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine::NumberText {

namespace portable {

namespace {

// All or nothing: text that does not fit leaves the buffer untouched and returns last. A text that
// fills the range exactly is accepted.
ToResult Put(char* first, char* last, const char* text, size_t n) {
    if (static_cast<size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc{}};
}

ToResult Put(char* first, char* last, const std::string& text) {
    return Put(first, last, text.data(), text.size());
}

// "inf", "-inf", "nan", "-nan", as the library writes them; empty for a finite value.
const char* NonFinite(double v) {
    // A NaN compares false with everything, so its sign has to come from signbit.
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    return nullptr;
}

// A float is read with strtof directly; going through double would round twice and could land on a
// neighbouring float.
template <class T>
T Parse(const char* text) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// A decimal d.ddd x 10^exponent with count significant digits.
struct Decimal {
    // Not terminated, so count must go with every use.
    char digits[24];
    int count = 0;
    int exponent = 0;
};

// printf's "%.*e" text split into digits and exponent.
Decimal Split(const char* e) {
    // "1.25e-07" becomes digits 125, count 3, exponent -7.
    Decimal d;
    const char* p = e;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits[d.count++] = *p;
    d.exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    return d;
}

std::string Scientific(const Decimal& d) {
    std::string s(1, d.digits[0]);
    if (d.count > 1) {
        s += '.';
        s.append(d.digits + 1, static_cast<size_t>(d.count - 1));
    }
    char exp[16];
    // The exponent has a sign and at least two digits, so digits 125 with exponent 7 read
    // "1.25e+07".
    std::snprintf(exp, sizeof exp, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    return s + exp;
}

// One unit more (+1) or less (-1) in the last digit.
Decimal Step(Decimal d, int direction) {
    // Trailing nines turn to zeros when stepping up, and trailing zeros to nines when stepping
    // down, until a digit can absorb the carry or borrow.
    int i = d.count - 1;
    if (direction > 0) {
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // All digits were nines: 9.99e2 steps up to 1.00e3, with the count unchanged.
            d.digits[0] = '1';
            ++d.exponent;
        }
    } else {
        while (i >= 0 && d.digits[i] == '0') d.digits[i--] = '9';
        --d.digits[i];  // the first digit is never 0, so i >= 0 here
        // The borrow emptied the first digit: 1.00e3 becomes 0.99, is shifted left and filled with
        // a 9, giving 9.99e2.
        if (d.digits[0] == '0') {
            std::memmove(d.digits, d.digits + 1, static_cast<size_t>(d.count - 1));
            d.digits[d.count - 1] = '9';
            --d.exponent;
        }
    }
    return d;
}

// Fewest significant digits that read back to v (finite, positive); among those the nearest.
template <class T>
Decimal Shortest(T v) {
    // 9 digits identify any float and 17 any double, so the last round of the loop reads back to v
    // at the latest.
    constexpr int kMaxDigits = std::is_same_v<T, float> ? 9 : 17;
    char buf[48];
    Decimal d;
    for (int p = 1; p <= kMaxDigits; ++p) {
        // Widening to double is exact, so a float prints its own digits.
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(v));
        d = Split(buf);
        const T back = Parse<T>(buf);
        if (back == v) return d;
        // The nearest p-digit decimal lies outside v's rounding interval. Next to a power of two
        // that interval is lopsided, and the p-digit neighbour on v's other side may still be in.
        Decimal other = Step(d, back < v ? 1 : -1);
        if (Parse<T>(Scientific(other).c_str()) == v) return other;
    }
    return d;
}

// Writes sign, then the shorter of fixed and scientific notation. Zero and non-finite values leave
// early because Shortest takes only finite positive numbers.
template <class T>
ToResult ShortestText(char* first, char* last, T v) {
    if (const char* s = NonFinite(v)) return Put(first, last, s, std::strlen(s));
    // Uses signbit rather than v < 0, so negative zero prints as "-0".
    std::string sign = std::signbit(v) ? "-" : "";
    if (v == 0) return Put(first, last, sign + "0");
    const Decimal d = Shortest(std::fabs(v));
    const std::string scientific = Scientific(d);
    // Fixed notation wins unless it is longer; an integer past the digits prints its exact value.
    std::string fixed;
    // No digit falls after the point. Printing the value itself matters for a float of 2^30: its
    // shortest digits are 10737418, and padding them would give 1073741800 instead of 1073741824.
    if (d.exponent >= d.count - 1) {
        // The largest double has 309 digits before the point, so this holds any value.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(std::fabs(v)));
        fixed = buf;
    } else if (d.exponent >= 0) {
        // The point falls inside the digits: 125 with exponent 1 gives "12.5".
        fixed.assign(d.digits, static_cast<size_t>(d.exponent + 1));
        fixed += '.';
        fixed.append(d.digits + d.exponent + 1, static_cast<size_t>(d.count - d.exponent - 1));
    } else {
        // Digits 125 with exponent -3 get two zeros after the point: "0.00125".
        fixed = "0.";
        fixed.append(static_cast<size_t>(-d.exponent - 1), '0');
        fixed.append(d.digits, static_cast<size_t>(d.count));
    }
    // A tie goes to fixed: 0.001 stays "0.001" against "1e-03", while 0.0001 becomes "1e-04", one
    // character shorter.
    return Put(first, last, sign + (fixed.size() <= scientific.size() ? fixed : scientific));
}

// Formats into a small stack buffer, then once more into a string of the exact size if that was
// too short. 1e100 with two decimals takes 104 characters and needs the second pass.
ToResult Printf(char* first, char* last, const char* format, int precision, double v) {
    if (const char* s = NonFinite(v)) return Put(first, last, s, std::strlen(s));
    char small[64];
    int n = std::snprintf(small, sizeof small, format, precision, v);
    if (n < 0) return {last, std::errc::value_too_large};
    // n leaves out the terminator, so n equal to the buffer size already means the text was cut.
    if (static_cast<size_t>(n) < sizeof small) return Put(first, last, small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format, precision, v);
    return Put(first, last, big.data(), static_cast<size_t>(n));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Compares without regard to case; word itself must be lower case. It checks last before each
// read, as the input need not be terminated.
bool StartsWithWord(const char* p, const char* last, const char* word) {
    for (; *word; ++word, ++p) {
        if (p == last) return false;
        char c = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
        if (c != *word) return false;
    }
    return true;
}

// End of the longest prefix of [first, last) that from_chars reads, or first when there is none.
const char* Scan(const char* first, const char* last) {
    const char* p = first;
    // Only a minus is skipped. A leading '+' or blank therefore finds no digits and yields no
    // number.
    if (p != last && *p == '-') ++p;
    // Must be tried before "inf", or "infinity" would end after three characters.
    if (StartsWithWord(p, last, "infinity")) return p + 8;
    if (StartsWithWord(p, last, "inf")) return p + 3;
    if (StartsWithWord(p, last, "nan")) {
        p += 3;
        const char* q = p;
        // The bracketed part counts only when closed: "nan(ab" ends right after "nan".
        if (q != last && *q == '(') {
            ++q;
            while (q != last &&
                   (IsDigit(*q) || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || *q == '_'))
                ++q;
            if (q != last && *q == ')') return q + 1;
        }
        return p;
    }
    // Counts digits on both sides of the point, so "5." and ".5" are numbers but "." is not.
    int digits = 0;
    while (p != last && IsDigit(*p)) ++p, ++digits;
    if (p != last && *p == '.') {
        ++p;
        while (p != last && IsDigit(*p)) ++p, ++digits;
    }
    if (digits == 0) return first;
    if (p != last && (*p == 'e' || *p == 'E')) {
        // The exponent is taken only if a digit follows: "1e+" ends after the 1.
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && IsDigit(*q)) {
            while (q != last && IsDigit(*q)) ++q;
            p = q;
        }
    }
    return p;
}

template <class T>
FromResult ParseText(const char* first, const char* last, T& v) {
    const char* end = Scan(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    // The copy gives strtod its terminator and shows it only what Scan accepted. For "0x10" that
    // is just "0", so hex is never read.
    const std::string text(first, end);
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be mistaken for a new one.
    errno = 0;
    char* stop = nullptr;
    T value;
    if constexpr (std::is_same_v<T, float>)
        value = std::strtof(text.c_str(), &stop);
    else
        value = std::strtod(text.c_str(), &stop);
    // Tells overflow, as in "1e999", from an infinity that was spelled out, looking past a minus
    // sign.
    const bool infinite = std::isinf(value) && !StartsWithWord(first + (*first == '-'), end, "inf");
    // Gradual underflow is a value; only a number that rounds to zero or past the largest is not.
    if (infinite || (errno == ERANGE && value == 0)) return {end, std::errc::result_out_of_range};
    // Assigned only after the checks, so a failed read leaves the caller's value as it was.
    v = value;
    return {end, std::errc{}};
}

}  // namespace

// Keeps the type as float: 0.1f prints "0.1", while the same value as a double needs
// "0.10000000149011612".
ToResult ToChars(char* first, char* last, float v) {
    return ShortestText(first, last, v);
}
ToResult ToChars(char* first, char* last, double v) {
    return ShortestText(first, last, v);
}
ToResult ToCharsGeneral(char* first, char* last, double v, int precision) {
    return Printf(first, last, "%.*g", precision, v);
}
ToResult ToCharsFixed(char* first, char* last, double v, int precision) {
    return Printf(first, last, "%.*f", precision, v);
}
FromResult FromChars(const char* first, const char* last, float& v) {
    return ParseText(first, last, v);
}
FromResult FromChars(const char* first, const char* last, double& v) {
    return ParseText(first, last, v);
}

}  // namespace portable

// The library's own forms where it has them (the desktop's); the portable ones elsewhere.
#if defined(__cpp_lib_to_chars)
namespace {
ToResult Of(std::to_chars_result r) {
    return {r.ptr, r.ec};
}
FromResult Of(std::from_chars_result r) {
    return {r.ptr, r.ec};
}
}  // namespace
ToResult ToChars(char* first, char* last, float v) {
    return Of(std::to_chars(first, last, v));
}
ToResult ToChars(char* first, char* last, double v) {
    return Of(std::to_chars(first, last, v));
}
ToResult ToCharsGeneral(char* first, char* last, float v, int precision) {
    return Of(std::to_chars(first, last, v, std::chars_format::general, precision));
}
ToResult ToCharsGeneral(char* first, char* last, double v, int precision) {
    return Of(std::to_chars(first, last, v, std::chars_format::general, precision));
}
ToResult ToCharsFixed(char* first, char* last, double v, int precision) {
    return Of(std::to_chars(first, last, v, std::chars_format::fixed, precision));
}
FromResult FromChars(const char* first, const char* last, float& v) {
    return Of(std::from_chars(first, last, v));
}
FromResult FromChars(const char* first, const char* last, double& v) {
    return Of(std::from_chars(first, last, v));
}
#else
ToResult ToChars(char* first, char* last, float v) {
    return portable::ToChars(first, last, v);
}
ToResult ToChars(char* first, char* last, double v) {
    return portable::ToChars(first, last, v);
}
// Widening is exact, so rounding to the given precision yields the float's own digits.
ToResult ToCharsGeneral(char* first, char* last, float v, int precision) {
    return portable::ToCharsGeneral(first, last, static_cast<double>(v), precision);
}
ToResult ToCharsGeneral(char* first, char* last, double v, int precision) {
    return portable::ToCharsGeneral(first, last, v, precision);
}
ToResult ToCharsFixed(char* first, char* last, double v, int precision) {
    return portable::ToCharsFixed(first, last, v, precision);
}
FromResult FromChars(const char* first, const char* last, float& v) {
    return portable::FromChars(first, last, v);
}
FromResult FromChars(const char* first, const char* last, double& v) {
    return portable::FromChars(first, last, v);
}
#endif

}  // namespace engine::NumberText
