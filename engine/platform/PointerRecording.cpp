/*
 * Writes pointer events to a text file and later plays them back into a PointerInput. The recorder
 * turns each event into one line while its file is open, and remembers a failed write until Close
 * reports it. The replay parses the whole text up front and insists that frame numbers do not go
 * down, because Feed walks the list with one cursor that only moves forward. Feed therefore
 * expects rising frame numbers, and a new Parse rewinds the cursor.
 */
#include "engine/platform/PointerRecording.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/NumberText.h"

namespace engine {

namespace {

const char* PhaseName(PointerPhase phase) {
    switch (phase) {
        case PointerPhase::Down:
            return "down";
        case PointerPhase::Move:
            return "move";
        case PointerPhase::Up:
            return "up";
    }
    // Reached only by a value outside the enum; the word is still one that Parse accepts.
    return "move";
}

}  // namespace

PointerRecorder::~PointerRecorder() {
    Close();
}

bool PointerRecorder::Open(const std::filesystem::path& file, std::string& why) {
    // An earlier recording is closed first so its handle does not leak; its result is dropped
    // here.
    Close();
    failed_ = false;
    file_ = std::fopen(file.c_str(), "w");
    if (!file_) {
        why = std::strerror(errno);
        return false;
    }
    // A header that cannot be written does not fail Open; the failure surfaces in Close.
    failed_ = std::fputs("# frame pointer phase x y\n", file_) < 0;
    return true;
}

void PointerRecorder::Record(int64_t frame, const std::vector<PointerEvent>& events) {
    if (!file_) return;
    for (const PointerEvent& e : events) {
        // %.9g brings every float back exactly.
        if (std::fprintf(file_, "%lld %d %s %.9g %.9g\n", static_cast<long long>(frame), e.pointerId,
                         PhaseName(e.phase), static_cast<double>(e.position.x),
                         static_cast<double>(e.position.y)) < 0)
            failed_ = true;
    }
}

bool PointerRecorder::Close() {
    if (!file_) return !failed_;
    // Buffered text may reach the disk only now, so a full disk can first show up here.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

bool PointerReplay::Load(const std::filesystem::path& file, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = file.string() + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), why)) {
        // Parse's message starts with the line number, so the result reads like "run.txt:3:
        // expected ...".
        why = file.string() + ":" + why;
        return false;
    }
    return true;
}

bool PointerReplay::Parse(const std::string& text, std::string& why) {
    // Cleared before reading, so a failed parse leaves just the events ahead of the bad line.
    events_.clear();
    next_ = 0;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        long long frame = 0;
        int id = 0;
        std::string phase, x, y, extra;
        fields >> frame >> id >> phase >> x >> y;
        float px = 0, py = 0;
        // The number must end where its token ends, so "12px" is refused rather than read as 12.
        bool numbers = !fields.fail() &&
                       NumberText::FromChars(x.data(), x.data() + x.size(), px).ptr == x.data() + x.size() &&
                       NumberText::FromChars(y.data(), y.data() + y.size(), py).ptr == y.data() + y.size();
        if (!numbers || (fields >> extra) || frame < 0 ||
            (phase != "down" && phase != "move" && phase != "up")) {
            why = std::to_string(number) + ": expected \"<frame> <pointer> down|move|up <x> <y>\", found \"" +
                  line.substr(0, 80) + "\"";
            return false;
        }
        // Equal frames pass, since one frame can hold several events: 5, 5, 7 loads, while 5, 7, 6
        // stops at the 6.
        if (!events_.empty() && frame < events_.back().frame) {
            why = std::to_string(number) + ": frame " + std::to_string(frame) + " comes after frame " +
                  std::to_string(events_.back().frame);
            return false;
        }
        PointerPhase p = phase == "down" ? PointerPhase::Down
                         : phase == "up" ? PointerPhase::Up
                                         : PointerPhase::Move;
        events_.push_back({frame, {id, p, Vector2(px, py)}});
    }
    return true;
}

// With events at frames 5, 7, 7 and 9 and the cursor at the start, Feed(7) skips the 5, feeds both
// 7s and rests on the 9.
void PointerReplay::Feed(int64_t frame, PointerInput& input) {
    input.BeginFrame();  // the real pointer's events of this frame do not count
    while (next_ < events_.size() && events_[next_].frame < frame) ++next_;
    for (; next_ < events_.size() && events_[next_].frame == frame; ++next_) {
        const PointerEvent& e = events_[next_].event;
        if (e.pointerId == PointerInput::kMouseId) {
            if (e.phase == PointerPhase::Down) input.MouseDown(e.position);
            if (e.phase == PointerPhase::Move) input.MouseMove(e.position);
            if (e.phase == PointerPhase::Up) input.MouseUp(e.position);
        } else {
            // A finger's recorded id is its key: fed in the recorded order it gets the same id back.
            if (e.phase == PointerPhase::Down) input.TouchDown(e.pointerId, e.position);
            // PointerInput ignores a move or up for a key with no finger down.
            if (e.phase == PointerPhase::Move) input.TouchMove(e.pointerId, e.position);
            if (e.phase == PointerPhase::Up) input.TouchUp(e.pointerId, e.position);
        }
    }
}

}  // namespace engine
