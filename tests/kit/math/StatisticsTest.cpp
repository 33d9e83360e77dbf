/*
 * Checks the 64-bit generator, the distributions and the numeric routines that tie them together.
 * The generator tests pin exact states and use the Undo helpers to reach states a short run would
 * not. The distributions are built from a mean and a variance (the exponential from its mean
 * alone), then integrated and, gamma aside, sampled; both routes must give back the moments they
 * were built from. The moment routines return their results through leading reference arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "kit/math/statistics/ExponentialDistribution.h"
#include "kit/math/statistics/GammaDistribution.h"
#include "kit/math/statistics/LogNormalDistribution.h"
#include "kit/math/statistics/ModifiedExponentialFunction.h"
#include "kit/math/statistics/NormalDistribution.h"
#include "kit/math/statistics/Rand64.h"
#include "kit/math/statistics/Statistics.h"

using namespace Orvell::Statistics;

namespace {

// One step backwards, so a test can place the generator just before a chosen state.
uint64_t UndoShiftRight(uint64_t y, int k) {
    // Solves y = x ^ (x >> k) for x. The top k bits of y are already those of x, and each pass
    // settles k more below them, so 64 / k + 1 passes reach the last bit: 4 passes for k = 21.
    uint64_t x = y;
    for (int i = 0; i < 64 / k + 1; ++i) x = y ^ (x >> k);
    return x;
}
uint64_t UndoShiftLeft(uint64_t y, int k) {
    // The mirror case: the low k bits are right from the start and the passes settle the rest
    // upward.
    uint64_t x = y;
    for (int i = 0; i < 64 / k + 1; ++i) x = y ^ (x << k);
    return x;
}
uint64_t StateBefore(uint64_t after) {
    // The generator's step applies >> 21, << 35 and >> 4 in that order, so the inverse begins with
    // the last one. From state 1 the forward steps give 1, 2^35 + 1 and 2^35 + 2^31 + 1 =
    // 36507222017.
    return UndoShiftRight(UndoShiftLeft(UndoShiftRight(after, 4), 35), 21);
}

TEST(Rand64, FixedSeedGivesTheFixedStates) {
    Rand64 r(1);
    for (uint64_t want : {36507222017ull, 565151258394689ull, 14738065137035460673ull}) {
        r.Update();
        EXPECT_EQ(r.x, want);
    }
    Rand64 d(1);
    EXPECT_DOUBLE_EQ(d.NextDouble(), 1.979060471057892e-09);
    EXPECT_EQ(d.x, 36507222017ull);  // outputs use the state after the step
}

TEST(Rand64, RangeUsesTheStateAfterTheStep) {
    Rand64 r(1);
    // The remainders are 7 and then 9, so the two draws are 17 and 4.
    EXPECT_EQ(r.Range(10, 20), 10 + static_cast<int64_t>(36507222017ull % 10));
    EXPECT_EQ(r.Range(-5, 5), -5 + static_cast<int64_t>(565151258394689ull % 10));
    // An empty range has nothing to take a modulo by: min plus the state, as Random32 does.
    Rand64 e(1);
    EXPECT_EQ(e.Range(5, 5), static_cast<int64_t>(5 + 36507222017ull));
}

// The top states would round to exactly 1.0 in double; the generator promises values below 1.
TEST(Rand64, NextDoubleStaysBelowOne) {
    // Doubles just below 2^64 are 2048 apart, so even ~0 - 1000 lies nearer to 2^64 than to the
    // double below it.
    for (uint64_t top : {~0ull, ~0ull - 1, ~0ull - 1000}) {
        // Proves the inverse first: with a wrong StateBefore the checks below would run on
        // ordinary states and not meet the rounding case.
        ASSERT_EQ(
            [&] {
                Rand64 probe(StateBefore(top));
                probe.Update();
                return probe.x;
            }(),
            top);
        Rand64 r(StateBefore(top));
        double d = r.NextDouble();
        EXPECT_LT(d, 1.0);
        EXPECT_GT(d, 0.999999);
    }
    Rand64 r(42);
    for (int i = 0; i < 10000; ++i) {
        double d = r.NextDouble();
        ASSERT_TRUE(d >= 0 && d < 1) << d;
    }
}

TEST(Rand64, ClockSeedIsNotZero) {
    // Zero maps to itself under shifts and xors, so a generator that started there would stay
    // there.
    EXPECT_NE(Rand64().x, 0u);
    EXPECT_NE(Rand64(0).x, 0u);
}

TEST(Distributions, ParametersFromMoments) {
    EXPECT_DOUBLE_EQ(NormalDistribution::Evaluate(0, 0, 1), 0.3989422804014327);
    NormalDistribution normal(2, 9);
    EXPECT_DOUBLE_EQ(normal.mu, 2);
    EXPECT_DOUBLE_EQ(normal.sigma, 3);
    EXPECT_DOUBLE_EQ(normal.Evaluate(2), 0.3989422804014327 / 3);

    // sigma^2 = ln(1 + variance / mean^2) = ln 2, and mu = ln(mean) - sigma^2 / 2 = -0.3466.
    LogNormalDistribution logNormal(1, 1);
    EXPECT_DOUBLE_EQ(logNormal.mu, -0.34657359027997275);
    EXPECT_DOUBLE_EQ(logNormal.sigma, 0.8325546111576977);
    EXPECT_EQ(logNormal.Evaluate(0), 0.0);  // outside the support, not NaN
    EXPECT_EQ(logNormal.Evaluate(-1), 0.0);

    // k = mean^2 / variance = 4 and theta = variance / mean = 0.5.
    GammaDistribution gamma(2, 1, 0, 20, 2001);
    EXPECT_DOUBLE_EQ(gamma.k, 4);
    EXPECT_DOUBLE_EQ(gamma.theta, 0.5);
    EXPECT_NEAR(Statistics::Integrate(gamma, 0, 20, 2001), 1.0, 1e-12);
    Rand64 r(3);
    EXPECT_EQ(gamma.Sample(r), 0.0);

    ExponentialDistribution exponential(2);
    EXPECT_DOUBLE_EQ(exponential.Evaluate(0), 0.5);
    EXPECT_DOUBLE_EQ(exponential.Evaluate(2), 0.5 * std::exp(-1.0));
}

TEST(ModifiedExponentialFunction, RejectsNonPositiveParameters) {
    struct Case {
        double a, b, c;
    } bad[] = {{1, 0, 1}, {0, 1, 1}, {1, 1, 0}, {-1, 1, 1}, {1, -2, 1}};
    for (const auto& c : bad) {
        try {
            ModifiedExponentialFunction f(c.a, c.b, c.c);
            ADD_FAILURE() << "accepted " << c.a << " " << c.b << " " << c.c;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "a, b, c must > 0");
        }
    }
    ModifiedExponentialFunction f(2, 1, 3);
    EXPECT_DOUBLE_EQ(f.Evaluate(0), 3);
    EXPECT_DOUBLE_EQ(f.Evaluate(1), 3 * std::exp(-2.0));
}

struct Square : IFunction {
    double Evaluate(double x) const override { return x * x; }
};
struct Line : IFunction {
    double Evaluate(double x) const override { return 3 * x + 1; }
};

TEST(Statistics, IntegrateIsTheTrapezoidRule) {
    // The last argument counts points, so 2 means a single trapezoid: (1 + 7) / 2 * 2 = 8.
    EXPECT_DOUBLE_EQ(Statistics::Integrate(Line(), 0, 2, 2), 8);  // exact for a line
    EXPECT_DOUBLE_EQ(Statistics::Integrate(Line(), 0, 2, 7), 8);
    // x^2 over [0, 1] with 3 points: (0/2 + 1/4 + 1/2) / 2, not Simpson's 1/3.
    EXPECT_DOUBLE_EQ(Statistics::Integrate(Square(), 0, 1, 3), 0.375);
}

TEST(Statistics, DensityMomentsMatchTheAnalyticOnes) {
    struct Case {
        const IFunction& f;
        double xMin, xMax, mean, variance;
    };
    NormalDistribution normal(2, 9);
    LogNormalDistribution logNormal(3, 0.5);
    ExponentialDistribution exponential(2);
    GammaDistribution gamma(2, 1, 0, 20, 2001);
    Case cases[] = {
        {normal, -28, 32, 2, 9},
        {logNormal, 0, 20, 3, 0.5},
        {exponential, 0, 80, 2, 4},
        {gamma, 0, 20, 2, 1},  // k theta and k theta^2
    };
    for (const auto& c : cases) {
        double area, mean, variance;
        Statistics::CalcProbabilityDensityAmounts(area, mean, variance, c.f, c.xMin, c.xMax, 20001);
        EXPECT_NEAR(area, 1, 1e-4);
        EXPECT_NEAR(mean, c.mean, 1e-3);
        EXPECT_NEAR(variance, c.variance, 1e-3);
    }
}

TEST(Statistics, SampleMomentsFallNearTheAnalyticOnes) {
    struct Case {
        const IDistribution& d;
        double mean, variance;
    };
    NormalDistribution normal(2, 9);
    LogNormalDistribution logNormal(3, 0.5);
    ExponentialDistribution exponential(2);
    Case cases[] = {{normal, 2, 9}, {logNormal, 3, 0.5}, {exponential, 2, 4}};
    Rand64 random(20240611);
    constexpr int n = 200000;
    for (const auto& c : cases) {
        double mean, variance;
        Statistics::SampleProbabilityDensityAmounts(mean, variance, c.d, random, n);
        // Standard error of a mean over n draws: sqrt(9 / 200000) = 0.0067 for the normal. The
        // cases share one seeded generator, so reordering them changes the draws each one gets.
        double stdErr = std::sqrt(c.variance / n);
        EXPECT_NEAR(mean, c.mean, 5 * stdErr);
        EXPECT_NEAR(variance, c.variance, 0.03 * c.variance);
    }
}

TEST(Statistics, MomentsOfASampleSlice) {
    std::vector<float> samples{100, 2, 3, 4, -100};
    double mean, variance;
    // The last two arguments are start and count. The slice 2, 3, 4 has squared deviations 1, 0,
    // 1, divided by the count and not by count - 1.
    Statistics::SampleProbabilityDensityAmounts(mean, variance, samples, 1, 3);
    EXPECT_DOUBLE_EQ(mean, 3);
    EXPECT_NEAR(variance, 2.0 / 3, 1e-12);

    // A slice past the end is cut to the data instead of reading beyond it.
    Statistics::SampleProbabilityDensityAmounts(mean, variance, samples, 3, 10);
    // Left are 4 and -100, each 52 from the mean, and 52^2 = 2704.
    EXPECT_DOUBLE_EQ(mean, -48);
    EXPECT_DOUBLE_EQ(variance, 2704);
    // The slice covers indices -2 to 0, of which just index 0 exists. Moving the start to 0 and
    // keeping the count at 3 would give 35 instead.
    Statistics::SampleProbabilityDensityAmounts(mean, variance, samples, -2, 3);
    EXPECT_DOUBLE_EQ(mean, 100);
    Statistics::SampleProbabilityDensityAmounts(mean, variance, samples, 7, 2);
    // With nothing left to average the results are NaN rather than 0, which tells "no data" from a
    // zero mean.
    EXPECT_TRUE(std::isnan(mean) && std::isnan(variance));
}

}  // namespace
