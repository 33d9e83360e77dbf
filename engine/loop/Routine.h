#pragma once
// Resumable routines: C++20 coroutines that a RoutineRunner resumes once per frame.
//
//   Routine CoLevel(Resources& res) {
//       co_await NextFrame();                               // the next frame
//       co_await Seconds(2);                                // two seconds of scaled time
//       co_await CoEnding();                                // CoEnding, run to its end
//       auto table = res.LoadTextAsync("LevelTables/16");
//       co_await table;                                     // until the load is done
//   }
//
// When a routine continues:
// - Nothing runs until the routine is started (RoutineRunner::StartRoutine) or awaited; both run it
//   at once, up to its first wait.
// - NextFrame: in the routine step of the next frame.
// - Seconds(s): in the routine step of the first later frame by which the scaled frame steps since
//   the wait began add up to s (s <= 0 waits one frame). A time scale of 0 holds it.
// - Another routine: directly after that routine's last statement, in the same frame. An awaited
//   routine that never waits does not make the awaiting one wait at all.
// - An AsyncOperation: in the first routine step that sees IsDone(); no wait when already done.
//   Awaited through a shared_ptr, the wait keeps it alive; awaited by reference, the caller must.
// An exception escaping a routine is logged as an exception record and ends that routine; a routine
// awaiting it goes on as if it had ended normally.
#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Time.h"

namespace engine {

class Routine;
class RoutineRunner;

// co_await NextFrame();
struct NextFrame {};

// co_await Seconds(0.5f); scaled time.
struct Seconds {
    explicit Seconds(float s) : seconds(s) {}
    float seconds;
};

// Whom a routine belongs to: nobody (the default), or an object whose ended lifetime ends the routine.
// An owner marked as ending (destroyed, to be freed at the end of the frame) ends it too.
// Converts from the owner's LifetimeWatch, so StartRoutine(CoRun(), Watch()) reads naturally.
class RoutineOwner {
public:
    RoutineOwner() = default;
    RoutineOwner(LifetimeWatch watch)
        : watch_(std::move(watch)), owned_(true) {}  // NOLINT: implicit on purpose
    bool Owned() const { return owned_; }
    bool Ended() const { return owned_ && watch_.Ending(); }
    bool Is(const LifetimeWatch& watch) const { return owned_ && watch_.SameAs(watch); }

private:
    LifetimeWatch watch_;
    bool owned_ = false;
};

namespace detail {

// What the innermost suspended routine of a task waits for.
struct RoutineWait {
    enum class Kind : uint8_t { None, Frame, Seconds, Async };
    Kind kind = Kind::None;
    int64_t sinceFrame = 0;  // frame in which the wait began; it is never over in that frame
    float seconds = 0;
    double elapsed = 0;
    const AsyncOperation* op = nullptr;
    std::shared_ptr<const AsyncOperation> keep;  // holds a shared operation alive while waited on
};

// One started routine with everything it awaits (the runner's record, stable in memory).
struct RoutineTask {
    uint64_t id = 0;
    coro::coroutine_handle<> root;  // the started routine; destroying it destroys the awaited ones
    coro::coroutine_handle<> leaf;  // the innermost routine, suspended on `wait`
    RoutineWait wait;
    RoutineOwner owner;
    bool running = false;        // inside resume right now
    bool finished = false;       // the root reached its end
    bool stopRequested = false;  // stopped while running: destroyed once it suspends
    bool dead = false;           // frame destroyed; the record waits to be recycled
};

struct RoutinePromise;
using CoHandle = coro::coroutine_handle<RoutinePromise>;

struct WaitAwaiter {
    RoutineWait wait;
    bool ready = false;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(CoHandle h) noexcept;
    void await_resume() const noexcept {}
};

struct RoutineAwaiter {
    CoHandle inner;
    bool await_ready() const noexcept { return !inner || inner.done(); }
    coro::coroutine_handle<> await_suspend(CoHandle outer) noexcept;
    void await_resume() const noexcept {}
};

struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    coro::coroutine_handle<> await_suspend(CoHandle h) noexcept;
    void await_resume() const noexcept {}
};

struct RoutinePromise {
    RoutineTask* task = nullptr;            // set when started or awaited
    coro::coroutine_handle<> continuation;  // the awaiting routine; empty for a started one

