#include <gtest/gtest.h>

#include <cmath>

#include "kit/math/Random32.h"

using Orvell::Random32;

namespace {

TEST(Random32, FixedSeedGivesTheFixedSequence) {
    Random32 raw(1);
    for (uint32_t want : {1u, 270369u, 67634689u, 2647435461u}) EXPECT_EQ(raw.NextRaw(), want);
    Random32 value(1);
    for (float want : {0.0f, 6.2949955e-05f, 0.015747428f, 0.6164041f}) EXPECT_FLOAT_EQ(value.Value(), want);
}

// Each output is taken from the state before the step, so every call below sees one of the
// seed-1 states 1, 270369, 67634689, 2647435461 in turn.
TEST(Random32, OutputsUseTheStateBeforeTheStep) {
    Random32 r(1);
    EXPECT_EQ(r.Next(10), 1);                                    // 1 % 10
    EXPECT_FLOAT_EQ(r.Next(2.0f), 270368.0f * 2.0f * 0x1p-32f);  // (r - 1) * max * 2^-32
    EXPECT_EQ(r.Range(10, 20), 10 + static_cast<int>(67634689u % 10u));
    EXPECT_EQ(r.Next(0), static_cast<int>(2647435461u));  // no modulo for 0

    Random32 f(1);
    f.Next();
    EXPECT_FLOAT_EQ(f.Range(2.0f, 4.0f), 2.0f + 2.0f * 6.2949955e-05f);
}

// r - 1 is rounded to float before the scaling, so the top states give exactly 1 (not 1 - 2^-32).
TEST(Random32, ValueReachesOneNearTheTopState) {
    Random32 top(0xFFFFFFFFu);
    EXPECT_EQ(top.Value(), 1.0f);
    Random32 scaled(0xFFFFFFC0u);
    EXPECT_EQ(scaled.Next(3.0f), 3.0f);
}

TEST(Random32, EmptyIntRangeAddsTheRawState) {
    Random32 a(1), b(1);
    for (int i = 0; i < 3; ++i) a.Next(), b.Next();
    EXPECT_EQ(a.Range(5, 5), static_cast<int>(5u + b.NextRaw()));
    EXPECT_EQ(a.NextRaw(), b.NextRaw());
}

TEST(Random32, IntRangesStayInside) {
    Random32 r(12345);
    int seen[7] = {};
    for (int i = 0; i < 7000; ++i) {
        int v = r.Range(-3, 4);
        ASSERT_TRUE(v >= -3 && v < 4) << v;
        seen[v + 3]++;
        int n = r.Next(5);
        ASSERT_TRUE(n >= 0 && n < 5) << n;
    }
    for (int count : seen) EXPECT_GT(count, 800);
}

TEST(Random32, InsideUnitCircleStepsTwiceAndFillsTheDisc) {
    Random32 r(1);
    engine::Vector2 first = r.InsideUnitCircle();  // angle from state 1 (0), radius from 270369
    EXPECT_FLOAT_EQ(first.x, std::sqrt(6.2949955e-05f));
    EXPECT_FLOAT_EQ(first.y, 0.0f);
    EXPECT_EQ(r.NextRaw(), 67634689u);

    Random32 disc(777);
    double r2 = 0, mx = 0, my = 0;
    constexpr int n = 40000;
    for (int i = 0; i < n; ++i) {
        engine::Vector2 p = disc.InsideUnitCircle();
        ASSERT_LE(p.SqrMagnitude(), 1.0f + 1e-6f);
        r2 += p.SqrMagnitude() / n;
        mx += p.x / n;
        my += p.y / n;
    }
    EXPECT_NEAR(r2, 0.5, 0.01);  // uniform over the area, not the radius
    EXPECT_NEAR(mx, 0, 0.01);
    EXPECT_NEAR(my, 0, 0.01);
}

TEST(Random32, ClockSeedIsNeverZero) {
    Random32 r(0);
    EXPECT_NE(r.x, 0u);
    EXPECT_EQ(r.x & 1u, 1u);
}

}  // namespace
