#include "kit/threading/SimpleThreadPool.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/core/Threads.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define ORVELL_HAS_EXECINFO 1
#else
#define ORVELL_HAS_EXECINFO 0
#endif

namespace Orvell {

namespace {

// The particle job must not take time from the main thread's frame.
void LowerCurrentThreadPriority() {
#if defined(__linux__)
    constexpr int kBelowNormal = 2;  // nice steps
    id_t tid = static_cast<id_t>(gettid());
    setpriority(PRIO_PROCESS, tid, getpriority(PRIO_PROCESS, tid) + kBelowNormal);
#endif
}

std::string TypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

// A C++ exception keeps no trace of where it was thrown; the worker's own frames at the catch
// still say which pool and which binary ran the job. One frame per line; empty where unsupported.
std::string CatchSiteTrace() {
    std::string trace;
#if ORVELL_HAS_EXECINFO
    void* frames[32];
    int n = backtrace(frames, 32);
    if (char** names = backtrace_symbols(frames, n)) {
        for (int i = 0; i < n; ++i) {
            if (i > 0) trace += '\n';
            trace += names[i];
        }
        std::free(names);
    }
#endif
    return trace;
}

}  // namespace

SimpleThreadPool::SimpleThreadPool(int threadCount, int jobCapacity_, JobMode mode)
    : SimpleThreadPool(CheckedCounts(threadCount, jobCapacity_), mode) {}

SimpleThreadPool::JobMode SimpleThreadPool::DefaultJobMode() {
    return engine::ThreadsAvailable() ? JobMode::Workers : JobMode::Inline;
}

SimpleThreadPool::Counts SimpleThreadPool::CheckedCounts(int threadCount, int jobCapacity) {
    // With no worker every Wait after an AddJob would block for good.
    if (threadCount < 1) {
        engine::Log::Error("SimpleThreadPool: threadCount " + std::to_string(threadCount) + ", using 1");
        threadCount = 1;
    }
    if (jobCapacity < 0) {
        engine::Log::Error("SimpleThreadPool: jobCapacity " + std::to_string(jobCapacity) + ", using 0");
        jobCapacity = 0;
    }
    return {threadCount, jobCapacity};
}

SimpleThreadPool::SimpleThreadPool(Counts counts, JobMode mode)
    // One start permit per queued job plus one per stop marker, so Dispose is never refused.
    : jobStartSemaphore(0, counts.jobCapacity + counts.threadCount),
      jobEndSemaphore(0, counts.jobCapacity),
      queue(static_cast<size_t>(counts.jobCapacity + counts.threadCount)),
      jobCapacity(counts.jobCapacity),
      inlineJobs(mode == JobMode::Inline) {
    if (inlineJobs) return;
    threads.reserve(static_cast<size_t>(counts.threadCount));
    for (int i = 0; i < counts.threadCount; ++i) threads.emplace_back([this] { WorkerLoop(); });
}

SimpleThreadPool::~SimpleThreadPool() {
    Dispose();
}

bool SimpleThreadPool::AddJob(Job job) {
    if (disposed) {
        engine::Log::Error("SimpleThreadPool.AddJob: the pool is disposed, job refused");
        return false;
    }
    if (!job) {
        // An empty job is the workers' stop marker; queuing one would end a worker for good.
        engine::Log::Error("SimpleThreadPool.AddJob: empty job refused");
        return false;
    }
    if (queuedCount >= jobCapacity) {
        engine::Log::Error("SimpleThreadPool.AddJob: " + std::to_string(queuedCount) +
                           " jobs outstanding, capacity " + std::to_string(jobCapacity) + ", job refused");
        return false;
    }
    if (inlineJobs) {
        ++queuedCount;
        RunJob(job);
        return true;
    }
    {
        std::lock_guard lock(queueMutex);
        if (!Enqueue(std::move(job))) {
            engine::Log::Error("SimpleThreadPool.AddJob: job queue full, job refused");
            return false;
        }
    }
    jobStartSemaphore.Release();
    ++queuedCount;
    return true;
}

void SimpleThreadPool::Wait() {
    for (int i = 0; i < queuedCount; ++i) jobEndSemaphore.Acquire();
    queuedCount = 0;
}

void SimpleThreadPool::Dispose() {
    if (disposed) return;
    disposed = true;
    for (size_t i = 0; i < threads.size(); ++i) {
        {
            std::lock_guard lock(queueMutex);
            Enqueue(Job{});
        }
        jobStartSemaphore.Release();
    }
    for (auto& t : threads) t.join();
}

void SimpleThreadPool::WorkerLoop() {
    LowerCurrentThreadPriority();
    while (RunJobStep()) {
    }
}

bool SimpleThreadPool::RunJobStep() {
    jobStartSemaphore.Acquire();
    Job job;
    {
        std::lock_guard lock(queueMutex);
        job = Dequeue();
    }
    if (!job) return false;
    RunJob(job);
    return true;
}

void SimpleThreadPool::RunJob(Job& job) {
    try {
        job();
    } catch (const std::exception& e) {
        engine::Log::Exception("SimpleThreadPool job failed: " + TypeName(typeid(e)) + ": " + e.what(),
                               CatchSiteTrace());
    } catch (...) {
        engine::Log::Exception("SimpleThreadPool job failed: unknown exception", CatchSiteTrace());
    }
    job = nullptr;  // the copy goes before the owner may touch what it captured
    if (!jobEndSemaphore.Release()) engine::Log::Error("SimpleThreadPool: finished-job count over capacity");
}

bool SimpleThreadPool::Enqueue(Job&& job) {
    // Capacity checks in AddJob keep the ring from filling; this only guards the invariant.
    if (queueSize == static_cast<int>(queue.size())) return false;
    queue[static_cast<size_t>((queueHead + queueSize) % static_cast<int>(queue.size()))] = std::move(job);
    ++queueSize;
    return true;
}

SimpleThreadPool::Job SimpleThreadPool::Dequeue() {
    if (queueSize == 0) return {};
    Job job = std::move(queue[static_cast<size_t>(queueHead)]);
    queue[static_cast<size_t>(queueHead)] = nullptr;
    queueHead = (queueHead + 1) % static_cast<int>(queue.size());
    --queueSize;
    return job;
}

}  // namespace Orvell
