/*
 * Pins down the text that Format produces, the entries that LogCapture collects from Log, and the
 * repeatability and bounds of Random. Log and Random are used through static calls, so their
 * settings and seed are shared by the whole process.
 */
#include <gtest/gtest.h>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

using namespace engine;

TEST(Format, NumberForms) {
    // The rows fix the corner cases: -0.001 loses its sign when it rounds to zero, 1.005 is stored
    // slightly below its decimal value and so gives 1.00, and Str(0.1f) prints the short float
    // form, not the digits of the widened double.
    struct Case {
        std::string got, want;
    } cases[] = {
        {Format::F(3.14159, 2), "3.14"},
        {Format::F(2.0, 3), "2.000"},
        {Format::F(-0.001, 2), "0.00"},
        // Exact ties round away from zero; a near tie goes by its true value.
        {Format::F(0.125, 2), "0.13"},
        {Format::F(-0.125, 2), "-0.13"},
        {Format::F(2.5, 0), "3"},
        {Format::F(0.0625, 3), "0.063"},
        {Format::F(1.005, 2), "1.00"},
        {Format::F(16.6875, 3), "16.688"},
        {Format::N0(1234.5), "1,235"},
        {Format::N0(999), "999"},
        {Format::N0(1234567), "1,234,567"},
        {Format::N0(-1500), "-1,500"},
        {Format::N0(0.4), "0"},
        {Format::Str(0.1f), "0.1"},
        {Format::Str(1.5), "1.5"},
        {Format::Bool(true), "True"},
        {Format::Bool(false), "False"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Log, CallbackSeesLevelsAndMessages) {
    Log::SetConsoleEcho(false);
    LogCapture capture;
    Log::Info("plain");
    Log::Warning("careful");
    Log::Exception("LevelLoadFailure: 3", "a\nb");
    ASSERT_EQ(capture.Entries().size(), 3u);
    EXPECT_EQ(capture.Entries()[2].type, LogType::Exception);
    EXPECT_EQ(capture.Entries()[2].stackTrace, "a\nb");
    EXPECT_TRUE(capture.Contains(LogType::Warning, "careful"));
    // The echo switch outlives this test, so it is turned on again for the others.
    Log::SetConsoleEcho(true);
}

TEST(Random, SeedRepeatsAndRangesHold) {
    Random::InitState(42);
    float first[5];
    for (float& f : first) f = Random::Value();
    Random::InitState(42);
    for (float f : first) EXPECT_EQ(Random::Value(), f);
    for (int i = 0; i < 2000; ++i) {
        // The float range may return its upper bound, while the int range excludes it; the equal
        // bounds at the end still give that bound.
        float v = Random::Range(-2.0f, 3.0f);
        EXPECT_TRUE(v >= -2.0f && v <= 3.0f);
        int k = Random::Range(0, 3);
        EXPECT_TRUE(k >= 0 && k < 3);
        EXPECT_LE(Random::InsideUnitCircle().SqrMagnitude(), 1.0f + 1e-6f);
    }
    EXPECT_EQ(Random::Range(5, 5), 5);
}
