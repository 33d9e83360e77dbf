/*
 * Drives coroutines through a list of heap-allocated task records kept in start order.
 * StartRoutine takes a record from Acquire and runs the routine to its first wait; Step then asks
 * WaitOver about each waiting record and resumes those that are due. Both go through Resume, which
 * marks the record as running, so a Destroy called from inside the routine only leaves a request
 * that Resume carries out afterwards. Destroyed records stay in the list as dead, which keeps
 * index loops valid while routine code starts or stops others, until Compact moves them to the
 * free list.
 */
#include "engine/loop/RoutineRunner.h"

#include <algorithm>
#include <utility>

#include "engine/core/Time.h"

namespace engine {

namespace {
// Frame steps and durations are floats; three steps of 1/60 s must reach 0.05 s whatever the rounding.
constexpr double kSecondsSlack = 1e-5;
constexpr size_t kReserve = 64;
}  // namespace

RoutineRunner::RoutineRunner() {
    tasks_.reserve(kReserve);
    free_.reserve(kReserve);
}

RoutineRunner::~RoutineRunner() {
    // Set first: destroying a routine's locals may call back in here, and from now on StartRoutine
    // starts nothing and Compact leaves the list alone while this loop walks it.
    shuttingDown_ = true;
    for (size_t i = 0; i < tasks_.size(); ++i) Destroy(tasks_[i].get());
}

RoutineRunner::Task* RoutineRunner::Acquire() {
    std::unique_ptr<Task> task;
    if (!free_.empty()) {
        task = std::move(free_.back());
        free_.pop_back();
        *task = Task{};
    } else {
        task = std::make_unique<Task>();
    }
    // Recycled records also go to the end, which keeps the list in start order.
    tasks_.push_back(std::move(task));
    return tasks_.back().get();
}

RoutineHandle RoutineRunner::StartRoutine(Routine routine, RoutineOwner owner) {
    if (!routine || routine.h_.done()) return {};
    if (shuttingDown_ || owner.Ended()) return {};  // the routine's frame dies with it

    Task* task = Acquire();
    task->id = ++lastId_;
    task->owner = std::move(owner);
    detail::CoHandle root = routine.Release();
    root.promise().task = task;
    // Must be stored before Resume, because a routine that finishes at once is destroyed there
    // through root.
    task->root = root;
    // Copied before Resume: if the routine ends at once, code run by its dying locals may already
    // have recycled the record.
    const uint64_t id = task->id;
    Resume(task, root);
    return RoutineHandle{id};
}

void RoutineRunner::Resume(Task* task, coro::coroutine_handle<> h) {
    task->running = true;
    ++runningDepth_;
    h.resume();
    --runningDepth_;
    task->running = false;
    // Comes after running is cleared, since Destroy on a running record would only set
    // stopRequested again.
    if (task->finished || task->stopRequested) Destroy(task);
}

void RoutineRunner::Destroy(Task* task) {
    if (task->dead) return;
    if (task->running) {
        task->stopRequested = true;
        return;
    }
    // Marked dead and stripped of its handles before the frame goes, so a nested Destroy on the
    // same record returns at once.
    task->dead = true;
    coro::coroutine_handle<> root = std::exchange(task->root, {});
    task->leaf = {};
    task->wait = {};
    if (root) root.destroy();  // may run code that starts or stops other routines
}

bool RoutineRunner::WaitOver(detail::RoutineWait& wait, int64_t frame, float deltaTime) {
    using Kind = detail::RoutineWait::Kind;
    if (wait.sinceFrame >= frame) return false;
    switch (wait.kind) {
        case Kind::Frame:
            return true;
        case Kind::Seconds:
            // The starting frame adds no time, as the check above returns first: a 0.05 s wait
            // begun in frame 10, at 1/60 s a step, ends in frame 13.
            wait.elapsed += deltaTime;
            return wait.elapsed + kSecondsSlack >= wait.seconds;
        case Kind::Async:
            return wait.op == nullptr || wait.op->IsDone();
        case Kind::None:
            return false;
    }
    return false;
}

void RoutineRunner::Step() {
    if (stepping_) return;
    stepping_ = true;
    const int64_t frame = Time::frameCount();
    const float deltaTime = Time::State().deltaTime;
    // Routines started during this step wait for the next one: only the records present now.
    const size_t count = tasks_.size();
    for (size_t i = 0; i < count; ++i) {
        // Fetched by index each time: a routine started during the loop may reallocate the vector,
        // while the record itself stays put.
        Task* task = tasks_[i].get();
        if (task->dead || task->running || !task->leaf) continue;
        if (task->owner.Ended()) {
            Destroy(task);
            continue;
        }
        if (!WaitOver(task->wait, frame, deltaTime)) continue;
        detail::RoutineWait over = std::move(task->wait);  // keeps an awaited operation alive meanwhile
        // Wait and leaf are emptied before resuming, so that what the routine sets for its next
        // wait is not wiped afterwards.
        task->wait = {};
        Resume(task, std::exchange(task->leaf, {}));
    }
    stepping_ = false;
    Compact();
}

void RoutineRunner::StopOrphanedRoutines() {
    for (size_t i = 0; i < tasks_.size(); ++i) {
        Task* task = tasks_[i].get();
        if (!task->dead && task->owner.Ended()) Destroy(task);
    }
    Compact();
}

bool RoutineRunner::StopRoutine(RoutineHandle handle) {
    if (!handle) return false;
    for (size_t i = 0; i < tasks_.size(); ++i) {
        Task* task = tasks_[i].get();
        if (task->id != handle.id) continue;
        // A routine with a pending stop already counts as stopped, so a second call returns false.
        if (task->dead || task->stopRequested) return false;
        Destroy(task);
        return true;
    }
    return false;
}

int RoutineRunner::StopRoutines(const LifetimeWatch& owner) {
    int stopped = 0;
    for (size_t i = 0; i < tasks_.size(); ++i) {
        Task* task = tasks_[i].get();
        if (task->dead || task->stopRequested || !task->owner.Is(owner)) continue;
        Destroy(task);
        ++stopped;
    }
    return stopped;
}

void RoutineRunner::StopAllRoutines() {
    for (size_t i = 0; i < tasks_.size(); ++i) Destroy(tasks_[i].get());
    Compact();
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
    if (!handle) return false;
    for (const auto& task : tasks_)
        if (task->id == handle.id) return !task->dead && !task->stopRequested;
    return false;
}

size_t RoutineRunner::RunningCount() const {
    size_t n = 0;
    for (const auto& task : tasks_) n += !task->dead && !task->stopRequested;
    return n;
}

void RoutineRunner::Compact() {
    // Records are only recycled when no routine code is on the stack.
    if (runningDepth_ > 0 || stepping_ || shuttingDown_) return;
    size_t kept = 0;
    for (size_t i = 0; i < tasks_.size(); ++i) {
        if (tasks_[i]->dead) {
            free_.push_back(std::move(tasks_[i]));
        } else {
            // Shifting live records down keeps start order: with A live, B dead and C live, C
            // moves to slot 1 and the size becomes 2.
            if (kept != i) tasks_[kept] = std::move(tasks_[i]);
            ++kept;
        }
    }
    tasks_.resize(kept);
}

}  // namespace engine
