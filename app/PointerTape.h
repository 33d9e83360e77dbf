#pragma once
// --record / --replay: every pointer event of a run by frame number, written to a file or fed back
// from one in place of the real pointer (and of any other feeder, such as a bot).
#include <cstdint>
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
    // Another feeder (a bot) that plays unless a replay stands in for it; its events are recorded too.
    void SetInner(IPointerFeeder* inner) { inner_ = inner; }
    // Writes out the recording; false when it could not be written completely.
    bool Finish();

    void FeedPointers(engine::PointerInput& input) override;

private:
    engine::PointerRecorder recorder_;
    engine::PointerReplay replay_;
    IPointerFeeder* inner_ = nullptr;
    bool recording_ = false;
    bool replaying_ = false;
    int64_t frame_ = 0;
};
