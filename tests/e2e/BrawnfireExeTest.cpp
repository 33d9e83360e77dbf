// Runs the built brawnfire executable as a user would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/GameRunTest.h"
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

class BrawnfireExe : public e2e::GameRunTest {};

const std::regex kSummary(
    R"(summary frames=(\d+) cleared=(\d+) failed=(\d+) level=(\d+) money=([0-9.e+]+) shots=(\d+) hits=(\d+) bodies=[0-9a-f]{16} wall=\d+\.\d\d)");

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

TEST_F(BrawnfireExe, HelpListsTheOptionsWithinAHundredColumns) {
    for (const char* flag : {"--help", "-h"}) {
        RunResult r = Run({flag});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.err.empty()) << r.err;
        for (const char* part :
             {"--headless",   "--frames",         "--levels",     "--seed",   "--data-dir",
              "--content",    "--autoplay",       "--screenshot", "--scene",  "--ab",
              "--record",     "--replay",         "--help, -h",   "controls", "defaults:",
              "environment:", "BRAWNFIRE_AUDIO=", "exit codes:",  "130",      "device presets:"})
            EXPECT_NE(r.out.find(part), std::string::npos) << part;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100u) << line;
    }
}

// Every bad command line fails before the run: exit 2, nothing on stdout, and one line on stderr
// that says what is wrong and where the help is ({tmp} stands for the test's folder).
TEST_F(BrawnfireExe, BadCommandLinesFailBeforeTheRunWithOneLine) {
    const std::string tmp = tmp_.string(), data = tmp + "/d";
    fs::create_directories(data);
    std::ofstream(tmp_ / "replay.txt") << "0 -1 down 1 2\n";
    std::ofstream(tmp_ / "file") << "x";
    const struct Case {
        std::vector<std::string> args;
        std::string line;  // the whole line, "(see brawnfire --help)" left off
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--headless", "extra"}, "unexpected argument 'extra'"},
        {{"--frames"}, "--frames needs a value (N)"},
        {{"--frames", "ten"},
         "bad value 'ten' for --frames (expected a whole number from 1 to 9223372036854775807)"},
        {{"--frames", "-5"},
         "bad value '-5' for --frames (expected a whole number from 1 to 9223372036854775807)"},
        {{"--frames", "0"},
         "bad value '0' for --frames (expected a whole number from 1 to 9223372036854775807)"},
        {{"--levels", "0"},
         "bad value '0' for --levels (expected a whole number from 1 to 9223372036854775807)"},
        {{"--seed", "4294967296"},
         "bad value '4294967296' for --seed (expected a whole number from 0 to 4294967295)"},
        {{"--headless=1"}, "--headless takes no value"},
        {{"--frames", "5", "--frames", "6"}, "--frames is given twice"},
        {{"--headless", "--headless"}, "--headless is given twice"},
        {{"--autoplay", "--replay", "{tmp}/replay.txt"},
         "--autoplay and --replay both say who plays: give one"},
        {{"--offline-at", "10", "--online-at", "10"}, "--online-at must be after --offline-at"},
        {{"--record", "{tmp}/replay.txt", "--replay", "{tmp}/replay.txt"},
         "--record and --replay name the same file"},
        {{"--replay", "{tmp}/replay.txt", "--record", "{tmp}/./replay.txt"},
         "--record {tmp}/./replay.txt is the file --replay reads"},
        {{"--replay", "{tmp}/none.txt"}, "--replay {tmp}/none.txt: no such file"},
        {{"--record", "{tmp}/d/store.sqlite"},
         "--record {tmp}/d/store.sqlite: is inside the data folder {tmp}/d, which holds the saved progress"},
        {{"--screenshot", "{tmp}/d/../d/shot.png"},
         "--screenshot {tmp}/d/../d/shot.png: is inside the data folder {tmp}/d, which holds the saved "
         "progress"},
        {{"--screenshot", "/nonexistent/x.png"},
         "--screenshot /nonexistent/x.png: the folder /nonexistent does not exist"},
        {{"--screenshot", "{tmp}"}, "--screenshot {tmp}: is a folder"},
        {{"--content", "{tmp}/no such folder"}, "--content {tmp}/no such folder is not a folder"},
        {{"--content", "{tmp}"}, "--content {tmp} holds no game content (no Scenes/Main.json)"},
        {{"--scene", "NoSuchScene"},
         "--scene NoSuchScene: there is no " BRAWNFIRE_CONTENT_DIR "/Scenes/NoSuchScene.json"},
        {{"--scene", "../Scenes/Main"},
         "--scene '../Scenes/Main': a scene name has only letters, digits, '_' and '-'"},
        {{"--scene", ""}, "--scene needs a value (NAME)"},
        {{"--device", "0x0"}, "--device: '0x0' is out of range (width and height 1 to 16384, dpi 1 to 2000)"},
        {{"--device", "100x100@0"},
         "--device: '100x100@0' is out of range (width and height 1 to 16384, dpi 1 to 2000)"},
        {{"--device", "phone"}, "--device: 'phone' is neither WxH[@DPI] nor a preset"},
        {{"--ab", "LevelTable"}, "--ab 'LevelTable': give NAME=VALUE"},
        {{"--ab", "=27"}, "--ab '=27': give NAME=VALUE"},
        {{"--ab", "LevelTable=99"}, "--ab: A/B test LevelTable has no value '99'; valid: 25, 27, 28"},
        {{"--ab", "LevelTable=27", "--ab", "LevelMove=maybe"},
         "--ab: A/B test LevelMove has no value 'maybe'; valid: 0, 19"},
    };
    auto fill = [&](std::string text) {
        for (size_t at; (at = text.find("{tmp}")) != std::string::npos;) text.replace(at, 5, tmp);
        return text;
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(fill(a));
        args.insert(args.end(), {"--data-dir", data});
        SCOPED_TRACE(args[0] + (args.size() > 3 ? " " + args[1] : ""));
        RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err, "brawnfire: " + fill(c.line) + " (see brawnfire --help)\n");
    }
}

