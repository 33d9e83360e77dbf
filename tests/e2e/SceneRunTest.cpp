// Scenes other than the main one, the bot playing them, and the screen a run pretends to have.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/GameRunTest.h"
#include "tests/e2e/RunGame.h"
#include "tests/e2e/Summary.h"

namespace fs = std::filesystem;

namespace {

using e2e::Field;
using e2e::ParseSummary;
using e2e::RunResult;

class SceneRun : public e2e::GameRunTest {
protected:
    RunResult Run(std::vector<std::string> args) {
        args.insert(args.end(), {"--data-dir", (tmp_ / "data").string()});
        return GameRunTest::Run(args);
    }
};

// Width and height from a PNG's header; 0 x 0 when it is not one.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& file) {
    const std::string bytes = e2e::ReadFile(file);
    // The 24 bytes are the 8-byte signature, the first chunk's length and type, then width and
    // height. The comparison starts at 1 because the signature's first byte is not a letter.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    // Big-endian. The step through uint8_t stops sign extension: 00 00 00 C8 gives 200, while a
    // signed char C8 would widen to FFFFFFC8.
    auto be = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    return {be(16), be(20)};
}

TEST_F(SceneRun, TheBotTurnsLocksOnAndHitsInTheSandbox) {
    const std::vector<std::string> args = {"--headless", "--scene", "Sandbox", "--autoplay",
                                           "--frames",   "900",     "--seed",  "1"};
    RunResult first = Run(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto fields = ParseSummary(first.out);
    ASSERT_FALSE(fields.empty()) << first.out;
    EXPECT_GE(Field(fields, "shots"), 10) << first.out;
    EXPECT_GE(Field(fields, "hits"), 5) << first.out;
    EXPECT_NE(first.err.find("Sandbox: locked on"), std::string::npos) << first.err;

    // The same seed plays the same game.
    RunResult second = Run(args);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(e2e::SummaryWithoutWall(first.out), e2e::SummaryWithoutWall(second.out));

    // Nobody at the controls: nothing is straight ahead, so nothing fires.
    RunResult idle = Run({"--headless", "--scene", "Sandbox", "--frames", "900", "--seed", "1"});
    ASSERT_EQ(idle.exitCode, 0) << idle.err;
    const auto idleFields = ParseSummary(idle.out);
    EXPECT_EQ(Field(idleFields, "shots"), 0) << idle.out;
    EXPECT_EQ(Field(idleFields, "hits"), 0) << idle.out;
    EXPECT_EQ(idle.err.find("Sandbox: locked on"), std::string::npos);
}

TEST_F(SceneRun, TheShootTestDummyFiresAtItsTarget) {
    RunResult r = Run({"--headless", "--scene", "ShootTest", "--frames", "600", "--seed", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto fields = ParseSummary(r.out);
    ASSERT_FALSE(fields.empty()) << r.out;
    EXPECT_GT(Field(fields, "shots"), 0) << r.out;
}

TEST_F(SceneRun, AMissingSceneIsReportedAndNothingRuns) {
    RunResult r = Run({"--headless", "--scene", "NoSuchScene", "--frames", "5"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Scenes/NoSuchScene"), std::string::npos) << r.err;
    EXPECT_TRUE(ParseSummary(r.out).empty()) << r.out;
}

TEST_F(SceneRun, DeviceSetsTheScreenThatIsDrawn) {
    struct Case {
        const char* device;
        uint32_t width, height;
    } cases[] = {{"90x160", 90, 160}, {"200x120@420", 200, 120}};
    for (const Case& c : cases) {
        const fs::path shot = tmp_ / (std::string(c.device) + ".png");
        RunResult r = Run({"--headless", "--scene", "Sandbox", "--frames", "2", "--device", c.device,
                           "--screenshot", shot.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // A missing screenshot reads as empty and gives 0 x 0, so it fails here too.
        EXPECT_EQ(PngSize(shot), std::make_pair(c.width, c.height)) << c.device;
    }
}

}  // namespace
