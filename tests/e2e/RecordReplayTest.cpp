// --record and --replay: a replayed headless run repeats the recorded one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "engine/storage/KeyValueStore.h"
#include "tests/e2e/GameRunTest.h"
#include "tests/e2e/RunGame.h"
#include "tests/e2e/Xvfb.h"

namespace fs = std::filesystem;

namespace {

class RecordReplay : public e2e::GameRunTest {
protected:
    static std::string SummaryWithoutWall(const std::string& out) {
        std::smatch m;
        static const std::regex summary(
            R"((summary frames=\d+ cleared=\d+ failed=\d+ level=\d+ money=\S+ shots=\d+ hits=\d+ bodies=[0-9a-f]{16}) wall=)");
        return std::regex_search(out, m, summary) ? m[1].str() : std::string();
    }

    // Returns the game's record as the stored text, not as parsed JSON, so comparing two of them
    // also compares key order and number formatting. Call it after the run has ended; a missing or
    // malformed record throws and fails the test.
    static std::string GameRecord(const fs::path& data) {
        engine::KeyValueStore store;
        EXPECT_TRUE(store.Open(data));
        auto services = nlohmann::json::parse(store.GetString("Orvell.HyperCasual.SystemService.SaveData"));
        return services["userData"].get<std::string>();
    }
};

}  // namespace

// The autoplay bot's pointer events over a few levels, recorded and replayed on a fresh install, play
// the same game: the same summary (but for wall time) and the same saved record.
TEST_F(RecordReplay, AReplayedAutoplayRunPrintsTheSameSummaryAndSavesTheSameRecord) {
    const fs::path recording = tmp_ / "recording.txt";
    // Both runs get the same seed, so random draws agree and the pointer input is left as the only
    // possible difference.
    const std::vector<std::string> common = {"--headless", "--levels", "3", "--seed", "11"};
    auto args = [&](std::vector<std::string> extra) {
        std::vector<std::string> all = common;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    e2e::RunResult recorded =
        Run(args({"--autoplay", "--record", recording.string(), "--data-dir", (tmp_ / "a").string()}));
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err.substr(0, 2000);
    // No --autoplay here: the pointer events have to come from the recording. The second data
    // folder is new, so no progress of the first run is carried over.
    e2e::RunResult replayed =
        Run(args({"--replay", recording.string(), "--data-dir", (tmp_ / "b").string()}));
    ASSERT_EQ(replayed.exitCode, 0);

    std::ifstream in(recording);
    int events = 0;
    // Adds 1 for each line that is neither empty nor a # comment.
    for (std::string line; std::getline(in, line);) events += !line.empty() && line[0] != '#';
    EXPECT_GT(events, 0) << "the bot moved no pointer";

    // Two missing summaries would both be empty and compare as equal, so the first is checked on
    // its own.
    ASSERT_FALSE(SummaryWithoutWall(recorded.out).empty()) << recorded.out;
    EXPECT_EQ(SummaryWithoutWall(replayed.out), SummaryWithoutWall(recorded.out));
    EXPECT_EQ(GameRecord(tmp_ / "b"), GameRecord(tmp_ / "a"));
}

// A window's frames take real time, a headless run's a fixed 1/60 s: the recording keeps each frame's
// step, so the bot's game in a window under a private X server replays headless as the same game.
TEST_F(RecordReplay, AWindowRecordingReplayedHeadlessPlaysTheSameGame) {
    if (e2e::FindOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (tools/setup installs it)";
    e2e::Xvfb x(800, 900);
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    const fs::path recording = tmp_ / "window.txt";
    const std::vector<std::string> common = {"--levels", "2", "--seed", "5", "--device", "360x640"};
    auto args = [&](std::vector<std::string> extra) {
        extra.insert(extra.end(), common.begin(), common.end());
        return extra;
    };
    e2e::RunResult window = e2e::RunGame(
        args({"--autoplay", "--record", recording.string(), "--data-dir", (tmp_ / "a").string()}), tmp_,
        e2e::WindowEnvironment(x.Display()));
    ASSERT_EQ(window.exitCode, 0) << window.err.substr(0, 2000);
    ASSERT_NE(window.err.find("(window)"), std::string::npos) << "no window was opened";
    const std::string body = e2e::ReadFile(recording);
    EXPECT_NE(body.find("set ad-viewer none\n"), std::string::npos);
    EXPECT_NE(body.find(" step "), std::string::npos);

    e2e::RunResult replayed =
        Run(args({"--headless", "--replay", recording.string(), "--data-dir", (tmp_ / "b").string()}));
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err.substr(0, 2000);
    ASSERT_FALSE(SummaryWithoutWall(window.out).empty()) << window.out;
    EXPECT_EQ(SummaryWithoutWall(replayed.out), SummaryWithoutWall(window.out));
    EXPECT_EQ(GameRecord(tmp_ / "b"), GameRecord(tmp_ / "a"));
}

// A scripted drag and a two-finger tap go through the real pointer path into the recording.
TEST_F(RecordReplay, ScriptedEventsTakeThePointerPathIntoTheRecording) {
    const fs::path script = tmp_ / "script.txt", recording = tmp_ / "recording.txt";
    const std::string events =
        "30 -1 down 360 300\n31 -1 move 380.5 310.25\n32 -1 move 420 330\n40 -1 up 420 330\n"
        "90 0 down 100 100\n90 1 down 600 900\n95 1 up 600 900\n96 0 up 100 100\n";
    std::ofstream(script) << "# a drag, then two fingers\n" << events;
    e2e::RunResult r = Run({"--headless", "--frames", "120", "--replay", script.string(), "--record",
                            recording.string(), "--data-dir", (tmp_ / "a").string()});
    ASSERT_EQ(r.exitCode, 0);
    std::string body = e2e::ReadFile(recording);
    // The run's viewer and its one time step (every headless frame is 1/60 s), then the events.
    EXPECT_EQ(body.substr(body.find('\n') + 1),
              "set ad-viewer watch\n0 step 0.016666666666666666\n" + events);
}

// Replays a hostile or unlucky user may give: each is refused before the run with exit 2 and one line
// naming the file and, for a bad entry, its line.
TEST_F(RecordReplay, AnUnreadableReplayIsAUsageError) {
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } files[] = {
        {"bad.txt", "10 -1 press 1 2\n", ":1: expected"},
        {"nan.txt", "# x\n10 -1 down nan 2\n", ":2: the position"},
        {"huge.txt", "1 -1 down 1e300 2\n", ":1: the position"},
        {"fingers.txt", "1 0 down 1 1\n1 10 down 2 2\n", ":2: the pointer"},
        {"step.txt", "0 step inf\n", ":1: the time step"},
    };
    std::vector<std::pair<fs::path, std::string>> cases;
    for (const auto& f : files) {
        std::ofstream(tmp_ / f.name) << f.text;
        cases.emplace_back(tmp_ / f.name, f.reason);
    }
    cases.emplace_back(tmp_ / "missing.txt", ": no such file");
    cases.emplace_back(tmp_, ": is a folder");
    cases.emplace_back("/dev/zero", ":1: longer than 256 bytes");
    for (const auto& [file, reason] : cases) {
        e2e::RunResult r = Run(
            {"--headless", "--frames", "5", "--replay", file.string(), "--data-dir", (tmp_ / "d").string()});
        EXPECT_EQ(r.exitCode, 2) << file;
        EXPECT_EQ(r.err.rfind("brawnfire: --replay " + file.string() + reason, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}
