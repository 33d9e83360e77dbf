#include "app/Options.h"

#include <cstdint>
#include <limits>

#include "engine/loop/CommandLine.h"
#include "game/config/AbTests.h"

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
    // --ab may be given several times; the parser keeps one value per option, so it is taken out first.
    std::optional<std::string> abListed;
    cl.AddString(
        "--ab", "NAME=VALUE",
        "force an A/B test's value for this run only (repeatable; an unknown name or value lists the "
        "valid ones)",
        abListed);
    std::vector<const char*> rest;
    std::vector<std::string> abArgs;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0 && arg == "--ab" && i + 1 < argc) {
            abArgs.emplace_back(argv[++i]);
        } else if (i > 0 && arg.rfind("--ab=", 0) == 0) {
            abArgs.push_back(arg.substr(5));
        } else {
            rest.push_back(argv[i]);
        }
    }
    std::optional<std::string> device;
    cl.AddString("--device", "WxH[@DPI]", "screen size in pixels (and dpi) of the window or headless run",
                 device);
    auto fail = [&](const std::string& reason) {
        message = "brawnfire: " + reason + "\n" + cl.Usage();
        return ParseOutcome::Error;
    };
    if (!cl.Parse(static_cast<int>(rest.size()), rest.data())) return fail(cl.Error());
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
    for (const std::string& a : abArgs) {
        const size_t eq = a.find('=');
        if (eq == std::string::npos || eq == 0) return fail("--ab '" + a + "': give NAME=VALUE");
        std::string name = a.substr(0, eq), value = a.substr(eq + 1), error;
        if (!AbTests::IsValidForcedValue(name, value, error)) return fail("--ab: " + error);
        o.abForced.emplace_back(std::move(name), std::move(value));
    }
    return ParseOutcome::Run;
}
