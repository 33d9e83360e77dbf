#include "engine/platform/PointerRecording.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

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
    Close();
    failed_ = false;
    error_ = 0;
    lastStep_ = -1;
    file_ = std::fopen(file.c_str(), "w");
    if (!file_) {
        why = std::strerror(errno);
        return false;
    }
    if (std::fputs("# frame step seconds | frame pointer down|move|up x y | set name value\n", file_) < 0) {
        failed_ = true;
        error_ = errno;
    }
    return true;
}

void PointerRecorder::RecordSetting(const std::string& name, const std::string& value) {
    if (file_ && std::fprintf(file_, "set %s %s\n", name.c_str(), value.c_str()) < 0) {
        failed_ = true;
        error_ = errno;
    }
}

void PointerRecorder::RecordStep(int64_t frame, double seconds) {
    if (!file_ || seconds == lastStep_) return;
    lastStep_ = seconds;
    // %.17g brings every double back exactly.
    if (std::fprintf(file_, "%lld step %.17g\n", static_cast<long long>(frame), seconds) < 0) {
        failed_ = true;
        error_ = errno;
    }
}

void PointerRecorder::Record(int64_t frame, const std::vector<PointerEvent>& events) {
    if (!file_) return;
    for (const PointerEvent& e : events) {
        // %.9g brings every float back exactly.
        if (std::fprintf(file_, "%lld %d %s %.9g %.9g\n", static_cast<long long>(frame), e.pointerId,
                         PhaseName(e.phase), static_cast<double>(e.position.x),
                         static_cast<double>(e.position.y)) < 0) {
            failed_ = true;
            error_ = errno;
        }
    }
}

bool PointerRecorder::Close(std::string* why) {
    if (file_) {
        if (std::fflush(file_) != 0 && !failed_) {
            failed_ = true;
            error_ = errno;
        }
        if (std::fclose(file_) != 0 && !failed_) {
            failed_ = true;
            error_ = errno;
        }
        file_ = nullptr;
    }
    if (failed_ && why) *why = error_ ? std::strerror(error_) : "write failed";
    return !failed_;
}

namespace {

// A whole number in [min, max] that fills the field.
bool ReadInt(const std::string& text, int64_t min, int64_t max, int64_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= min && out <= max;
}

// A finite number within [-limit, limit] that fills the field; out-of-range text is refused, never 0.
template <typename T>
bool ReadReal(const std::string& text, T limit, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = NumberText::FromChars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out) && out >= -limit && out <= limit;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// A setting's name or value: plain characters that read back as written.
bool IsWord(const std::string& text) {
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-'))
            return false;
    return !text.empty() && text.size() <= 64;
}

// Text of a line fit to quote in a message: printable bytes only, cut short.
std::string Quoted(const std::string& line) {
    std::string out;
    for (char c : line.substr(0, 60)) out += (c >= 32 && c < 127) ? c : '?';
    return "\"" + out + (line.size() > 60 ? "...\"" : "\"");
}

}  // namespace

