#include "app/Options.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/loop/CommandLine.h"
#include "game/config/AbTests.h"

namespace {

// In seconds (86400): the latest moment that --offline-at and --online-at accept.
constexpr int64_t kDay = 24 * 60 * 60;

// The values of the options that take words; false with the reason in error.
// "WxH" or "WxH@DPI" with whole numbers: the form is right, so a refusal is about the range.
bool LooksLikeScreenSize(const std::string& text) {
    size_t i = 0, groups = 0;
    const char seps[] = {'x', '@'};
    while (true) {
        const size_t digits = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == digits) return false;
        ++groups;
        if (i == text.size()) return groups >= 2;
        if (groups > 2 || text[i] != seps[groups - 1]) return false;
        ++i;
    }
}

// The values of the options that take words; false with the reason in error.
bool ParseWords(const std::optional<std::string>& device, const std::optional<std::string>& adFault,
                const std::optional<std::string>& adViewer, AppOptions& o, std::string& error) {
    if (device) {
        o.device = engine::ParseDeviceProfile(*device);
        if (!o.device) {
            error = LooksLikeScreenSize(*device)
                        ? "--device: '" + *device +
                              "' is out of range (width and height 1 to 16384, dpi 1 to 2000)"
                        : "--device: '" + *device + "' is neither WxH[@DPI] nor a preset";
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
    // Listing the tests logs them, which belongs to the run, not to reading its command line.
    engine::Log::SetConsoleEcho(false);
    struct EchoBack {
        ~EchoBack() { engine::Log::SetConsoleEcho(true); }
    } echoBack;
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
        // Spelled-out ranges do not depend on the locale, as isalnum would. Dots and slashes fail,
        // so "../x" is refused, and so is a name typed with its ".json".
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string OptionErrorLine(const std::string& what) {
    return "brawnfire: " + what + " (see brawnfire --help)\n";
}

namespace {

// The help after the option list: what the options do not say on their own line.
std::string HelpSections() {
    struct Section {
        const char* title;
        std::vector<const char*> lines;
    };
    const Section sections[] = {
        {"controls (in a window)",
         {"drag with the mouse's left button or one finger to turn the body; the cannons fire on their own, "
          "or, where the level table plays manual fire, when the finger lifts",
          "tap the buttons of the showroom between levels; close the window to quit (Ctrl-C in the terminal "
          "prints the summary and exits 130)"}},
        {"defaults",
         {"a run opens a window and plays in real time until it is closed; --headless plays 600 frames of "
          "a fixed 1/60 s each, or until --levels level endings",
          "--content: content/ beside the executable, else the source tree's content folder",
          "--data-dir: $XDG_DATA_HOME/brawnfire, or ~/.local/share/brawnfire when XDG_DATA_HOME is not an "
          "absolute path",
          "--screenshot takes the last frame drawn; a headless run then draws every frame, which makes it "
          "tens of times slower",
          "content files are read at start: a changed level, template or sound needs no rebuild"}},
        {"environment",
         {"BRAWNFIRE_AUDIO=silent|openal|auto: the sound output (auto: the sound device, silent without one)",
          "BRAWNFIRE_AUDIO_WAV=FILE: mix the game's sound into a WAV file instead of the device",
          "XDG_DATA_HOME: where the data folder lives (above)"}},
        {"exit codes",
         {"0 the run ended; 1 the game could not run or save (the last line says why); 2 a bad command "
          "line or an unusable file or folder named on it; 130 ended by Ctrl-C"}},
    };
    std::string out;
    for (const Section& s : sections) {
        out += std::string("\n") + s.title + ":\n";
        for (const char* line : s.lines) out += "  " + engine::CommandLine::Wrap(line, 100, 4) + "\n";
    }
    return out + "\ndevice presets:\n" + engine::DevicePresetList();
}

}  // namespace

ParseOutcome ParseAppOptions(int argc, const char* const* argv, AppOptions& o, std::string& message) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    std::optional<std::string> device, adFault, adViewer;
    std::vector<std::string> abArgs;
    engine::CommandLine cl("brawnfire");
    cl.AddFlag("--headless", "no window; every frame advances a fixed 1/60 s", o.headless);
    cl.AddInt("--frames", "N", "stop after N frames, at least 1 (headless default: 600)", 1, kMax, o.frames);
    cl.AddInt("--levels", "N", "stop after N level endings, cleared or failed, at least 1", 1, kMax,
              o.levels);
    cl.AddInt("--seed", "S", "seed of the global random source (0 to 4294967295; default: from the system)",
              0, std::numeric_limits<uint32_t>::max(), o.seed);
    cl.AddString("--data-dir", "D", "folder for saved data (default below)", o.dataDir);
    cl.AddString("--content", "DIR", "content folder (default below)", o.contentDir);
    cl.AddFlag("--autoplay", "a bot plays", o.autoplay);
    cl.AddString("--screenshot", "FILE", "write a PNG of the last frame when the run ends", o.screenshot);
    cl.AddString("--record", "FILE", "write every frame's time step and pointer events to FILE", o.record);
    cl.AddString("--replay", "FILE",
                 "play the time steps and pointer events of FILE instead of the real pointer and clock",
                 o.replay);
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
    cl.AddList("--ab", "NAME=VALUE",
               "force an A/B test's value for this run only (repeatable; an unknown name or value lists "
               "the valid ones)",
               abArgs);
    cl.AddString("--device", "NAME|WxH[@DPI]", "run as this phone: a preset below, or its pixels and dpi",
                 device);
    cl.AddFlag("--offline", "start with no network connection", o.offline);
    cl.AddInt("--offline-at", "S", "the network goes away after S seconds of play", 0, kDay, o.offlineAt);
    cl.AddInt("--online-at", "S", "the network comes back after S seconds of play (after --offline-at)", 0,
              kDay, o.onlineAt);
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
    cl.AddFlag("--quiet", "the terminal shows the game's warnings and errors only", o.quiet);
    if (!cl.Parse(argc, argv)) {
        message = OptionErrorLine(cl.Error());
        return ParseOutcome::Error;
    }
    if (cl.HelpRequested()) {
        message = cl.Usage(100) + HelpSections();
        return ParseOutcome::Help;
    }
    // Checks in the order a person reads the command line; the first problem is the one reported.
    const struct {
        bool bad;
        const char* what;
    } conflicts[] = {
        {o.autoplay && o.replay.has_value(), "--autoplay and --replay both say who plays: give one"},
        {o.offlineAt && o.onlineAt && *o.onlineAt <= *o.offlineAt, "--online-at must be after --offline-at"},
        {o.record && o.replay && *o.record == *o.replay, "--record and --replay name the same file"},
    };
    std::string error;
    for (const auto& c : conflicts)
        if (c.bad && error.empty()) error = c.what;
    if (error.empty() && o.scene && !IsValidSceneName(*o.scene))
        error = "--scene '" + *o.scene + "': a scene name has only letters, digits, '_' and '-'";
    static const char* const kShowroomModes[] = {"settings", "unveil", "unlock", "upgrade", "double-cannon"};
    if (error.empty() && o.showroom &&
        std::find(std::begin(kShowroomModes), std::end(kShowroomModes), *o.showroom) ==
            std::end(kShowroomModes))
        error = "--showroom: '" + *o.showroom + "' is not settings, unveil, unlock, upgrade or double-cannon";
    if (!error.empty() || !ParseWords(device, adFault, adViewer, o, error) ||
        !ParseAbValues(abArgs, o, error)) {
        message = OptionErrorLine(error);
        return ParseOutcome::Error;
    }
    return ParseOutcome::Run;
}
