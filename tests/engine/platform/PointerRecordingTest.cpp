#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/PointerRecording.h"

using namespace engine;

namespace {

// Positions are compared exactly, with no tolerance, so the recording has to keep enough digits to
// restore the same float; 11.1f and 1e-7f below put that to the test.
bool SameEvents(const std::vector<PointerEvent>& a, const std::vector<PointerEvent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].pointerId != b[i].pointerId || a[i].phase != b[i].phase ||
            a[i].position.x != b[i].position.x || a[i].position.y != b[i].position.y)
            return false;
    return true;
}

}  // namespace

// Frames of a mouse drag and two fingers, recorded and fed back, give the same events frame by frame.
TEST(PointerRecording, ReplayFeedsEveryFrameTheEventsThatWereRecorded) {
    // The random suffix keeps test runs that overlap from writing to the same file.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("brawnfire-pointer-" + std::to_string(std::random_device{}()) + ".txt");
    using Frame = void (*)(PointerInput&);
    // One function per frame. The third does nothing, so a frame without events has to replay as
    // empty too.
    const std::vector<Frame> frames = {
        [](PointerInput& in) {
            in.MouseDown({10.25f, 20.5f});
        },
        [](PointerInput& in) {
            in.MouseMove({11.1f, 23.7f});
        },
        [](PointerInput&) {},
        [](PointerInput& in) {
            in.MouseUp({12.0f, 1e-7f});
            in.TouchDown(900, {300.333f, 5});
            in.TouchDown(901, {301, 6});
        },
        [](PointerInput& in) {
            in.TouchMove(901, {302, 7});
            in.TouchUp(900, {300, 4});
        },
    };
    std::vector<std::vector<PointerEvent>> recorded;
    PointerRecorder recorder;
    std::string why;
    ASSERT_TRUE(recorder.Open(file, why)) << why;
    PointerInput live;
    for (size_t f = 0; f < frames.size(); ++f) {
        live.BeginFrame();
        frames[f](live);
        // Runs after the frame's input and before the next BeginFrame, which empties the event
        // list.
        recorder.Record(static_cast<int64_t>(f), live.Events());
        recorded.push_back(live.Events());
    }
    // Closed before loading, so that the whole recording is in the file when the replay reads it.
    ASSERT_TRUE(recorder.Close());

    PointerReplay replay;
    ASSERT_TRUE(replay.Load(file, why)) << why;
    PointerInput replayed;
    for (size_t f = 0; f < frames.size(); ++f) {
        replayed.BeginFrame();
        replayed.MouseMove({999, 999});  // the real pointer is ignored during a replay
        replay.Feed(static_cast<int64_t>(f), replayed);
        EXPECT_TRUE(SameEvents(replayed.Events(), recorded[f])) << "frame " << f;
    }
    std::filesystem::remove(file);
}

// A replay is outside input: every entry out of its range is refused naming its line, never read as 0,
// NaN or a finger a phone does not have.
TEST(PointerRecording, BadLinesAreRefusedNamingTheLine) {
    const struct {
        std::string text;
        const char* line;
    } cases[] = {
        {"0 -1 down 1 2\n1 -1 jump 1 2\n", "2:"},
        {"# comment\n5 -1 down 1\n", "2:"},
        {"3 -1 down 1 2\n2 -1 up 1 2\n", "2: frame 2 comes after frame 3"},
        {"0 -1 down 1 2 extra\n", "1:"},
        {"x -1 down 1 2\n", "1:"},
        {"-1 -1 down 1 2\n", "1: the frame"},
        {"99999999999999999999 -1 down 1 2\n", "1: the frame"},
        {"0 -1 down nan 2\n", "1: the position"},
        {"0 -1 down 1 inf\n", "1: the position"},
        {"0 -1 down 1e39 2\n", "1: the position"},
        {"0 -1 down 2e6 2\n", "1: the position"},
        {"0 -1 down 0x10 2\n", "1: the position"},
        {"0 10 down 1 2\n", "1: the pointer"},
        {"0 -2 down 1 2\n", "1: the pointer"},
        {"0 2147483648 down 1 2\n", "1: the pointer"},
        {"0 step 0\n", "1: the time step"},
        {"0 step -0.01\n", "1: the time step"},
        {"0 step nan\n", "1: the time step"},
        {"0 step 11\n", "1: the time step"},
        {"5 step 0.02\n4 -1 down 1 2\n", "2: frame 4 comes after frame 5"},
        {"0 -1 down 1 2\nset ad-viewer watch\n", "2: expected \"set"},
        {"set ad-viewer\n", "1: expected \"set"},
        {std::string("set ad\0v x\n", 11), "1: expected \"set"},
        {"set ad-viewer wa\x01tch\n", "1: expected \"set"},
        {"# fine\n\n0 -1 down 1 2\n", nullptr},
    };
    for (const auto& c : cases) {
        PointerReplay replay;
        std::string why;
        EXPECT_EQ(replay.Parse(c.text, why), c.line == nullptr) << c.text;
        if (c.line) {
            EXPECT_EQ(why.rfind(c.line, 0), 0u) << c.text << " -> " << why;
        }
    }
}

