#include "app/Options.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

#include "engine/loop/CommandLine.h"

namespace {

// "1080x2340": both sides 1 to 8192 pixels.
bool ParseDevice(std::string_view text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    auto side = [](std::string_view part, int& out) {
        const char* end = part.data() + part.size();
        auto [ptr, ec] = std::from_chars(part.data(), end, out);
        return ec == std::errc() && ptr == end && !part.empty() && out >= 1 && out <= 8192;
    };
    return side(text.substr(0, x), width) && side(text.substr(x + 1), height);
}

}  // namespace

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
    cl.AddString("--device", "WxH", "screen size in pixels, as a phone's (default 720x1280)", o.device);
    if (!cl.Parse(argc, argv)) {
        message = "brawnfire: " + cl.Error() + "\n" + cl.Usage();
        return ParseOutcome::Error;
    }
    if (o.device && !ParseDevice(*o.device, o.deviceWidth, o.deviceHeight)) {
        message = "brawnfire: --device takes WxH, each side 1 to 8192, not " + *o.device + "\n" + cl.Usage();
        return ParseOutcome::Error;
    }
    if (cl.HelpRequested()) {
        message = cl.Usage();
        return ParseOutcome::Help;
    }
    return ParseOutcome::Run;
}
