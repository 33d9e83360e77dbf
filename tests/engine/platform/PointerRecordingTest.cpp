/*
 * Records pointer events to a temporary file frame by frame, replays the file into a second
 * PointerInput and expects identical events. Events are tied together by frame number, so
 * recording and replay both count from 0 and start each frame with BeginFrame. A second test
 * parses malformed text directly and checks that the error message starts with the number of the
 * bad line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

TEST(PointerRecording, BadLinesAreRefusedNamingTheLine) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"0 -1 down 1 2\n1 -1 jump 1 2\n", "2:"},
        {"# comment\n5 -1 down 1\n", "2:"},
        {"3 -1 down 1 2\n2 -1 up 1 2\n", "2: frame 2 comes after frame 3"},
        {"0 -1 down 1 2 extra\n", "1:"},
        {"x -1 down 1 2\n", "1:"},
    };
    for (const auto& c : cases) {
        PointerReplay replay;
        std::string why;
        EXPECT_FALSE(replay.Parse(c.text, why)) << c.text;
        // rfind with position 0 matches at the very start, so this is a prefix test. Comment lines
        // count: the bad line after "# comment" is reported as 2.
        EXPECT_EQ(why.rfind(c.line, 0), 0u) << why;
    }
}
