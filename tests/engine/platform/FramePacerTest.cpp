// A target frame rate holds frames back only when they come early, and by no more than the rest of
// their slot; no target, or the first frame, never waits.
#include <gtest/gtest.h>

#include "engine/platform/FramePacer.h"

namespace engine {
namespace {

TEST(FramePacer, WaitsOutTheRestOfTheSlot) {
    struct Case {
        const char* name;
        int fps;
        double sincePresent;
        double minWait, maxWait;
    };
    const Case cases[] = {
        {"no target", -1, 0.001, 0, 0},
        {"early at 30", 30, 0.010, 0.0223, 0.0234},
        {"early at 60", 60, 0.004, 0.0116, 0.0127},
        {"on time", 60, 1.0 / 60, 0, 0},
        {"late", 60, 0.050, 0, 0},
        {"a sliver early is not worth a sleep", 60, 1.0 / 60 - 0.0015, 0, 0},
    };
    for (const Case& c : cases) {
        FramePacer pacer;
        EXPECT_EQ(pacer.SleepBeforePresent(5.0, c.fps), 0) << c.name << ": the first frame";
        pacer.Presented(5.0);
        const double wait = pacer.SleepBeforePresent(5.0 + c.sincePresent, c.fps);
        EXPECT_GE(wait, c.minWait) << c.name;
        EXPECT_LE(wait, c.maxWait) << c.name;
    }
}

}  // namespace
}  // namespace engine
