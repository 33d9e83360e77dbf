// Stopping routines: ended owners, explicit stops, exceptions; and waiting for asynchronous work.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/Routine.h"
#include "tests/engine/loop/LoopTestSupport.h"

using namespace engine;
using looptest::FrameLog;
using looptest::Hooks;
using Lines = std::vector<std::string>;

namespace {

// Marks its destruction, to see that a stopped routine's locals are destroyed.
struct Local {
    FrameLog* log;
    std::string name;
    ~Local() { log->lines.push_back("~" + name); }
};

Routine CoTicking(FrameLog& log, std::string name) {
    Local local{&log, name + " local"};
    for (;;) {
        co_await NextFrame();
        log.Mark(name);
    }
}

Routine CoOwnedOuter(FrameLog& log) {
    Local local{&log, "outer local"};
    co_await CoTicking(log, "inner");
    log.Mark("outer after inner");  // never: the inner never ends
}

}  // namespace

TEST(RoutineStop, RoutineOfAnEndedOwnerIsDestroyedWithoutResuming) {
    FrameLog log;  // outlives the routines
    Application app;
    auto owner = std::make_unique<Lifetime>();
    RoutineHandle h = app.StartRoutine(CoOwnedOuter(log), owner->Watch());
    looptest::RunFrames(app, 2);
    ASSERT_TRUE(app.Routines().IsRunning(h));
    owner.reset();  // the owning object is gone
    looptest::RunFrames(app, 2);
    // The awaited routine's locals go first, then the awaiting one's.
    EXPECT_EQ(log.lines, (Lines{"inner@1", "inner@2", "~inner local", "~outer local"}));
    EXPECT_FALSE(app.Routines().IsRunning(h));
    EXPECT_EQ(app.Routines().RunningCount(), 0u);
}

TEST(RoutineStop, OwnerEndedInTheSameFrameStopsBeforeTheRoutineStep) {
    FrameLog log;  // outlives the routines
    Application app;
    Lifetime owner;
    Hooks hooks;
    hooks.update = [&] {
        if (Time::frameCount() == 3) owner.End();
    };
    app.AddSystem(&hooks, 0);
    app.StartRoutine(CoTicking(log, "tick"), owner.Watch());
    looptest::RunFrames(app, 4);
    EXPECT_EQ(log.lines, (Lines{"tick@1", "tick@2", "~tick local"}));
}

TEST(RoutineStop, OwnerMarkedEndingStopsBeforeItIsFreed) {
    // A destroyed object is marked ending at once and freed at the end of the frame; its routines
    // stop at the mark: not resumed in that frame's routine step, locals gone while it still exists.
    FrameLog log;  // outlives the routines
    Application app;
    auto owner = std::make_unique<Lifetime>();
    Hooks hooks;
    hooks.update = [&] {
        if (Time::frameCount() == 2) owner->MarkEnding();
    };
    hooks.endOfFrame = [&] {
        if (Time::frameCount() == 2) {
            log.lines.push_back(owner ? "freed" : "freed twice");
            owner.reset();
        }
    };
    app.AddSystem(&hooks, 0);
    app.StartRoutine(CoTicking(log, "tick"), owner->Watch());
    looptest::RunFrames(app, 3);
    EXPECT_EQ(log.lines, (Lines{"tick@1", "~tick local", "freed"}));
    EXPECT_EQ(app.Routines().RunningCount(), 0u);
}

TEST(RoutineStop, OwnerFreedAtTheEndOfAFrameTakesItsRoutinesThen) {
    FrameLog log;  // outlives the routines
    Application app;
    auto owner = std::make_unique<Lifetime>();
    Hooks hooks;
    hooks.endOfFrame = [&] {
        if (Time::frameCount() == 1) owner.reset();
    };
    app.AddSystem(&hooks, 0);
    app.StartRoutine(CoTicking(log, "tick"), owner->Watch());
    app.RunFrame(looptest::kFrame);
    EXPECT_EQ(log.lines, (Lines{"tick@1", "~tick local"}));
    EXPECT_EQ(app.Routines().RunningCount(), 0u);
}

TEST(RoutineStop, RoutineOfAnAlreadyEndedOwnerNeverRuns) {
    FrameLog log;  // outlives the routines
    Application app;
    Lifetime owner;
    LifetimeWatch watch = owner.Watch();
    owner.End();
    RoutineHandle h = app.StartRoutine(CoTicking(log, "tick"), watch);
    app.StartRoutine(CoTicking(log, "dead default watch"), LifetimeWatch{});  // watches nothing alive
    app.StartRoutine(CoTicking(log, "no owner"), {});
    looptest::RunFrames(app, 2);
    EXPECT_FALSE(h);
    EXPECT_EQ(log.lines, (Lines{"no owner@1", "no owner@2"}));
}

TEST(RoutineStop, StopRoutineAndStopRoutinesOfOneOwner) {
    FrameLog log;  // outlives the routines
    Application app;
    Lifetime ownerA, ownerB;
    RoutineHandle a1 = app.StartRoutine(CoTicking(log, "a1"), ownerA.Watch());
    app.StartRoutine(CoTicking(log, "a2"), ownerA.Watch());
    RoutineHandle b = app.StartRoutine(CoTicking(log, "b"), ownerB.Watch());
    RoutineHandle free = app.StartRoutine(CoTicking(log, "free"));
    app.RunFrame(looptest::kFrame);
    EXPECT_TRUE(app.StopRoutine(free));
    EXPECT_FALSE(app.StopRoutine(free));  // already stopped
    EXPECT_EQ(app.StopRoutines(ownerA.Watch()), 2);
    app.RunFrame(looptest::kFrame);
    EXPECT_EQ(log.lines,
              (Lines{"a1@1", "a2@1", "b@1", "free@1", "~free local", "~a1 local", "~a2 local", "b@2"}));
    EXPECT_FALSE(app.Routines().IsRunning(a1));
    EXPECT_TRUE(app.Routines().IsRunning(b));
}

