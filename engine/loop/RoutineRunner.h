#pragma once
// Runs routines: starts them, resumes every due one once per frame, stops them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/loop/Routine.h"

namespace engine {

// Names a started routine. Stays valid (and reads as not running) after the routine ended.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

class RoutineRunner {
public:
    RoutineRunner();
    // Destroys every routine still running (their locals are destroyed, in start order).
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // Runs the routine at once up to its first wait, then once per frame in Step(). With an owner,
    // the routine is destroyed without resuming as soon as the owner's lifetime has ended or is marked
    // as ending (a destroyed object, see Lifetime::MarkEnding), and never runs when that is already
    // so. The returned handle is empty when nothing was started.
    RoutineHandle StartRoutine(Routine routine, RoutineOwner owner = {});

    // Destroys the routine and every routine it awaits. A routine stopping itself (or one that is
    // running further up the call chain) goes on to its next wait and is destroyed there.
    // False when it was not running.
    bool StopRoutine(RoutineHandle handle);
    // Stops every routine started with this owner; returns how many.
    int StopRoutines(const LifetimeWatch& owner);
    void StopAllRoutines();

    bool IsRunning(RoutineHandle handle) const;
    size_t RunningCount() const;

    // The routine step of a frame: destroys routines of ended owners, then resumes, in start order,
    // every routine whose wait is over. Waits that began in the current frame are never over.
    // Frames are counted by the engine clock (Time::frameCount); seconds by Time::deltaTime.
    void Step();
    // Destroys routines whose owner's lifetime has ended, without resuming anything.
    void StopOrphanedRoutines();

private:
    using Task = detail::RoutineTask;

    Task* Acquire();
    void Resume(Task* task, coro::coroutine_handle<> h);
    void Destroy(Task* task);
    void Compact();
    static bool WaitOver(detail::RoutineWait& wait, int64_t frame, float deltaTime);

    std::vector<std::unique_ptr<Task>> tasks_;  // in start order; records never move in memory
    std::vector<std::unique_ptr<Task>> free_;
    uint64_t lastId_ = 0;
    int runningDepth_ = 0;
    bool stepping_ = false;
    bool shuttingDown_ = false;
};

}  // namespace engine
