#pragma once
// Pointer events and time steps by frame, kept in a text file so that a run can be played again
// exactly: what SDL delivered (a person's mouse or fingers) or what a bot fed, and how long each
// frame took, one entry a line:
//
//   <frame> step <seconds>                          (the frame's time step, and every later frame's
//                                                    until the next step line; exact doubles)
//   <frame> <pointer id> down|move|up <x> <y>        (positions in screen pixels, exact floats)
//   set <name> <value>                               (a setting of the recorded run, before frame 0)
//
// Lines starting with '#' are comments. A file without step lines (the earlier form) plays 1/60 s
// frames. A replay feeds each frame's events through PointerInput's own feeds in place of the frame's
// real ones, so they take the road a real pointer takes. A replay is outside input: it is read line by
// line within size limits, and any entry out of range is refused naming its line.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/Pointer.h"

namespace engine {

struct RecordedPointerEvent {
    int64_t frame = 0;
    PointerEvent event;
};

struct RecordedStep {
    int64_t frame = 0;  // from this frame on
    double seconds = 0;
};

class PointerRecorder {
public:
    PointerRecorder() = default;
    ~PointerRecorder();
    PointerRecorder(const PointerRecorder&) = delete;
    PointerRecorder& operator=(const PointerRecorder&) = delete;

    // False (with the reason in why) when the file cannot be written.
    bool Open(const std::filesystem::path& file, std::string& why);
    void RecordSetting(const std::string& name, const std::string& value);
    // The frame's time step; written only when it differs from the previous frame's.
    void RecordStep(int64_t frame, double seconds);
    // Appends this frame's events.
    void Record(int64_t frame, const std::vector<PointerEvent>& events);
    // Flushes and closes; false (with the reason in why) when any write failed.
    bool Close(std::string* why = nullptr);

private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    int error_ = 0;
    double lastStep_ = -1;
};

class PointerReplay {
public:
    // Limits on what a replay may hold: a run of hours fits, a hostile file does not.
    static constexpr int64_t kMaxFileBytes = 64 << 20;
    static constexpr size_t kMaxLineBytes = 256;
    static constexpr int64_t kMaxFrame = int64_t{1} << 40;
    static constexpr float kMaxCoordinate = 1e6f;
    static constexpr double kMaxStepSeconds = 10;
    static constexpr double kDefaultStepSeconds = 1.0 / 60.0;

    // False (with the file, the line and what is wrong in why) for a file that cannot be read.
    bool Load(const std::filesystem::path& file, std::string& why);
    bool Parse(const std::string& text, std::string& why);
    // Drops the frame's real events and feeds the recorded ones of this frame.
    void Feed(int64_t frame, PointerInput& input);
    // The recorded time step of a frame; frames are asked for in order.
    double StepFor(int64_t frame);
    const std::vector<RecordedPointerEvent>& Events() const { return events_; }
    const std::map<std::string, std::string>& Settings() const { return settings_; }

private:
    // One line (without its end); false with the reason in why.
    bool ParseLine(const std::string& line, std::string& why);

    std::vector<RecordedPointerEvent> events_;
    std::vector<RecordedStep> steps_;
    std::map<std::string, std::string> settings_;
    size_t next_ = 0;
    size_t nextStep_ = 0;
    bool framesBegun_ = false;
};

}  // namespace engine