// Files a hostile or unlucky user may name: each is refused with exit-worthy reasons, in bounded
// memory, and a line too long or a file too large stops the reading there.
TEST(PointerRecording, HostileFilesAreRefusedWithinLimits) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("brawnfire-hostile-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "long.txt") << "0 -1 down 1 2\n" << std::string(300, '7') << "\n";
    {
        std::ofstream big(dir / "big.txt");
        const std::string line = "0 -1 move 1 2\n";
        for (int64_t written = 0; written <= PointerReplay::kMaxFileBytes; written += line.size())
            big << line;
    }
    const struct {
        std::filesystem::path file;
        const char* reason;
    } cases[] = {
        {dir, "is a folder"},
        {dir / "missing.txt", "cannot be read"},
        {"/dev/zero", ":1: longer than"},
        {dir / "long.txt", ":2: longer than"},
        {dir / "big.txt", "larger than 64 MiB"},
    };
    for (const auto& c : cases) {
        PointerReplay replay;
        std::string why;
        EXPECT_FALSE(replay.Load(c.file, why)) << c.file;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(why.rfind(c.file.string(), 0), 0u) << why;
    }
    std::filesystem::remove_all(dir);
}

// Step lines hold for every later frame until the next; a file without them (the earlier form) and
// the frames before the first step play 1/60 s. Settings come back by name.
TEST(PointerRecording, StepsAndSettingsComeBackAsRecorded) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("brawnfire-steps-" + std::to_string(std::random_device{}()) + ".txt");
    const double steps[] = {0.016, 0.016, 0.0331234567890123, 1.0 / 60.0, 0.5, 0.5, 0.5};
    PointerRecorder recorder;
    std::string why;
    ASSERT_TRUE(recorder.Open(file, why)) << why;
    recorder.RecordSetting("ad-viewer", "none");
    for (size_t f = 0; f < std::size(steps); ++f) recorder.RecordStep(static_cast<int64_t>(f), steps[f]);
    ASSERT_TRUE(recorder.Close());

    PointerReplay replay;
    ASSERT_TRUE(replay.Load(file, why)) << why;
    for (size_t f = 0; f < std::size(steps); ++f)
        EXPECT_EQ(replay.StepFor(static_cast<int64_t>(f)), steps[f]) << f;
    EXPECT_EQ(replay.StepFor(100), 0.5);
    EXPECT_EQ(replay.Settings().at("ad-viewer"), "none");
    std::filesystem::remove(file);

    PointerReplay old;
    ASSERT_TRUE(old.Parse("3 step 0.25\n", why));
    EXPECT_EQ(old.StepFor(0), PointerReplay::kDefaultStepSeconds);
    EXPECT_EQ(old.StepFor(3), 0.25);
    ASSERT_TRUE(old.Parse("0 -1 down 1 2\n", why));
    EXPECT_EQ(old.StepFor(50), PointerReplay::kDefaultStepSeconds);
}

// A recording that cannot be written completely says why.
TEST(PointerRecording, AFullDiskFailsTheRecording) {
    PointerRecorder recorder;
    std::string why;
    ASSERT_TRUE(recorder.Open("/dev/full", why)) << why;
    for (int64_t f = 0; f < 5000; ++f) recorder.RecordStep(f, 0.01 + static_cast<double>(f) * 1e-6);
    EXPECT_FALSE(recorder.Close(&why));
    EXPECT_NE(why.find("space"), std::string::npos) << why;
}
