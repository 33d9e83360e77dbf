#include "app/Options.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "engine/loop/CommandLine.h"
#include "game/config/AbTests.h"

namespace {

constexpr int64_t kDay = 24 * 60 * 60;

// The values of the options that take words; false with the reason in error.
bool ParseWords(const std::optional<std::string>& device, const std::optional<std::string>& adFault,
                const std::optional<std::string>& adViewer, AppOptions& o, std::string& error) {
    if (device) {
        o.device = engine::ParseDeviceProfile(*device);
        if (!o.device) {
            error = "--device: '" + *device + "' is neither WxH[@DPI] nor a preset";
            return false;
        }
    }
    if (adFault && !engine::sdk::ParseAdFault(*adFault, o.adFault)) {
        error = "--ad-fault: '" + *adFault + "' is not none, fail, never-close or offline";
        return false;
    }
    if (adViewer) {
        if (*adViewer == "none")
            o.adViewer = AdViewer::None;
        else if (*adViewer == "watch")
            o.adViewer = AdViewer::Watch;
        else if (*adViewer == "skip")
            o.adViewer = AdViewer::Skip;
        else {
            error = "--ad-viewer: '" + *adViewer + "' is not none, watch or skip";
            return false;
        }
    }
    return true;
}

// The --ab values, "NAME=VALUE" each; false with the reason in error.
bool ParseAbValues(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
    for (const std::string& a : args) {
        const size_t eq = a.find('=');
        if (eq == std::string::npos || eq == 0) {
            error = "--ab '" + a + "': give NAME=VALUE";
            return false;
        }
        std::string name = a.substr(0, eq), value = a.substr(eq + 1);
        if (!AbTests::IsValidForcedValue(name, value, error)) {
            error = "--ab: " + error;
            return false;
        }
        o.abForced.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

}  // namespace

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
    std::optional<std::string> device, adFault, adViewer;
    engine::CommandLine cl("brawnfire");
    cl.AddFlag("--headless", "no window; every frame advances a fixed 1/60 s", o.headless);
    cl.AddInt("--frames", "N", "stop after N frames, at least 1 (headless default: 600)", 1, kMax, o.frames);
    cl.AddInt("--levels", "N", "stop after N levels, at least 1", 1, kMax, o.levels);
    cl.AddInt("--seed", "S", "seed of the global random source (0 to 4294967295; default: from the system)",
              0, std::numeric_limits<uint32_t>::max(), o.seed);
    cl.AddString("--data-dir", "D", "folder for saved data (default: $XDG_DATA_HOME/brawnfire)", o.dataDir);
    cl.AddString("--content", "DIR", "content folder", o.contentDir);
    cl.AddFlag("--autoplay", "a bot plays", o.autoplay);
    cl.AddString("--screenshot", "FILE", "write a PNG of a frame", o.screenshot);
    cl.AddString("--record", "FILE", "write every pointer event with its frame number to FILE", o.record);
    cl.AddString("--replay", "FILE", "feed the pointer events of FILE instead of the real pointer", o.replay);
    cl.AddString("--scene", "NAME", "run content/Scenes/NAME.json instead of the main scene", o.scene);
    cl.AddString("--showroom", "MODE",
                 "show the cannon showroom over the first level: settings, unveil, unlock, upgrade or "
                 "double-cannon (on a copy of the record: nothing is bought)",
                 o.showroom);
    cl.AddString("--level", "N|NAME",
                 "start at this level of the table: its 0-based index or a level template's name (on a copy "
                 "of the record: progress is not saved)",
                 o.level);
    cl.AddFlag("--watch",
               "reload changed templates, levels and robots when a level starts or is retried (R restarts "
               "the level)",
               o.watch);
    cl.AddFlag("--inspector", "open the live inspector (F1 or backquote opens and closes it)", o.inspector);
    cl.AddString("--overrides", "FILE",
                 "put the inspector's saved changes in FILE over the templates (and save there)",
                 o.overrides);
    cl.AddString("--check-content", "[DIR]",
                 "check every template, scene, level table and material of DIR (default: the content "
                 "folder), print each problem with its file and place, exit 1 if there is any",
                 o.checkContent);
    // --ab may be given several times; the parser keeps one value per option, so it is taken out first.
    std::optional<std::string> abListed;
    cl.AddString("--ab", "NAME=VALUE",
                 "force an A/B test's value for this run only (repeatable; an unknown name or value lists "
                 "the valid ones)",
                 abListed);
    std::vector<const char*> rest;
    std::vector<std::string> abArgs;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0 && arg == "--ab" && i + 1 < argc)
            abArgs.emplace_back(argv[++i]);
        else if (i > 0 && arg.rfind("--ab=", 0) == 0)
            abArgs.push_back(arg.substr(5));
        else
            rest.push_back(argv[i]);
    }
    cl.AddString("--device", "NAME|WxH[@DPI]", "run as this phone: a preset below, or its pixels and dpi",
                 device);
    cl.AddFlag("--offline", "start with no network connection", o.offline);
    cl.AddInt("--offline-at", "S", "the network goes away after S seconds of play", 0, kDay, o.offlineAt);
    cl.AddInt("--online-at", "S", "the network comes back after S seconds of play", 0, kDay, o.onlineAt);
    cl.AddString("--ad-fault", "F", "ad network fault: none, fail (every load), never-close, offline",
                 adFault);
    cl.AddInt("--ad-fill", "PERCENT", "share of ad loads that fill (default 100)", 0, 100, o.adFillPercent);
    cl.AddInt("--ad-latency", "MS", "ad load latency in milliseconds (default 1500)", 0, 600000,
              o.adLatencyMs);
    cl.AddString("--ad-viewer", "V",
                 "who closes ads: none (you do), watch (to the end), skip (rewarded ones at once); "
                 "headless default: watch",
                 adViewer);
    cl.AddFlag("--consent-required", "the ad network says consent rules apply (the consent dialog shows)",
               o.consentRequired);
    const std::string usage = [&] {
        return cl.Usage() + "\ndevice presets:\n" + engine::DevicePresetList();
    }();
    if (!cl.Parse(static_cast<int>(rest.size()), rest.data())) {
        message = "brawnfire: " + cl.Error() + "\n" + usage;
        return ParseOutcome::Error;
    }
    if (o.record && o.replay && *o.record == *o.replay) {
        message = "brawnfire: --record and --replay name the same file\n" + usage;
        return ParseOutcome::Error;
    }
    if (cl.HelpRequested()) {
        message = usage;
        return ParseOutcome::Help;
    }
    std::string error;
    if (o.scene && !IsValidSceneName(*o.scene))
        error = "--scene '" + *o.scene + "': a scene name has only letters, digits, '_' and '-'";
    static const char* const kShowroomModes[] = {"settings", "unveil", "unlock", "upgrade", "double-cannon"};
    if (o.showroom && std::find(std::begin(kShowroomModes), std::end(kShowroomModes), *o.showroom) ==
                          std::end(kShowroomModes))
        error = "--showroom: '" + *o.showroom + "' is not settings, unveil, unlock, upgrade or double-cannon";
    if (!error.empty() || !ParseWords(device, adFault, adViewer, o, error) ||
        !ParseAbValues(abArgs, o, error)) {
        message = "brawnfire: " + error + "\n" + usage;
        return ParseOutcome::Error;
    }
    return ParseOutcome::Run;
}
