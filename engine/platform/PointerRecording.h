#pragma once
// Pointer events by frame, kept in a text file so that a run can be played again exactly: what SDL
// delivered (a person's mouse or fingers) or what a bot fed, one event a line:
//
//   <frame> <pointer id> down|move|up <x> <y>        (positions in screen pixels, exact floats)
//
// Lines starting with '#' are comments. A replay feeds each frame's events through PointerInput's own
// feeds in place of the frame's real ones, so they take the road a real pointer takes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/Pointer.h"

namespace engine {

struct RecordedPointerEvent {
    int64_t frame = 0;
    PointerEvent event;
};

class PointerRecorder {
public:
    PointerRecorder() = default;
    ~PointerRecorder();
    PointerRecorder(const PointerRecorder&) = delete;
    PointerRecorder& operator=(const PointerRecorder&) = delete;

    // False (with the reason in why) when the file cannot be written.
    bool Open(const std::filesystem::path& file, std::string& why);
    // Appends this frame's events.
    void Record(int64_t frame, const std::vector<PointerEvent>& events);
    // Flushes and closes; false when any write failed.
    bool Close();

private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

class PointerReplay {
public:
    // False (with the file, the line and what is wrong in why) for a file that cannot be read.
    bool Load(const std::filesystem::path& file, std::string& why);
    bool Parse(const std::string& text, std::string& why);
    // Drops the frame's real events and feeds the recorded ones of this frame.
    void Feed(int64_t frame, PointerInput& input);
    const std::vector<RecordedPointerEvent>& Events() const { return events_; }

private:
    std::vector<RecordedPointerEvent> events_;
    size_t next_ = 0;
};

}  // namespace engine
