#pragma once
// One background thread working through a queue of jobs in order; where the build has no threads
// (engine::ThreadsAvailable), each job runs inline as it is submitted.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

class LoaderThread {
public:
    LoaderThread();
    // inlineJobs: no thread; Submit runs the job before it returns.
    explicit LoaderThread(bool inlineJobs);
    // Jobs not yet started are dropped; a running one finishes first.
    ~LoaderThread();
    LoaderThread(const LoaderThread&) = delete;
    LoaderThread& operator=(const LoaderThread&) = delete;

    void Submit(std::function<void()> job);
    // Returns once every job submitted so far has run.
    void WaitIdle();

private:
    void Run();
    static void RunJob(std::function<void()>& job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    bool inline_ = false;
    std::thread thread_;  // last: starts after the state above exists
};

}  // namespace engine
