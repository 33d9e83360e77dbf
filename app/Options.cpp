#include "app/Options.h"

#include <cstdint>
#include <limits>

#include "engine/loop/CommandLine.h"

ParseOutcome ParseAppOptions(int argc, const char* const* argv, AppOptions& o, std::string& message) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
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
    if (!cl.Parse(argc, argv)) {
        message = "brawnfire: " + cl.Error() + "\n" + cl.Usage();
        return ParseOutcome::Error;
    }
    if (o.record && o.replay && *o.record == *o.replay) {
        message = "brawnfire: --record and --replay name the same file\n" + cl.Usage();
        return ParseOutcome::Error;
    }
    if (cl.HelpRequested()) {
        message = cl.Usage();
        return ParseOutcome::Help;
    }
    return ParseOutcome::Run;
}
