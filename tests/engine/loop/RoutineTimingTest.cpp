// On which frames routines continue: nested routines, seconds of scaled time, starts mid-frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/loop/Application.h"
#include "engine/loop/Routine.h"
#include "tests/engine/loop/LoopTestSupport.h"

using namespace engine;
using looptest::FrameLog;
using looptest::Hooks;
using looptest::kFrame;
using Lines = std::vector<std::string>;

namespace {

Routine CoWait(FrameLog& log, float seconds) {
    log.Mark("inner start");
    co_await Seconds(seconds);
    log.Mark("inner end");
}

Routine CoOuter(FrameLog& log, float seconds) {
    log.Mark("outer start");
    co_await CoWait(log, seconds);
    log.Mark("outer resumed");
    co_await NextFrame();
    log.Mark("outer next");
}

Routine CoNoWait(FrameLog& log) {
    log.Mark("quick");
    co_return;
}

Routine CoAwaitsQuick(FrameLog& log) {
    co_await CoNoWait(log);
    log.Mark("after quick");
    co_await NextFrame();
    log.Mark("next");
}

}  // namespace

TEST(RoutineTiming, RoutineAwaitingRoutineAwaitingSecondsResumesOnExactFrames) {
    // Started before the first frame; 0.05 s is reached after three 1/60 s frames of scaled time.
    struct Case {
        float timeScale;
        Lines want;
    } cases[] = {
        {1.0f, {"outer start@0", "inner start@0", "inner end@3", "outer resumed@3", "outer next@4"}},
        {0.5f, {"outer start@0", "inner start@0", "inner end@6", "outer resumed@6", "outer next@7"}},
        {2.0f, {"outer start@0", "inner start@0", "inner end@2", "outer resumed@2", "outer next@3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeScale);
        FrameLog log;  // outlives the routines
        Application app(ApplicationSettings{.timeScale = c.timeScale});
        app.StartRoutine(CoOuter(log, 0.05f));
        looptest::RunFrames(app, 12);
        EXPECT_EQ(log.lines, c.want);
        EXPECT_EQ(app.Routines().RunningCount(), 0u);
    }
}

TEST(RoutineTiming, SecondsFollowTheClampedScaledFrameSteps) {
    struct Case {
        const char* name;
        std::vector<double> frames;
        float seconds;
        float timeScale;
        int wantFrame;  // frame whose routine step ends the wait
    } cases[] = {
        {"uneven frames", {0.01, 0.03, 0.02, 0.02}, 0.05f, 1.0f, 3},
        {"exact sum of tenths", {0.1, 0.1, 0.1, 0.1}, 0.3f, 1.0f, 3},
        {"a long frame counts at most maximumDeltaTime", {1.0, 1.0, 1.0}, 0.5f, 1.0f, 2},
        {"zero seconds waits one frame", {kFrame, kFrame}, 0.0f, 1.0f, 1},
        {"time scale 0 holds the wait", {kFrame, kFrame, kFrame}, 0.01f, 0.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameLog log;  // outlives the routines
        Application app(ApplicationSettings{.timeScale = c.timeScale});
        app.StartRoutine(CoWait(log, c.seconds));
        for (double dt : c.frames) app.RunFrame(dt);
        Lines want = {"inner start@0"};
        if (c.wantFrame > 0) want.push_back("inner end@" + std::to_string(c.wantFrame));
        EXPECT_EQ(log.lines, want);
    }
}

TEST(RoutineTiming, AwaitingARoutineThatNeverWaitsDoesNotWait) {
    FrameLog log;  // outlives the routines
    Application app;
    app.StartRoutine(CoAwaitsQuick(log));
    EXPECT_EQ(log.lines, (Lines{"quick@0", "after quick@0"}));
    looptest::RunFrames(app, 2);
    EXPECT_EQ(log.lines, (Lines{"quick@0", "after quick@0", "next@1"}));
}

TEST(RoutineTiming, WaitsBeginningMidFrameEndNoEarlierThanTheNextFrame) {
    // A routine started during frame 2's per-frame work (or by a routine in frame 2's routine step)
    // runs at once and continues from frame 3 on; its seconds count from frame 3.
    FrameLog log;  // outlives the routines
    Application app;
    Hooks hooks;
    hooks.update = [&] {
        if (Time::frameCount() == 2) {
            app.StartRoutine(CoOuter(log, 0.05f));
        }
    };
    app.AddSystem(&hooks, 0);
    looptest::RunFrames(app, 8);
    EXPECT_EQ(log.lines,
              (Lines{"outer start@2", "inner start@2", "inner end@5", "outer resumed@5", "outer next@6"}));
}

namespace {
Routine CoStarter(Application& app, FrameLog& log) {
    co_await NextFrame();
    log.Mark("starter");
    app.StartRoutine(CoOuter(log, 0.0f));
    co_await NextFrame();
    log.Mark("starter next");
}
}  // namespace

TEST(RoutineTiming, RoutineStartedInsideTheRoutineStepWaitsForTheNextStep) {
    FrameLog log;  // outlives the routines
    Application app;
    app.StartRoutine(CoStarter(app, log));
    looptest::RunFrames(app, 4);
    EXPECT_EQ(log.lines, (Lines{"starter@1", "outer start@1", "inner start@1", "starter next@2",
                                "inner end@2", "outer resumed@2", "outer next@3"}));
}
