#pragma once
// The brawnfire command line.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Device.h"

struct AppOptions {
    bool headless = false;
    std::optional<int64_t> frames;
    std::optional<int64_t> levels;  // for the game: stop after this many levels
    std::optional<int64_t> seed;
    std::optional<std::string> dataDir;
    std::optional<std::string> contentDir;
    bool autoplay = false;                  // for the game: a bot plays
    std::optional<std::string> screenshot;  // for the renderer: PNG of a chosen frame
    std::optional<std::string> scene;       // content/Scenes/<scene>.json instead of the main scene
    std::optional<DeviceScreen> device;     // screen size (and dpi) of the window or headless screen
    std::vector<std::pair<std::string, std::string>> abForced;  // --ab NAME=VALUE, in order given
};

// A scene name names a file in content/Scenes: letters, digits, '_' and '-' only, so that it cannot
// reach outside that folder.
bool IsValidSceneName(const std::string& name);

enum class ParseOutcome { Run, Help, Error };

// On Help, message is the usage text; on Error, the reason followed by the usage text.
ParseOutcome ParseAppOptions(int argc, const char* const* argv, AppOptions& options, std::string& message);

// Frames a headless run lasts when --frames is not given.
inline constexpr int64_t kDefaultHeadlessFrames = 600;
