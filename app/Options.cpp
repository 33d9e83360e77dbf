#include "app/Options.h"

#include <cstdint>
#include <limits>

#include "engine/loop/CommandLine.h"

bool IsValidSceneName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

ParseOutcome ParseAppOptions(int argc, const char* const* argv, AppOptions& o, std::string& message) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    engine::CommandLine cl("brawnfire");
    cl.AddFlag("--headless", "no window; every frame advances a fixed 1/60 s", o.headless);
    cl.AddInt("--frames", "N", "stop after N frames (headless default: 600)", 0, kMax, o.frames);
    cl.AddInt("--levels", "N", "stop after N levels", 0, kMax, o.levels);
    cl.AddInt("--seed", "S", "seed of the global random source (0 to 4294967295)", 0,
              std::numeric_limits<uint32_t>::max(), o.seed);
    cl.AddString("--data-dir", "D", "folder for saved data (default: $XDG_DATA_HOME/brawnfire)", o.dataDir);
    cl.AddString("--content", "DIR", "content folder", o.contentDir);
    cl.AddFlag("--autoplay", "a bot plays", o.autoplay);
    cl.AddString("--screenshot", "FILE", "write a PNG of a frame", o.screenshot);
    cl.AddString("--scene", "NAME", "run content/Scenes/NAME.json instead of the main scene", o.scene);
    std::optional<std::string> device;
    cl.AddString("--device", "WxH[@DPI]", "screen size in pixels (and dpi) of the window or headless run",
                 device);
    auto fail = [&](const std::string& reason) {
        message = "brawnfire: " + reason + "\n" + cl.Usage();
        return ParseOutcome::Error;
    };
    if (!cl.Parse(argc, argv)) return fail(cl.Error());
    if (cl.HelpRequested()) {
        message = cl.Usage();
        return ParseOutcome::Help;
    }
    if (o.scene && !IsValidSceneName(*o.scene))
        return fail("--scene '" + *o.scene + "': a scene name has only letters, digits, '_' and '-'");
    if (device) {
        std::string error;
        o.device = ParseDevice(*device, error);
        if (!o.device) return fail(error);
    }
    return ParseOutcome::Run;
}
