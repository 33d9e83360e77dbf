#pragma once
// The brawnfire command line.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/DeviceProfile.h"
#include "engine/sdk/AdNetworkSdk.h"

// Who closes advertisements: nobody (a person in the window does), a viewer who watches each to
// its end, or one who skips rewarded advertisements (which then pay nothing).
enum class AdViewer { None, Watch, Skip };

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
    std::optional<std::string> scene;       // content/Scenes/<scene>.json instead of the main scene
    std::vector<std::pair<std::string, std::string>> abForced;  // --ab NAME=VALUE, in order given
    std::optional<std::string> showroom;  // show the showroom in this mode over the first level
    // For content authors: the level to start at (index or name), reloading changed files, and
    // the content check (run before the options are parsed; listed here for --help).
    std::optional<std::string> level;
    bool watch = false;
    std::optional<std::string> checkContent;
    bool inspector = false;                // the live inspector starts open
    std::optional<std::string> overrides;  // template overrides read at start, saved by the inspector

    // The phone to run as: its screen, dpi, refresh rate and safe area.
    std::optional<engine::DeviceProfile> device;
    // Network: none from the start, or gone and back at moments of run time (seconds).
    bool offline = false;
    std::optional<int64_t> offlineAt;
    std::optional<int64_t> onlineAt;
    // The ad network stand-in's faults and behaviour.
    engine::sdk::AdFault adFault = engine::sdk::AdFault::None;
    std::optional<int64_t> adFillPercent;
    std::optional<int64_t> adLatencyMs;
    std::optional<AdViewer> adViewer;  // default: Watch headless, None in a window
    bool consentRequired = false;      // the ad network says the consent rules apply
    bool quiet = false;                // the terminal gets warnings and errors only
};

// A scene name names a file in content/Scenes: letters, digits, '_' and '-' only, so that it cannot
// reach outside that folder.
bool IsValidSceneName(const std::string& name);

enum class ParseOutcome { Run, Help, Error };

// On Help, message is the full help; on Error, one line: what is wrong and where the help is.
ParseOutcome ParseAppOptions(int argc, const char* const* argv, AppOptions& options, std::string& message);

// The one line of an option error: "brawnfire: <what is wrong> (see brawnfire --help)".
std::string OptionErrorLine(const std::string& what);

// Frames a headless run lasts when --frames is not given.
inline constexpr int64_t kDefaultHeadlessFrames = 600;