bool PointerReplay::ParseLine(const std::string& line, std::string& why) {
    const std::vector<std::string> f = Fields(line);
    if (f.empty() || f[0][0] == '#') return true;
    if (f[0] == "set") {
        if (f.size() != 3 || framesBegun_ || !IsWord(f[1]) || !IsWord(f[2])) {
            why =
                "expected \"set <name> <value>\" (letters, digits, '.', '_', '-') before the first frame, "
                "found " +
                Quoted(line);
            return false;
        }
        settings_[f[1]] = f[2];
        return true;
    }
    int64_t frame = 0;
    if (!ReadInt(f[0], 0, kMaxFrame, frame)) {
        why = "the frame " + Quoted(f[0]) + " is not a whole number from 0 to " + std::to_string(kMaxFrame);
        return false;
    }
    const int64_t lastFrame =
        std::max(events_.empty() ? 0 : events_.back().frame, steps_.empty() ? 0 : steps_.back().frame);
    if (frame < lastFrame) {
        why = "frame " + std::to_string(frame) + " comes after frame " + std::to_string(lastFrame);
        return false;
    }
    framesBegun_ = true;
    if (f.size() == 3 && f[1] == "step") {
        double seconds = 0;
        if (!ReadReal(f[2], kMaxStepSeconds, seconds) || seconds <= 0) {
            why = "the time step " + Quoted(f[2]) + " is not a number of seconds above 0 and at most " +
                  std::to_string(static_cast<int>(kMaxStepSeconds));
            return false;
        }
        if (!steps_.empty() && steps_.back().frame == frame)
            steps_.back().seconds = seconds;
        else
            steps_.push_back({frame, seconds});
        return true;
    }
    if (f.size() != 5 || (f[2] != "down" && f[2] != "move" && f[2] != "up")) {
        why = "expected \"<frame> <pointer> down|move|up <x> <y>\" or \"<frame> step <seconds>\", found " +
              Quoted(line);
        return false;
    }
    int64_t id = 0;
    if (!ReadInt(f[1], PointerInput::kMouseId, PointerInput::kMaxFingers - 1, id)) {
        why = "the pointer " + Quoted(f[1]) + " is neither -1 (the mouse) nor a finger from 0 to " +
              std::to_string(PointerInput::kMaxFingers - 1);
        return false;
    }
    float x = 0, y = 0;
    if (!ReadReal(f[3], kMaxCoordinate, x) || !ReadReal(f[4], kMaxCoordinate, y)) {
        why = "the position " + Quoted(f[3] + " " + f[4]) + " is not two finite numbers of pixels within 1e6";
        return false;
    }
    const PointerPhase phase = f[2] == "down" ? PointerPhase::Down
                               : f[2] == "up" ? PointerPhase::Up
                                              : PointerPhase::Move;
    events_.push_back({frame, {static_cast<int32_t>(id), phase, Vector2(x, y)}});
    return true;
}

bool PointerReplay::Load(const std::filesystem::path& file, std::string& why) {
    events_.clear();
    steps_.clear();
    settings_.clear();
    next_ = nextStep_ = 0;
    framesBegun_ = false;
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        why = file.string() + ": is a folder, not a recording";
        return false;
    }
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) {
        why = file.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    // Line by line within the limits: a device or a huge file cannot take the memory.
    std::string line;
    int64_t total = 0, number = 1;
    bool ok = true;
    char buffer[1 << 14];
    size_t got = 0;
    while (ok && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        total += static_cast<int64_t>(got);
        if (total > kMaxFileBytes) {
            why = file.string() + ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
            ok = false;
            break;
        }
        for (size_t i = 0; ok && i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                if (line.size() > kMaxLineBytes) {
                    why = file.string() + ":" + std::to_string(number) + ": longer than " +
                          std::to_string(kMaxLineBytes) + " bytes";
                    ok = false;
                }
                continue;
            }
            if (!ParseLine(line, why)) {
                why = file.string() + ":" + std::to_string(number) + ": " + why;
                ok = false;
            }
            line.clear();
            ++number;
        }
    }
    if (ok && std::ferror(in)) {
        why = file.string() + ": cannot be read (" + std::strerror(errno) + ")";
        ok = false;
    }
    std::fclose(in);
    if (ok && !line.empty() && !ParseLine(line, why)) {
        why = file.string() + ":" + std::to_string(number) + ": " + why;
        ok = false;
    }
    return ok;
}

bool PointerReplay::Parse(const std::string& text, std::string& why) {
    events_.clear();
    steps_.clear();
    settings_.clear();
    next_ = nextStep_ = 0;
    framesBegun_ = false;
    size_t start = 0;
    for (int64_t number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() > kMaxLineBytes) {
            why = std::to_string(number) + ": longer than " + std::to_string(kMaxLineBytes) + " bytes";
            return false;
        }
        if (!ParseLine(line, why)) {
            why = std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

double PointerReplay::StepFor(int64_t frame) {
    while (nextStep_ < steps_.size() && steps_[nextStep_].frame <= frame) ++nextStep_;
    return nextStep_ == 0 ? kDefaultStepSeconds : steps_[nextStep_ - 1].seconds;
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
