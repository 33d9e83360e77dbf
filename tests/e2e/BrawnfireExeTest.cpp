// Runs the built brawnfire executable as a user would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/RunGame.h"

namespace fs = std::filesystem;

namespace {

using e2e::RunResult;

// Gives the last line that has text after it. Trailing newlines go first, or output ending in one
// would give an empty line: "a\nb\n" is cut to "a\nb" and gives "b". Text with no newline comes
// back whole, and empty text stays empty.
std::string LastLine(const std::string& text) {
    std::string s = text;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    const size_t nl = s.rfind('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
}

class BrawnfireExe : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep apart the folders of test processes that run at
        // the same time. A process id can come round again, so leftovers under the same name are
        // removed before the folder is made.
        tmp_ = fs::temp_directory_path() / ("brawnfire_e2e_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(tmp_);
        fs::create_directories(tmp_);
    }
    void TearDown() override { fs::remove_all(tmp_); }

    // Runs brawnfire with the arguments; env entries replace (or with an empty value, remove) variables.
    RunResult Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
        // A start failure is recorded here without ending the test, since ADD_FAILURE does not
        // return. The caller still gets the result and has to check the exit code itself.
        RunResult r = e2e::RunGame(args, tmp_, env);
        if (r.exitCode == -1) ADD_FAILURE() << "cannot start " << BRAWNFIRE_EXE;
        return r;
    }

    fs::path tmp_;
};

// The capture groups are 1 frames, 2 cleared, 3 failed, 4 level, 5 money, 6 shots and 7 hits.
// Money may be written with an exponent, as in 1.5e+10. Wall time has to be there with two
// decimals but is not captured, as it differs from run to run. Used with regex_match, so the whole
// line has to fit.
const std::regex kSummary(
    R"(summary frames=(\d+) cleared=(\d+) failed=(\d+) level=(\d+) money=([0-9.e+]+) shots=(\d+) hits=(\d+) wall=\d+\.\d\d)");

}  // namespace

