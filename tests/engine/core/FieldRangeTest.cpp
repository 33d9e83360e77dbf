#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Fields.h"

using namespace engine;

namespace {

struct Limits {
    float head = 1;
    void Fields(FieldVisitor& v) { Visit(v, "head", head, FieldRange::Positive()); }
};

struct Tuning {
    int32_t fireUnit = 3;
    float interval = 0.1f;
    double share = 0.5;
    float free = -7;  // no range: anything goes
    Limits limits;
    std::vector<Limits> parts{Limits{}, Limits{}};
    void Fields(FieldVisitor& v) {
        Visit(v, "fireUnit", fireUnit, FieldRange::AtLeast(1, 1));
        Visit(v, "interval", interval, FieldRange::Positive(0.1));
        Visit(v, "share", share, FieldRange::Between(0, 1));
        Visit(v, "free", free);
        Visit(v, "limits", limits);
        Visit(v, "parts", parts);
    }
};

}  // namespace

TEST(FieldRange, ValidationMendsWhatIsOutOfRangeAndNamesItsPath) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        void (*spoil)(Tuning&);
        std::string problem;  // empty: in range
        bool mended = true;   // false: a range without a fallback only says what is wrong
    } cases[] = {
        {[](Tuning&) {}, ""},
        {[](Tuning& t) { t.fireUnit = 0; }, "fireUnit is 0; it must be at least 1, using 1"},
        {[](Tuning& t) { t.interval = 0; }, "interval is 0; it must be positive, using 0.1"},
        {[](Tuning& t) { t.interval = -0.3f; }, "interval is -0.3; it must be positive, using 0.1"},
        {[](Tuning& t) { t.share = 1.5; }, "share is 1.5; it must be 0..1, using 1"},
        {[](Tuning& t) { t.share = -2; }, "share is -2; it must be 0..1, using 0"},
        {[](Tuning& t) { t.limits.head = -1; }, "limits.head is -1; it must be positive, using 0", false},
        {[](Tuning& t) { t.parts[1].head = 0; }, "parts[1].head is 0; it must be positive, using 0", false},
        {[](Tuning& t) { t.free = -1e30f; }, ""},
    };
    for (const Case& c : cases) {
        Tuning t;
        c.spoil(t);
        std::vector<RangeProblem> problems = CheckRanges(t);
        if (c.problem.empty()) {
            EXPECT_TRUE(problems.empty()) << problems.front().Text();
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << c.problem;
        EXPECT_EQ(problems[0].Text(), c.problem);
        // Mended in place: a second look finds nothing.
        if (c.mended) {
            EXPECT_TRUE(CheckRanges(t).empty()) << c.problem;
        }
    }
    // NaN and infinities are never in range; a look without mending leaves them.
    for (float bad : {nan, inf, -inf}) {
        Tuning t;
        t.interval = bad;
        ASSERT_EQ(CheckRanges(t, false).size(), 1u);
        EXPECT_FALSE(std::isfinite(t.interval));
        ASSERT_EQ(CheckRanges(t).size(), 1u);
        EXPECT_FLOAT_EQ(t.interval, 0.1f);
    }
}
