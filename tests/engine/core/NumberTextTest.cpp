// The printf/strtod number text must read and write exactly what the C++ library's charconv does:
// saves, logs and summaries are compared byte for byte between builds that use one or the other.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/BitCast.h"
#include "engine/core/NumberText.h"

namespace nt = engine::NumberText::portable;

namespace {

// The expected text: std::to_chars without a format writes the shortest digits that read back as
// the same value. It adds no terminator, so the string is cut at r.ptr.
template <class T>
std::string Library(T v) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The text under test, made the same way. The error code is checked here, so a conversion that
// fails is reported even if the characters it left happen to match.
template <class T>
std::string Portable(T v) {
    char buf[400];
    auto r = nt::ToChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc{});
    return std::string(buf, r.ptr);
}

// Values that stress the choices: fixed against scientific, integers past the digits, powers of
// two (lopsided rounding intervals), subnormals, the extremes, and the game's own numbers.
template <class T>
std::vector<T> Edges() {
    using L = std::numeric_limits<T>;
    // The float literals are deliberate for double as well: 0.1f widened to double is
    // 0.10000000149011612, which needs all 17 digits.
    std::vector<T> v = {0,           1,
                        -1,          0.1f,
                        440,         4.4e2f,
                        1e-7f,       123456,
                        1234567,     1e15f,
                        1e16f,       1e21f,
                        1e22f,       0.3f,
                        2.5f,        L::min(),
                        L::max(),    L::denorm_min(),
                        L::lowest(), L::epsilon(),
                        1.0f / 3,    100000,
                        1e5f,        1e6f,
                        0.001f,      0.0001f,
                        12.5f,       -0.0f};
    // Covers each power of two the type can hold, from the smallest subnormal up. For float that
    // is -125 - 24 = -149 to 127.
    for (int e = L::min_exponent - L::digits; e < L::max_exponent; ++e) v.push_back(std::ldexp(T(1), e));
    if constexpr (std::is_same_v<T, double>) {
        // Values that need double's precision or range. 9007199254740993 is 2^53 + 1, which no
        // double can hold, so it is rounded to its even neighbour when compiled.
        v.insert(v.end(), {1.2345678901234567e19, 1e23, 123456789012345678.0, 5e-324, 9007199254740993.0,
                           0.1 + 0.2, 1.0 / 3, 4.35, 2.675, 1e300});
    }
    return v;
}

// Draws random bit patterns rather than random numbers, so that tiny, huge and subnormal values
// turn up as readily as ordinary ones. Bits must be the unsigned type of T's size; for float the
// cast keeps the low 32 bits. The fixed seed repeats the same values on each run.
template <class Bits, class T>
void CompareRandomBits(uint64_t seed, int n) {
    std::mt19937_64 rng(seed);
    for (int i = 0; i < n; ++i) {
        const T v = engine::BitCast<T>(static_cast<Bits>(rng()));
        // An exponent of all ones means infinity or NaN, about one pattern in 256 for float. Those
        // have their own test.
        if (!std::isfinite(v)) continue;
        // The bits are printed because they identify the failing value exactly, whatever its text
        // looks like.
        ASSERT_EQ(Portable(v), Library(v)) << "bits " << static_cast<uint64_t>(engine::BitCast<Bits>(v));
    }
}

}  // namespace

TEST(NumberText, ShortestMatchesTheLibrary) {
    for (float v : Edges<float>()) EXPECT_EQ(Portable(v), Library(v)) << v;
    for (double v : Edges<double>()) EXPECT_EQ(Portable(v), Library(v)) << v;
    // Everyday magnitudes: money, positions, times.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> money(0, 1e7);
    std::uniform_real_distribution<float> small(-100, 100);
    for (int i = 0; i < 20000; ++i) {
        // Rounds to whole cents, so 1234.5678 becomes 1234.57, the nearest double to a two-digit
        // decimal. ASSERT ends the test at the first mismatch instead of printing thousands.
        const double m = std::round(money(rng) * 100) / 100;
        ASSERT_EQ(Portable(m), Library(m));
        const float f = small(rng);
        ASSERT_EQ(Portable(f), Library(f));
    }
    CompareRandomBits<uint32_t, float>(1, 50000);
    CompareRandomBits<uint64_t, double>(2, 50000);
}