TEST_F(BrawnfireExe, HeadlessRunEndsWithTheSummaryLine) {
    // None of the three nested folders exists yet, so the run has to create the whole chain.
    const fs::path data = tmp_ / "not/yet/there";
    RunResult r = Run({"--headless", "--frames", "120", "--data-dir", data.string(), "--seed", "7"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    // Kept in a variable because the match results point into the string they were made from; a
    // temporary would be gone before m[1] is read.
    const std::string last = LastLine(r.out);
    ASSERT_TRUE(std::regex_match(last, m, kSummary)) << last;
    EXPECT_EQ(m[1], "120");
    EXPECT_TRUE(fs::is_directory(data));
}

TEST_F(BrawnfireExe, DefaultsFramesAndDataFolder) {
    // Headless without --frames runs 600 frames; the data folder defaults under XDG_DATA_HOME, and
    // without it under ~/.local/share.
    RunResult xdg = Run({"--headless"}, {{"XDG_DATA_HOME", (tmp_ / "xdg").string()}});
    ASSERT_EQ(xdg.exitCode, 0) << xdg.err;
    std::smatch m;
    const std::string last = LastLine(xdg.out);
    ASSERT_TRUE(std::regex_match(last, m, kSummary)) << last;
    EXPECT_EQ(m[1], "600");
    EXPECT_TRUE(fs::is_directory(tmp_ / "xdg/brawnfire"));

    // The empty value removes XDG_DATA_HOME, which brings the fallback under HOME into play. HOME
    // points into the test's folder so that the run does not write to the user's real one.
    RunResult home =
        Run({"--headless", "--frames", "1"}, {{"XDG_DATA_HOME", ""}, {"HOME", (tmp_ / "home").string()}});
    ASSERT_EQ(home.exitCode, 0) << home.err;
    EXPECT_TRUE(fs::is_directory(tmp_ / "home/.local/share/brawnfire"));
}

TEST_F(BrawnfireExe, WithoutADisplayAWindowedRunStillPlaysAndDraws) {
    // No display server: SDL's own fallback or our offscreen context draws the screenshot.
    // Mesa's driver keeps a few hundred bytes until exit, which the leak checker would report.
    RunResult r =
        Run({"--frames", "3", "--data-dir", (tmp_ / "d").string(), "--autoplay", "--levels", "2",
             "--screenshot", (tmp_ / "shot.png").string()},
            {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}});
    // There is no --headless in the arguments above: the point is that a windowed run copes
    // without a display rather than being told to do without one.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::regex_match(LastLine(r.out), kSummary)) << r.out;
    EXPECT_TRUE(fs::exists(tmp_ / "shot.png"));
}

TEST_F(BrawnfireExe, DeviceSetsTheScreenThePictureIsTakenAt) {
    const fs::path shot = tmp_ / "phone.png";
    RunResult r = Run({"--headless", "--frames", "2", "--data-dir", (tmp_ / "d").string(), "--device",
                       "1080x2340", "--screenshot", shot.string()},
                      {{"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("ViewProjector: renderTexture created. 1080x2340"), std::string::npos) << r.err;
    // The PNG header holds the width and height, big-endian, at bytes 16 and 20.
    std::ifstream in(shot, std::ios::binary);
    // 24 bytes reach just to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk
    // type, then 4 each for width and height.
    unsigned char header[24] = {};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), sizeof header));
    // Puts four bytes together, highest first. 1080 is stored as 0, 0, 4, 56, which gives 4 * 256
    // + 56; 2340 is 0, 0, 9, 36. The bytes are unsigned, so values above 127 do not turn negative
    // before the shift.
    auto be32 = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    EXPECT_EQ(be32(16), 1080);
    EXPECT_EQ(be32(20), 2340);
}

// Both runs share one data folder, so the second can only go on from what the first saved there.
TEST_F(BrawnfireExe, LevelRunsPlayTheirLevelsAndTheNextRunContinues) {
    const std::string data = (tmp_ / "game").string();
    const std::string quick = e2e::QuickLevelsContent().string();
    RunResult first = Run({"--headless", "--levels", "5", "--data-dir", data, "--content", quick});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    std::smatch m;
    std::string line = LastLine(first.out);
    ASSERT_TRUE(std::regex_match(line, m, kSummary)) << line;
    EXPECT_EQ(m[2], "5");
    // Levels are counted from 0: clearing 0 to 4 leaves the game at level 5, the one the second
    // run has to load first.
    EXPECT_EQ(m[4], "5");
    // Turned into a number before the second run, because m points into line and line is assigned
    // again below.
    const double money = std::stod(m[5]);
    EXPECT_GT(money, 0);

    RunResult second = Run({"--headless", "--levels", "5", "--data-dir", data, "--content", quick});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    line = LastLine(second.out);
    ASSERT_TRUE(std::regex_match(line, m, kSummary)) << line;
    // The level carries over between runs, 5 + 5, although each run is asked for five levels only.
    EXPECT_EQ(m[4], "10");
    EXPECT_GT(std::stod(m[5]), money);
    // The space after the 5 keeps a level such as 50 from matching.
    EXPECT_NE(second.err.find("Load Level: 5 "), std::string::npos);
}

TEST_F(BrawnfireExe, HelpListsTheOptions) {
    RunResult r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option :
         {"--headless", "--frames", "--levels", "--seed", "--data-dir", "--content", "--autoplay",
          "--screenshot", "--scene", "--ab", "--record", "--replay", "--help"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// Each case has to be refused before play starts: exit code 2, nothing on standard output, and a
// message on standard error that names the program.
TEST_F(BrawnfireExe, BadCommandLinesExitWithUsage) {
    const std::string data = (tmp_ / "d").string();
    // The cases cover unknown options, missing or malformed values, and numbers out of range. The
    // seed 4294967296 is 2^32, one more than 32 unsigned bits can hold, and 0 is refused for both
    // levels and frames.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--headless", "extra"},
        {"--frames"},
        {"--frames", "ten"},
        {"--frames", "-5"},
        {"--seed", "4294967296"},
        {"--data-dir"},
        {"--headless=1"},
        {"--content", (tmp_ / "no such folder").string()},
        {"--scene", "../Scenes/Main"},
        {"--scene", ""},
        {"--scene", "a/b"},
        {"--ab", "LevelTable"},
        {"--ab", "=27"},
        {"--ab", "LevelTable=99"},
        {"--ab", "NoSuchTest=on"},
        {"--ab", "LevelTable=27", "--ab", "LevelMove=maybe"},
        {"--levels", "0"},
        {"--frames", "0"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> full = args;
        full.insert(full.end(), {"--data-dir", data});
        // The lone --data-dir is run without the added folder. With it the line would read
        // "--data-dir --data-dir <path>", and the option would no longer be the last word with
        // nothing after it.
        if (args.size() == 1 && args[0] == "--data-dir") full = args;
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        RunResult r = Run(full);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find("brawnfire"), std::string::npos) << r.err;
    }
    RunResult unknown = Run({"--bogus"});
    EXPECT_NE(unknown.err.find("usage: brawnfire"), std::string::npos) << unknown.err;
}

TEST_F(BrawnfireExe, AbForcesAValueForOneRunAndListsTheValidOnes) {
    const std::string data = (tmp_ / "ab").string();
    // The two overrides are given in the two accepted spellings, as a separate argument and joined
    // with an equals sign, and both have to take effect in the same run.
    RunResult forced = Run(
        {"--headless", "--frames", "2", "--data-dir", data, "--ab", "LevelTable=28", "--ab=LevelMove=19"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    const std::string log = forced.out + forced.err;
    EXPECT_NE(log.find("AbTests: LevelTable forced to 28"), std::string::npos) << log;
    EXPECT_NE(log.find("AbTests: LevelMove forced to 19"), std::string::npos);
    EXPECT_EQ(log.find("LevelTable (28) not found"), std::string::npos);
    // The next run without it is back to the assigned value: nothing forced is kept.
    RunResult plain = Run({"--headless", "--frames", "2", "--data-dir", data});
    // This run uses the same data folder as the forced one, so an override that had been saved
    // would show up in its log.
    EXPECT_EQ((plain.out + plain.err).find("forced to"), std::string::npos);

    RunResult badValue = Run({"--ab", "LevelTable=99", "--data-dir", data});
    EXPECT_EQ(badValue.exitCode, 2);
    EXPECT_NE(badValue.err.find("valid: 25, 27, 28"), std::string::npos) << badValue.err;
    // An unknown test name is answered with the names that do exist, so a known one has to appear
    // in the message.
    RunResult badName = Run({"--ab", "Nope=1", "--data-dir", data});
    EXPECT_NE(badName.err.find("LevelTable"), std::string::npos) << badName.err;
}

TEST_F(BrawnfireExe, UnusableDataFolderIsReported) {
    // A regular file stands where a parent folder would have to be, so file/sub cannot be created
    // whatever rights the user has. The expected exit code is 1, apart from the 2 of a bad command
    // line.
    std::ofstream(tmp_ / "file") << "x";
    RunResult r = Run({"--headless", "--frames", "1", "--data-dir", (tmp_ / "file/sub").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("data folder"), std::string::npos) << r.err;
}
