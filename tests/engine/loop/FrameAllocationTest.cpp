// A running frame allocates nothing: systems, fixed steps and waiting routines of every kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Lifetime.h"
#include "engine/loop/Application.h"
#include "engine/loop/Routine.h"
#include "tests/engine/loop/LoopTestSupport.h"
#include "tests/support/AllocationCounter.h"

using namespace engine;

namespace {

Routine CoEveryFrame(int& n) {
    for (;;) {
        co_await NextFrame();
        ++n;
    }
}

Routine CoSeconds(int& n) {
    for (;;) {
        co_await Seconds(0.1f);
        ++n;
    }
}

Routine CoAwaitsInner(int& n) {
    co_await CoEveryFrame(n);
}

Routine CoAwaitsLoads(int& n, std::shared_ptr<AsyncResult<int>> shared, const AsyncOperation& plain) {
    co_await shared;
    co_await plain;
    ++n;
}

class Busy : public FrameSystem {
public:
    int calls = 0;
    void BeginFrame() override { ++calls; }
    void FixedStep(float) override { ++calls; }
    void Update(float) override { ++calls; }
    void Draw() override { ++calls; }
    void EndOfFrame() override { ++calls; }
};

}  // namespace

TEST(FrameAllocation, RunningFramesAllocateNothing) {
    int ticks = 0;
    Application app;
    Busy a, b;
    app.AddSystem(&a, 0);
    app.AddSystem(&b, 1);
    Lifetime owner;
    auto shared = std::make_shared<AsyncResult<int>>();
    AsyncOperation plain;
    app.StartRoutine(CoEveryFrame(ticks), owner.Watch());
    app.StartRoutine(CoSeconds(ticks));
    app.StartRoutine(CoAwaitsInner(ticks));
    app.StartRoutine(CoAwaitsLoads(ticks, shared, plain));
    app.RunFrame(looptest::kFrame);  // warm up

    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 200; ++i) {
        if (i == 50) shared->Finish(1);
        if (i == 100) plain.Finish();
        app.RunFrame(i % 7 == 0 ? 0.05 : looptest::kFrame);
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_GT(ticks, 400);
    EXPECT_GT(a.calls, 800);
}
