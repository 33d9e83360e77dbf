/*
 * Runs submitted jobs one at a time in order, on a worker thread or directly inside Submit. mutex_
 * guards the queue and both flags; wake_ tells the worker about jobs or shutdown, and idle_ tells
 * WaitIdle that the work is done.
 */
#include "engine/resources/LoaderThread.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Threads.h"

namespace engine {

LoaderThread::LoaderThread() : LoaderThread(!ThreadsAvailable()) {}

LoaderThread::LoaderThread(bool inlineJobs) : inline_(inlineJobs) {
    if (!inline_) thread_ = std::thread([this] { Run(); });
}

LoaderThread::~LoaderThread() {
    if (inline_) return;
    {
        std::lock_guard lock(mutex_);
        // Changed under the lock, so the worker cannot miss it between testing its condition and
        // going to sleep.
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void LoaderThread::Submit(std::function<void()> job) {
    if (inline_) {
        RunJob(job);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void LoaderThread::WaitIdle() {
    if (inline_) return;
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, since the last job leaves it before running. A job must not
    // call this: it would wait for itself.
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void LoaderThread::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) break;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // Unlocked while the job runs, so other threads, and the job itself, can submit more.
        lock.unlock();
        RunJob(job);
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
}

void LoaderThread::RunJob(std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& e) {
        Log::Exception(e.what());
    } catch (...) {
        Log::Exception("Unknown exception on the loader thread");
    }
    // Destroys the job's captures before busy_ is cleared, so they are gone when WaitIdle returns.
    job = nullptr;
}

}  // namespace engine