namespace {
Routine CoStopsItself(RoutineRunner& runner, const RoutineHandle& self, FrameLog& log) {
    Local local{&log, "self local"};
    co_await NextFrame();
    runner.StopRoutine(self);
    log.Mark("goes on to its next wait");
    co_await NextFrame();
    log.Mark("never");
}
}  // namespace

TEST(RoutineStop, RoutineStoppingItselfEndsAtItsNextWait) {
    FrameLog log;  // outlives the routines
    Application app;
    RoutineHandle self;
    self = app.StartRoutine(CoStopsItself(app.Routines(), self, log));
    looptest::RunFrames(app, 3);
    EXPECT_EQ(log.lines, (Lines{"goes on to its next wait@1", "~self local"}));
    EXPECT_FALSE(app.Routines().IsRunning(self));
}

TEST(RoutineStop, DestroyingTheApplicationDestroysRunningRoutines) {
    FrameLog log;
    {
        Application app;
        app.StartRoutine(CoOwnedOuter(log));
        app.RunFrame(looptest::kFrame);
    }
    EXPECT_EQ(log.lines, (Lines{"inner@1", "~inner local", "~outer local"}));
}

namespace {
Routine CoThrowsOnFrame(FrameLog& log, int frame) {
    Local local{&log, "thrower local"};
    for (;;) {
        co_await NextFrame();
        if (Time::frameCount() == frame) throw std::runtime_error("routine broke");
    }
}

Routine CoAwaitsThrower(FrameLog& log) {
    co_await CoThrowsOnFrame(log, 2);
    log.Mark("outer goes on");
}
}  // namespace

TEST(RoutineStop, ExceptionIsLoggedAndEndsOnlyTheThrowingRoutine) {
    Log::SetConsoleEcho(false);
    LogCapture capture;
    FrameLog log;  // outlives the routines
    Application app;
    RoutineHandle thrower = app.StartRoutine(CoThrowsOnFrame(log, 2));
    app.StartRoutine(CoTicking(log, "other"));
    app.StartRoutine(CoAwaitsThrower(log));
    looptest::RunFrames(app, 3);
    Log::SetConsoleEcho(true);
    EXPECT_EQ(log.lines, (Lines{"other@1", "~thrower local", "other@2", "~thrower local", "outer goes on@2",
                                "other@3"}));
    EXPECT_EQ(capture.Count(LogType::Exception), 2);
    EXPECT_TRUE(capture.Contains(LogType::Exception, "routine broke"));
    EXPECT_FALSE(app.Routines().IsRunning(thrower));
}

namespace {
Routine CoAwaitShared(FrameLog& log, std::shared_ptr<AsyncResult<int>> op) {
    co_await op;
    log.Mark("shared done " + std::to_string(op->Result()));
}

Routine CoAwaitReference(FrameLog& log, const AsyncOperation& op) {
    co_await op;
    log.Mark("reference done");
}
}  // namespace

TEST(RoutineAsync, ResumesInTheFirstRoutineStepThatSeesTheOperationDone) {
    FrameLog log;  // outlives the routines
    Application app;
    auto inUpdate = std::make_shared<AsyncResult<int>>();
    auto inDraw = std::make_shared<AsyncResult<int>>();
    AsyncOperation plain;
    auto already = std::make_shared<AsyncResult<int>>();
    already->Finish(7);
    Hooks producer;
    producer.update = [&] {
        if (Time::frameCount() == 3) inUpdate->Finish(1);
    };
    producer.draw = [&] {
        if (Time::frameCount() == 3) {
            inDraw->Finish(2);
            plain.Finish();
        }
    };
    app.AddSystem(&producer, 0);
    app.StartRoutine(CoAwaitShared(log, already));
    app.StartRoutine(CoAwaitShared(log, inUpdate));
    app.StartRoutine(CoAwaitShared(log, inDraw));
    app.StartRoutine(CoAwaitReference(log, plain));
    looptest::RunFrames(app, 5);
    EXPECT_EQ(log.lines,
              (Lines{"shared done 7@0", "shared done 1@3", "shared done 2@4", "reference done@4"}));
}

namespace {
Routine CoAwaitTemporary(FrameLog& log, std::weak_ptr<AsyncResult<int>>& seen) {
    auto op = std::make_shared<AsyncResult<int>>();
    seen = op;
    co_await std::move(op);  // the routine's wait is now the only owner
    log.Mark("temporary done");
}
}  // namespace

TEST(RoutineAsync, AwaitedSharedOperationStaysAliveUntilTheRoutineContinues) {
    FrameLog log;  // outlives the routines
    Application app;
    std::weak_ptr<AsyncResult<int>> seen;
    app.StartRoutine(CoAwaitTemporary(log, seen));
    app.RunFrame(looptest::kFrame);
    ASSERT_FALSE(seen.expired());
    seen.lock()->Finish(3);
    app.RunFrame(looptest::kFrame);
    EXPECT_EQ(log.lines, (Lines{"temporary done@2"}));
    EXPECT_TRUE(seen.expired());
}
