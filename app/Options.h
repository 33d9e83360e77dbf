#pragma once
// The brawnfire command line.
#include <cstdint>
#include <optional>
#include <string>

struct AppOptions {
    bool headless = false;
    std::optional<int64_t> frames;
    std::optional<int64_t> levels;  // for the game: stop after this many levels
    std::optional<int64_t> seed;
    std::optional<std::string> dataDir;
    std::optional<std::string> contentDir;
    bool autoplay = false;                  // for the game: a bot plays
    std::optional<std::string> screenshot;  // for the renderer: PNG of a chosen frame
    std::optional<std::string> record;      // pointer events by frame, written to this file
    std::optional<std::string> replay;      // pointer events by frame, fed from this file
};

enum class ParseOutcome { Run, Help, Error };

// On Help, message is the usage text; on Error, the reason followed by the usage text.
ParseOutcome ParseAppOptions(int argc, const char* const* argv, AppOptions& options, std::string& message);

// Frames a headless run lasts when --frames is not given.
inline constexpr int64_t kDefaultHeadlessFrames = 600;
