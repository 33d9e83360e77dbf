#include "engine/platform/FramePacer.h"

namespace engine {

double FramePacer::SleepBeforePresent(double now, int fps) {
    if (fps <= 0 || last_ < 0) return 0;
    const double remaining = 1.0 / fps - (now - last_);
    // Sleep granularity is about a millisecond: waiting out a sliver only risks a missed vsync.
    constexpr double kMargin = 0.001;
    return remaining > 2 * kMargin ? remaining - kMargin : 0;
}

}  // namespace engine
