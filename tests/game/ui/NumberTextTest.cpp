#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "game/ui/NumberText.h"

namespace {

std::string N0(double v) {
    std::string s;
    AssignN0(s, {}, v);
    return s;
}

TEST(NumberText, FormatsLikeN0) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567.89, "1,234,568"},
        // Halves go away from zero (unlike the counter's own rounding, which goes to even).
        {0.5, "1"},
        {2.5, "3"},
        {-2.5, "-3"},
        // Fractions that round to zero never read "-0".
        {0.4, "0"},
        {-0.4, "0"},
        {-1500, "-1,500"},
        {-999999.5, "-1,000,000"},
        // Past the digits a double holds exactly, the exact value of the double is written.
        {1e15, "1,000,000,000,000,000"},
        {1e20, "100,000,000,000,000,000,000"},
        {-123456789012345678.0, "-123,456,789,012,345,680"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
        {std::nan(""), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(N0(c.value), c.text) << c.value;
}

TEST(NumberText, TheLargestDoubleFitsWithEveryGroupSeparated) {
    std::string s = N0(-DBL_MAX);
    ASSERT_EQ(s.size(), 1 + 309 + 102u);
    EXPECT_EQ(s.substr(0, 16), "-179,769,313,486");
    for (size_t i = 1; i < s.size(); ++i) EXPECT_EQ(s[i] == ',', (s.size() - i) % 4 == 0) << i;
}

TEST(NumberText, PrefixIsWrittenBeforeTheNumber) {
    std::string s = "old text that is longer";
    AssignN0(s, "+", 12345);
    EXPECT_EQ(s, "+12,345");
}

}  // namespace