TEST(NumberText, NonFiniteAndShortBuffers) {
    EXPECT_EQ(Portable(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(Portable(-std::numeric_limits<float>::infinity()), "-inf");
    // The NaN text is taken from the library rather than written out, since agreement is what
    // counts.
    EXPECT_EQ(Portable(std::numeric_limits<double>::quiet_NaN()),
              Library(std::numeric_limits<double>::quiet_NaN()));
    // "1234.5" needs six characters. As with std::to_chars, running out of room gives
    // value_too_large and a pointer to the end of the buffer; what the buffer holds then is not to
    // be used.
    char buf[3];
    auto r = nt::ToChars(buf, buf + sizeof buf, 1234.5);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
}

TEST(NumberText, GeneralAndFixedMatchTheLibrary) {
    struct Case {
        double v;
        int precision;
    };
    // In the general form the precision counts significant digits, in the fixed form digits after
    // the point: 440 with 2 gives 4.4e+02 and 440.00. The row 2.5 with 0 is an exact tie, and -0.0
    // checks that the sign is kept.
    const Case cases[] = {{0.1, 9},        {7.038531e-26, 8}, {440, 2},    {1e21, 17}, {-0.5, 1},
                          {123456.789, 3}, {2.5, 0},          {1e-300, 5}, {0, 4},     {-0.0, 3}};
    for (const Case& c : cases) {
        char a[400], b[400];
        auto ra = std::to_chars(a, a + sizeof a, c.v, std::chars_format::general, c.precision);
        auto rb = nt::ToCharsGeneral(b, b + sizeof b, c.v, c.precision);
        EXPECT_EQ(std::string(b, rb.ptr), std::string(a, ra.ptr)) << c.v << " general " << c.precision;
        ra = std::to_chars(a, a + sizeof a, c.v, std::chars_format::fixed, c.precision);
        rb = nt::ToCharsFixed(b, b + sizeof b, c.v, c.precision);
        EXPECT_EQ(std::string(b, rb.ptr), std::string(a, ra.ptr)) << c.v << " fixed " << c.precision;
    }
    // The HUD's money: whole numbers far past the float digits print their exact value.
    char a[400], b[400];
    // 1e22 is exactly representable as a double, so the fixed form is a 1 followed by 22 zeros
    // with no stray digits.
    auto ra = std::to_chars(a, a + sizeof a, 1e22, std::chars_format::fixed, 0);
    auto rb = nt::ToCharsFixed(b, b + sizeof b, 1e22, 0);
    EXPECT_EQ(std::string(b, rb.ptr), std::string(a, ra.ptr));
}

TEST(NumberText, ReadingMatchesTheLibrary) {
    // Each text is read as float and as double; the consumed length, the error and (when read)
    // the value must all agree, and a failed read leaves the value alone.
    const char* texts[] = {"1",
                           "-2.5",
                           "440",
                           "4.4e2",
                           "1e-400",
                           "1e-310",
                           "1e400",
                           "4.9e-324",
                           "2e-324",
                           "+1",
                           "0x10",
                           "inf",
                           "-Infinity",
                           "nan",
                           "nan(abc)",
                           "1e",
                           "1.",
                           ".",
                           "-.5",
                           "1e+",
                           "1.5e-45",
                           "1e-46",
                           "3.4e39",
                           " 1",
                           "",
                           "-",
                           "7.038531e-26",
                           "12abc",
                           "0.30000000000000004",
                           "1E5",
                           "infinit",
                           "nan(",
                           "3.4028235e38",
                           "-0"};
    for (const char* t : texts) {
        const char* end = t + std::strlen(t);
        // Both start at the same odd value, so a failed read that writes anything, even zero, is
        // caught by the comparison below.
        double d1 = 42, d2 = 42;
        auto a = std::from_chars(t, end, d1);
        // std::from_chars is stricter than strtod: it takes no leading space or plus sign, and
        // reads only the 0 of "0x10". The portable reader has to reproduce that.
        auto b = nt::FromChars(t, end, d2);
        EXPECT_EQ(b.ptr - t, a.ptr - t) << "double \"" << t << "\"";
        EXPECT_EQ(b.ec, a.ec) << "double \"" << t << "\"";
        // Bits are compared because NaN is not equal to itself, while -0 and 0 would pass as
        // equal.
        EXPECT_EQ(engine::BitCast<uint64_t>(d2), engine::BitCast<uint64_t>(d1)) << "double \"" << t << "\"";
        // Float needs its own pass because its limits differ: "3.4e39" and "1e-46" are ordinary
        // doubles but out of range here.
        float f1 = 42, f2 = 42;
        auto c = std::from_chars(t, end, f1);
        auto e = nt::FromChars(t, end, f2);
        EXPECT_EQ(e.ptr - t, c.ptr - t) << "float \"" << t << "\"";
        EXPECT_EQ(e.ec, c.ec) << "float \"" << t << "\"";
        EXPECT_EQ(engine::BitCast<uint32_t>(f2), engine::BitCast<uint32_t>(f1)) << "float \"" << t << "\"";
    }
    // Only the given range is read, even when a digit follows it in memory.
    const char text[] = "1.25";
    // The range covers "1.2" and leaves out the 5. strtod takes no end pointer and would read on
    // to 1.25, so the reader must stop it at the given end.
    double d = 0;
    auto r = nt::FromChars(text, text + 3, d);
    EXPECT_EQ(r.ptr, text + 3);
    EXPECT_EQ(d, 1.2);
}
