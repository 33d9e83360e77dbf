// --record and --replay: a replayed headless run repeats the recorded one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "engine/storage/KeyValueStore.h"
#include "tests/e2e/RunGame.h"

namespace fs = std::filesystem;

namespace {

class RecordReplay : public ::testing::Test {
protected:
    void SetUp() override {
        tmp_ = fs::temp_directory_path() / ("brawnfire_replay_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(tmp_);
        fs::create_directories(tmp_);
    }
    void TearDown() override { fs::remove_all(tmp_); }

    e2e::RunResult Run(const std::vector<std::string>& args) {
        e2e::RunResult r = e2e::RunGame(args, tmp_);
        if (r.exitCode == -1) ADD_FAILURE() << "cannot start " << BRAWNFIRE_EXE;
        return r;
    }

    // Cuts the summary off before the wall time, the one part that may differ between two equal
    // runs. Gives empty text when there is no summary, so a caller has to rule that out before
    // comparing two results.
    static std::string SummaryWithoutWall(const std::string& out) {
        std::smatch m;
        static const std::regex summary(
            R"((summary frames=\d+ cleared=\d+ failed=\d+ level=\d+ money=\S+ shots=\d+ hits=\d+) wall=)");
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

    fs::path tmp_;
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

// A scripted drag and a two-finger tap go through the real pointer path into the recording.
TEST_F(RecordReplay, ScriptedEventsTakeThePointerPathIntoTheRecording) {
    const fs::path script = tmp_ / "script.txt", recording = tmp_ / "recording.txt";
    // The drag uses pointer -1 and the two fingers 0 and 1, with both down at 90 and lifted in the
    // opposite order. The fractions .5 and .25 are exact in binary, so they can come back from the
    // recording with the same digits.
    const std::string events =
        "30 -1 down 360 300\n31 -1 move 380.5 310.25\n32 -1 move 420 330\n40 -1 up 420 330\n"
        "90 0 down 100 100\n90 1 down 600 900\n95 1 up 600 900\n96 0 up 100 100\n";
    std::ofstream(script) << "# a drag, then two fingers\n" << events;
    e2e::RunResult r = Run({"--headless", "--frames", "120", "--replay", script.string(), "--record",
                            recording.string(), "--data-dir", (tmp_ / "a").string()});
    ASSERT_EQ(r.exitCode, 0);
    std::string body = e2e::ReadFile(recording);
    // Drops the recording's first line and compares the rest byte for byte. The script's own #
    // line is not part of events, so it must not turn up in the recording.
    EXPECT_EQ(body.substr(body.find('\n') + 1), events);
}

TEST_F(RecordReplay, AnUnreadableReplayIsAUsageError) {
    // One file exists but holds the word "press" where the scripts above use down, move or up; the
    // other is never created. Both have to end with exit code 2 and a message that gives the path.
    const fs::path bad = tmp_ / "bad.txt";
    std::ofstream(bad) << "10 -1 press 1 2\n";
    for (const auto& file : {bad, tmp_ / "missing.txt"}) {
        e2e::RunResult r = Run(
            {"--headless", "--frames", "5", "--replay", file.string(), "--data-dir", (tmp_ / "d").string()});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
    }
}