TEST_F(BrawnfireExe, AbForcesAValueForOneRunAndListsTheValidOnes) {
    const std::string data = (tmp_ / "ab").string();
    RunResult forced = Run(
        {"--headless", "--frames", "2", "--data-dir", data, "--ab", "LevelTable=28", "--ab=LevelMove=19"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    const std::string log = forced.out + forced.err;
    EXPECT_NE(log.find("AbTests: LevelTable forced to 28"), std::string::npos) << log;
    EXPECT_NE(log.find("AbTests: LevelMove forced to 19"), std::string::npos);
    // The values the run plays, each test by name.
    EXPECT_TRUE(std::regex_search(log, std::regex("AbTests: values .*LevelMove=19 LevelTable=28"))) << log;
    EXPECT_EQ(log.find("LevelTable (28) not found"), std::string::npos);
    // The next run without it is back to the assigned value: nothing forced is kept.
    RunResult plain = Run({"--headless", "--frames", "2", "--data-dir", data});
    EXPECT_EQ((plain.out + plain.err).find("forced to"), std::string::npos);

    RunResult badValue = Run({"--ab", "LevelTable=99", "--data-dir", data});
    EXPECT_EQ(badValue.exitCode, 2);
    EXPECT_NE(badValue.err.find("valid: 25, 27, 28"), std::string::npos) << badValue.err;
    RunResult badName = Run({"--ab", "Nope=1", "--data-dir", data});
    EXPECT_NE(badName.err.find("LevelTable"), std::string::npos) << badName.err;
}

// A screenshot that cannot be written is found out: before the run when the path cannot be written
// at all (above), after it when the write itself fails, with exit 1 and the reason.
TEST_F(BrawnfireExe, AScreenshotThatCannotBeWrittenFailsTheRun) {
    RunResult r =
        Run({"--headless", "--frames", "2", "--data-dir", (tmp_ / "d").string(), "--screenshot", "/dev/full"},
            {{"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::regex_match(LastLine(r.out), kSummary)) << r.out;
    EXPECT_NE(r.err.find("brawnfire: the screenshot /dev/full could not be written: No space left on device"),
              std::string::npos)
        << r.err;
}

TEST_F(BrawnfireExe, UnusableDataFolderIsReported) {
    std::ofstream(tmp_ / "file") << "x";
    RunResult r = Run({"--headless", "--frames", "1", "--data-dir", (tmp_ / "file/sub").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.rfind("brawnfire: cannot use the data folder " + (tmp_ / "file/sub").string() + ": ", 0),
              0u)
        << r.err;
}

// The start-up log says each thing once and in the game's words: the attribution record once, no
// sound or display library's own probing, and at most one line that the game plays silent.
TEST_F(BrawnfireExe, TheStartUpLogSaysEachThingOnce) {
    RunResult r = Run({"--headless", "--frames", "300", "--seed", "3", "--data-dir", (tmp_ / "d").string()},
                      {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = r.err.find(text); at != std::string::npos; at = r.err.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("[AttributeionInfo]"), 1u) << r.err;
    EXPECT_EQ(count("ALSA lib"), 0u);
    EXPECT_EQ(count("AL lib:"), 0u);
    EXPECT_EQ(count("XDG_RUNTIME_DIR"), 0u);
    EXPECT_LE(count("plays silently"), 1u);
    EXPECT_EQ(count("no graphics context"), 0u);
}
