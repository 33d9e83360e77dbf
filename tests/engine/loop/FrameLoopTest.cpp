// The frame: phase order, fixed steps with catch-up, system order, failing systems.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/Application.h"
#include "tests/engine/loop/LoopTestSupport.h"

using namespace engine;
using looptest::FrameLog;
using looptest::Hooks;
using looptest::kFrame;
using Lines = std::vector<std::string>;

namespace {

Routine CoMarkEveryFrame(FrameLog& log) {
    for (;;) {
        co_await NextFrame();
        log.Mark("R");
    }
}

// Counts fixed steps per frame and checks what the clock reads inside each phase.
class StepCounter : public FrameSystem {
public:
    std::vector<int> perFrame;
    std::vector<std::string> problems;
    int current = 0;
    void BeginFrame() override { current = 0; }
    void FixedStep(float dt) override {
        ++current;
        if (!Time::State().inFixedStep) problems.push_back("not in fixed step");
        if (dt != Time::fixedDeltaTime() || Time::deltaTime() != Time::fixedDeltaTime())
            problems.push_back("delta inside fixed step");
        if (Time::time() != Time::fixedTime()) problems.push_back("time inside fixed step");
    }
    void Update(float dt) override {
        if (Time::State().inFixedStep) problems.push_back("in fixed step during update");
        if (dt != Time::deltaTime()) problems.push_back("delta in update");
        perFrame.push_back(current);
    }
};

// Running a frame from inside a frame is a programmer error: the debug and sanitizer builds stop
// there; the others log it and let the outer frame finish.
TEST(FrameLoopDeathTest, RunningAFrameFromInsideAFrameIsCaught) {
    Application app;
    Hooks hooks;
    int updates = 0;
    hooks.update = [&] {
        ++updates;
        app.RunFrame(kFrame);
    };
    app.AddSystem(&hooks, 0);
#if defined(BRAWNFIRE_ASSERTIONS)
    EXPECT_DEATH(app.RunFrame(kFrame), "Application::RunFrame called from inside a frame");
#else
    LogCapture log;
    app.RunFrame(kFrame);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "RunFrame called from inside a frame"));
#endif
}

}  // namespace

TEST(FrameLoop, PhasesRunInOrderWithRoutinesAfterUpdate) {
    FrameLog log;  // outlives the routines
    Application app;
    Hooks hooks;
    hooks.beginFrame = [&] { log.Mark("B"); };
    hooks.fixedStep = [&](float) { log.Mark("F"); };
    hooks.update = [&] { log.Mark("U"); };
    hooks.draw = [&] { log.Mark("D"); };
    hooks.endOfFrame = [&] { log.Mark("E"); };
    app.AddSystem(&hooks, 0);
    app.StartRoutine(CoMarkEveryFrame(log));
    looptest::RunFrames(app, 2);
    // 1/60 s frames against a 0.02 s fixed step: none due in frame 1, one in frame 2.
    EXPECT_EQ(log.lines,
              (Lines{"B@1", "U@1", "R@1", "D@1", "E@1", "B@2", "F@2", "U@2", "R@2", "D@2", "E@2"}));
}

TEST(FrameLoop, FixedStepsPerFrameFollowScaledTimeWithCatchUpClamped) {
    struct Case {
        const char* name;
        float timeScale;
        std::vector<double> frames;
        std::vector<int> wantSteps;
    } cases[] = {
        {"60 Hz frames, 50 Hz steps",
         1.0f,
         std::vector<double>(12, kFrame),
         {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
        {"half speed", 0.5f, {0.1, 0.1, 0.1}, {2, 3, 2}},
        {"a 1 s hitch catches up at most 0.3333 s", 1.0f, {1.0, 1.0, kFrame}, {16, 17, 1}},
        {"double speed hitch is clamped too", 2.0f, {0.5}, {16}},
        {"paused", 0.0f, {kFrame, 1.0}, {0, 0}},
        {"a NaN scale pauses rather than poisoning the clock", std::nanf(""), {kFrame, 1.0}, {0, 0}},
        {"negative real step counts as none", 1.0f, {-1.0, 0.04}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application app(ApplicationSettings{.timeScale = c.timeScale});
        StepCounter counter;
        app.AddSystem(&counter, 0);
        for (double dt : c.frames) app.RunFrame(dt);
        EXPECT_TRUE(std::isfinite(Time::time()) && std::isfinite(Time::deltaTime()));
        EXPECT_EQ(counter.perFrame, c.wantSteps);
        EXPECT_TRUE(counter.problems.empty()) << counter.problems.front();
    }
}

TEST(FrameLoop, ClockAfterAHitch) {
    Application app;
    app.RunFrame(1.0);
    const TimeState& t = Time::State();
    EXPECT_EQ(t.frameCount, 1);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 1.0f);
    EXPECT_FLOAT_EQ(t.deltaTime, 0.3333333f);
    EXPECT_NEAR(t.time, 0.3333333, 1e-6);
    EXPECT_NEAR(t.fixedTime, 0.32, 1e-6);
    EXPECT_FALSE(t.inFixedStep);
}

TEST(FrameLoop, SystemsRunByOrderThenByRegistration) {
    FrameLog log;  // outlives the routines
    Application app;
    Hooks a, b, c, d;
    a.update = [&] { log.lines.push_back("a"); };
    b.update = [&] { log.lines.push_back("b"); };
    c.update = [&] { log.lines.push_back("c"); };
    d.update = [&] { log.lines.push_back("d"); };
    app.AddSystem(&a, 10);
    app.AddSystem(&b, -5);
    app.AddSystem(&c, 10);
    app.AddSystem(&d, 0);
    app.AddSystem(&a, -100);  // already there: ignored
    app.RunFrame(kFrame);
    EXPECT_EQ(log.lines, (Lines{"b", "d", "a", "c"}));
}

TEST(FrameLoop, SystemsAddedOrRemovedMidFrameChangeFromTheNextCall) {
    FrameLog log;  // outlives the routines
    Application app;
    Hooks first, second;
    first.update = [&] {
        log.Mark("first");
        if (Time::frameCount() == 1) app.AddSystem(&second, 5);
    };
    first.draw = [&] {
        if (Time::frameCount() == 2) app.RemoveSystem(&second);
    };
    second.update = [&] { log.Mark("second"); };
    second.draw = [&] { log.Mark("second draw"); };
    app.AddSystem(&first, 0);
    looptest::RunFrames(app, 3);
    EXPECT_EQ(log.lines, (Lines{"first@1", "first@2", "second@2", "first@3"}));
}

TEST(FrameLoop, AFailingSystemIsLoggedAndTheFrameGoesOn) {
    Log::SetConsoleEcho(false);
    LogCapture capture;
    FrameLog log;  // outlives the routines
    Application app;
    Hooks failing, healthy;
    failing.update = [] { throw std::runtime_error("update broke"); };
    healthy.update = [&] { log.Mark("healthy"); };
    healthy.draw = [&] { log.Mark("draw"); };
    app.AddSystem(&failing, 0);
    app.AddSystem(&healthy, 1);
    looptest::RunFrames(app, 2);
    Log::SetConsoleEcho(true);
    EXPECT_EQ(log.lines, (Lines{"healthy@1", "draw@1", "healthy@2", "draw@2"}));
    EXPECT_EQ(capture.Count(LogType::Exception), 2);
    EXPECT_TRUE(capture.Contains(LogType::Exception, "update broke"));
}
