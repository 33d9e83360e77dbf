#pragma once
// Fixed set of worker threads running jobs in the order they were added, and a Wait for the owner
// that returns once every job added since the last Wait has finished. AddJob, Wait and Dispose
// belong to the owning thread only. A job's data belongs to the job from AddJob to the matching Wait.
// Where the build has no threads (engine::ThreadsAvailable) the pool runs each job inline, inside
// AddJob, and Wait has nothing left to wait for.
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/threading/CountingSemaphore.h"

namespace Orvell {

class SimpleThreadPool {
public:
    // A callable that captures no more than a couple of pointers is stored without allocating.
    using Job = std::function<void()>;
    enum class JobMode { Workers, Inline };
    // Workers where threads can be started, else Inline.
    static JobMode DefaultJobMode();

    // threadCount workers at below-normal priority, started at once; at most jobCapacity jobs
    // outstanding between two Waits. A threadCount below 1 is raised to 1 and a negative
    // jobCapacity to 0 (every job refused), each with an error in the log.
    SimpleThreadPool(int threadCount, int jobCapacity, JobMode mode = DefaultJobMode());
    // Disposes the pool if the owner has not: queued jobs still run, then the workers end.
    ~SimpleThreadPool();
    SimpleThreadPool(const SimpleThreadPool&) = delete;
    SimpleThreadPool& operator=(const SimpleThreadPool&) = delete;

    // Queues a job. Refused, with an error in the log, when jobCapacity jobs are already
    // outstanding, when the job is empty or when the pool has been disposed; false then.
    bool AddJob(Job job);
    // Blocks until every job added since the last Wait has finished (failed jobs count as finished).
    void Wait();
    // Ends every worker after the jobs queued so far have run. Later calls do nothing.
    void Dispose();

private:
    struct Counts {
        int threadCount;
        int jobCapacity;
    };
    static Counts CheckedCounts(int threadCount, int jobCapacity);
    SimpleThreadPool(Counts counts, JobMode mode);

    void WorkerLoop();
    // One job from the queue; false when the worker took a stop marker.
    bool RunJobStep();
    // Runs a job, logging what it throws, and counts it finished.
    void RunJob(Job& job);
    // Under queueMutex.
    bool Enqueue(Job&& job);
    Job Dequeue();

    CountingSemaphore jobStartSemaphore;
    CountingSemaphore jobEndSemaphore;
    std::vector<std::thread> threads;
    // First-in first-out ring of jobs and stop markers (empty jobs), sized once.
    std::mutex queueMutex;
    std::vector<Job> queue;
    int queueHead = 0;
    int queueSize = 0;
    int queuedCount = 0;
    int jobCapacity;
    bool disposed = false;
    bool inlineJobs = false;
};

}  // namespace Orvell