    Routine get_return_object() noexcept;
    coro::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() const noexcept;

    // Only these can be awaited inside a routine.
    WaitAwaiter await_transform(NextFrame) const noexcept;
    WaitAwaiter await_transform(Seconds s) const noexcept;
    RoutineAwaiter await_transform(Routine&& routine) const noexcept;
    WaitAwaiter await_transform(const AsyncOperation& op) const noexcept;
    template <std::derived_from<AsyncOperation> T>
    WaitAwaiter await_transform(std::shared_ptr<T> op) const noexcept;
};

}  // namespace detail

// The result of a routine function (`co_return;`). Owns the coroutine frame until handed to a runner.
class [[nodiscard]] Routine {
public:
    using promise_type = detail::RoutinePromise;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // False once moved from (e.g. into a runner).
    explicit operator bool() const { return static_cast<bool>(h_); }

private:
    friend struct detail::RoutinePromise;
    friend class RoutineRunner;
    explicit Routine(detail::CoHandle h) : h_(h) {}
    detail::CoHandle Release() { return std::exchange(h_, {}); }
    void Reset() {
        if (h_) std::exchange(h_, {}).destroy();
    }

    detail::CoHandle h_;
};

namespace detail {

inline void WaitAwaiter::await_suspend(CoHandle h) noexcept {
    RoutineTask* task = h.promise().task;
    wait.sinceFrame = Time::frameCount();
    task->wait = std::move(wait);
    task->leaf = h;
}

inline coro::coroutine_handle<> RoutineAwaiter::await_suspend(CoHandle outer) noexcept {
    inner.promise().task = outer.promise().task;
    inner.promise().continuation = outer;
    return inner;  // start it now; it hands control back at its end
}

inline coro::coroutine_handle<> FinalAwaiter::await_suspend(CoHandle h) noexcept {
    RoutinePromise& p = h.promise();
    if (p.continuation) return p.continuation;
    if (p.task) p.task->finished = true;
    return coro::noop_coroutine();
}

inline Routine RoutinePromise::get_return_object() noexcept {
    return Routine(CoHandle::from_promise(*this));
}

inline WaitAwaiter RoutinePromise::await_transform(NextFrame) const noexcept {
    WaitAwaiter a;
    a.wait.kind = RoutineWait::Kind::Frame;
    return a;
}

inline WaitAwaiter RoutinePromise::await_transform(Seconds s) const noexcept {
    WaitAwaiter a;
    a.wait.kind = RoutineWait::Kind::Seconds;
    a.wait.seconds = s.seconds;
    return a;
}

inline RoutineAwaiter RoutinePromise::await_transform(Routine&& routine) const noexcept {
    return RoutineAwaiter{routine.h_};  // the temporary keeps owning the frame until the await ends
}

inline WaitAwaiter RoutinePromise::await_transform(const AsyncOperation& op) const noexcept {
    WaitAwaiter a;
    a.ready = op.IsDone();
    a.wait.kind = RoutineWait::Kind::Async;
    a.wait.op = &op;
    return a;
}

template <std::derived_from<AsyncOperation> T>
WaitAwaiter RoutinePromise::await_transform(std::shared_ptr<T> op) const noexcept {
    WaitAwaiter a;
    a.ready = !op || op->IsDone();
    a.wait.kind = RoutineWait::Kind::Async;
    a.wait.op = op.get();
    a.wait.keep = std::move(op);
    return a;
}

}  // namespace detail
}  // namespace engine
