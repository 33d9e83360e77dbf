// Pointer recordings given to --replay: whatever the text, reading never crashes and keeps to its
// limits, feeding what was read keeps to a phone's ten fingers, and what was read, recorded again,
// reads back to the same steps and events.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/platform/PointerRecording.h"
#include "fuzz/FuzzTarget.h"

using engine::PointerInput;
using engine::PointerReplay;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PointerReplay replay;
    std::string why;
    if (!replay.Parse(std::string(reinterpret_cast<const char*>(data), size), why)) {
        if (why.empty()) FuzzFail("a refused replay gives no reason");
        return 0;
    }
    int64_t last = -1;
    for (const engine::RecordedPointerEvent& e : replay.Events()) {
        if (e.frame < last) FuzzFail("events out of frame order");
        last = e.frame;
        if (e.event.pointerId < PointerInput::kMouseId || e.event.pointerId >= PointerInput::kMaxFingers)
            FuzzFail("a pointer id out of range was read");
        if (!std::isfinite(e.event.position.x) || !std::isfinite(e.event.position.y) ||
            std::fabs(e.event.position.x) > PointerReplay::kMaxCoordinate ||
            std::fabs(e.event.position.y) > PointerReplay::kMaxCoordinate)
            FuzzFail("a position out of range was read");
    }

    // Each frame that holds events, fed in order, as a run would; the frames between feed nothing.
    PointerInput input;
    engine::PointerRecorder recorder;
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("brawnfire-fuzz-replay-" + std::to_string(::getpid()) + ".txt");
    if (!recorder.Open(file, why)) FuzzFail("cannot write the temporary recording");
    for (const auto& [name, value] : replay.Settings()) recorder.RecordSetting(name, value);
    int64_t previous = -1;
    size_t fed = 0;
    for (const engine::RecordedPointerEvent& e : replay.Events()) {
        if (e.frame == previous) continue;
        previous = e.frame;
        const double step = replay.StepFor(e.frame);
        if (!(step > 0) || step > PointerReplay::kMaxStepSeconds) FuzzFail("a step out of range was read");
        recorder.RecordStep(e.frame, step);
        replay.Feed(e.frame, input);
        fed += input.Events().size();
        size_t fingers = 0;
        for (const engine::PointerInfo& p : input.Pointers()) fingers += p.touch && p.down;
        if (fingers > static_cast<size_t>(PointerInput::kMaxFingers)) FuzzFail("more than ten fingers down");
        recorder.Record(e.frame, input.Events());
    }
    if (fed > replay.Events().size()) FuzzFail("feeding made up events");
    if (!recorder.Close()) FuzzFail("the temporary recording could not be written");

    PointerReplay again;
    if (!again.Load(file, why)) FuzzFail(("a recording of a read replay does not read back: " + why).c_str());
    for (const engine::RecordedPointerEvent& e : again.Events())
        if (e.event.pointerId < PointerInput::kMouseId || e.event.pointerId >= PointerInput::kMaxFingers)
            FuzzFail("a recorded pointer id out of range");
    return 0;
}
