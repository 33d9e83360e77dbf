#pragma once
// --record / --replay: every frame's time step and pointer events, written to a file or fed back
// from one in place of the real clock and pointer (and of any other feeder, such as a bot).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/PointerRecording.h"
#include "game/host/PointerFeeder.h"

class PointerTape final : public IPointerFeeder {
public:
    // False (with a message naming the file) when the recording cannot be written or the replay read.
    bool Open(const std::optional<std::string>& recordFile, const std::optional<std::string>& replayFile,
              std::string& why);
    bool Active() const { return recording_ || replaying_; }
    bool Replaying() const { return replaying_; }
    // The settings the replayed run was recorded with (set before its first frame).
    const std::map<std::string, std::string>& ReplaySettings() const { return replay_.Settings(); }
    void RecordSetting(const std::string& name, const std::string& value) {
        recorder_.RecordSetting(name, value);
    }
    // Starts a frame: the time step it plays (the recorded one in a replay, else measured), recorded.
    double BeginFrame(int64_t frame, double measuredStep);
    // Another feeder (a bot) that plays unless a replay stands in for it; its events are recorded too.
    void SetInner(IPointerFeeder* inner) { inner_ = inner; }
    // Writes out the recording; false (with the reason in why) when it could not be written completely.
    bool Finish(std::string& why);

    void FeedPointers(engine::PointerInput& input) override;

private:
    engine::PointerRecorder recorder_;
    engine::PointerReplay replay_;
    IPointerFeeder* inner_ = nullptr;
    bool recording_ = false;
    bool replaying_ = false;
    int64_t frame_ = 0;
};
