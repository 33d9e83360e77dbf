// tools/run as a newcomer meets it on a machine without a display: it says so in one line, the bot
// plays a few levels headless with a line per level, and the run ends by itself with the summary.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/GameRunTest.h"
#include "tests/e2e/RunGame.h"
#include "tests/e2e/Summary.h"

namespace fs = std::filesystem;

namespace {

class ToolsRun : public e2e::GameRunTest {
protected:
    // tools/run on this build of the game, with no display and its data under the test's folder.
    e2e::StartedGame Start(const std::vector<std::string>& args) {
        return e2e::StartProgram(BRAWNFIRE_SOURCE_DIR "/tools/run", args, tmp_,
                                 {{"BRAWNFIRE_GAME", BRAWNFIRE_EXE},
                                  {"DISPLAY", ""},
                                  {"WAYLAND_DISPLAY", ""},
                                  {"XDG_DATA_HOME", (tmp_ / "xdg").string()},
                                  {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}});
    }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_F(ToolsRun, WithoutADisplayTheBotPlaysAFewLevelsAndTheRunEnds) {
    const e2e::RunResult r = e2e::WaitGame(Start({}));
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines.front().rfind("run: no display, so the bot plays 5 levels headless; to watch", 0), 0u)
        << lines.front();
    EXPECT_NE(lines.front().find("xvfb-run tools/run"), std::string::npos);
    EXPECT_NE(lines.front().find("tools/web"), std::string::npos);
    static const std::regex level(R"(level \d+ (cleared|failed) after \d+\.\d s, money [0-9.e+]+)");
    for (size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], level)) << lines[i];
    const auto summary = e2e::ParseSummary(r.out);
    ASSERT_FALSE(summary.empty()) << r.out;
    EXPECT_EQ(e2e::Field(summary, "cleared") + e2e::Field(summary, "failed"), 5);
    EXPECT_EQ(lines.size(), 1u + 5u + 1u) << r.out;
    // Quiet: the game's own log stays off the terminal but for its warnings.
    EXPECT_EQ(r.err.find("[Log]"), std::string::npos) << r.err.substr(0, 2000);
}

// Ctrl-C in any run ends it after the frame in progress: the summary, and exit 130.
TEST_F(ToolsRun, CtrlCPrintsTheSummaryAndExits130) {
    const e2e::StartedGame game = Start({"--headless", "--autoplay", "--levels", "1000"});
    ASSERT_GT(game.pid, 0);
    // Once the first level has ended the game is surely running its frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (e2e::ReadFile(game.outFile).find("level 1 ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(game.pid, SIGINT);
    const e2e::RunResult r = e2e::WaitGame(game);
    EXPECT_EQ(r.exitCode, 130) << r.err.substr(0, 2000);
    EXPECT_FALSE(e2e::ParseSummary(r.out).empty()) << r.out;
}
