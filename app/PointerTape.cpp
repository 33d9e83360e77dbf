#include "app/PointerTape.h"

bool PointerTape::Open(const std::optional<std::string>& recordFile,
                       const std::optional<std::string>& replayFile, std::string& why) {
    if (replayFile) {
        if (!replay_.Load(*replayFile, why)) {
            why = "--replay " + why;
            return false;
        }
        replaying_ = true;
    }
    if (recordFile) {
        std::string reason;
        if (!recorder_.Open(*recordFile, reason)) {
            why = "--record " + *recordFile + ": " + reason;
            return false;
        }
        recording_ = true;
    }
    return true;
}

double PointerTape::BeginFrame(int64_t frame, double measuredStep) {
    frame_ = frame;
    const double step = replaying_ ? replay_.StepFor(frame) : measuredStep;
    if (recording_) recorder_.RecordStep(frame, step);
    return step;
}

void PointerTape::FeedPointers(engine::PointerInput& input) {
    if (replaying_)
        replay_.Feed(frame_, input);
    else if (inner_)
        inner_->FeedPointers(input);
    if (recording_) recorder_.Record(frame_, input.Events());
}

bool PointerTape::Finish(std::string& why) {
    return !recording_ || recorder_.Close(&why);
}
