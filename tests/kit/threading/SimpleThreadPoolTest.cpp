#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "kit/threading/SimpleThreadPool.h"

using Orvell::SimpleThreadPool;

namespace {

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Jobs write plain (non-atomic) data: Wait must order those writes before the owner reads them,
// which ThreadSanitizer checks in the tsan build.
class SimpleThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::SetConsoleEcho(false); }
    void TearDown() override { engine::Log::SetConsoleEcho(true); }
};

// Waiting on an idle pool returns (a hang fails by the test's timeout) and leaves it usable.
TEST_F(SimpleThreadPoolTest, WaitWithNothingAddedReturnsAndThePoolStillRunsJobs) {
    engine::LogCapture capture;
    SimpleThreadPool pool(1, 128);
    pool.Wait();
    pool.Wait();
    bool ran = false;
    EXPECT_TRUE(pool.AddJob([&ran] { ran = true; }));
    pool.Wait();
    EXPECT_TRUE(ran);
    EXPECT_EQ(capture.Count(engine::LogType::Error), 0);
}

TEST_F(SimpleThreadPoolTest, WaitReturnsAfterEveryJobHasRunInOrder) {
    SimpleThreadPool pool(1, 128);
    std::vector<int> order;
    order.reserve(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pool.AddJob([&order, i] {
            Sleep(10);
            order.push_back(i);
        }));
    pool.Wait();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    pool.Wait();  // nothing added since: returns at once
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(SimpleThreadPoolTest, ManyWorkersFinishEveryJob) {
    SimpleThreadPool pool(4, 64);
    std::vector<int> done(64, 0);
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 64; ++i) pool.AddJob([&done, i] { done[i] += 1; });
        pool.Wait();
        for (int i = 0; i < 64; ++i) ASSERT_EQ(done[i], round + 1) << i;
    }
}

TEST_F(SimpleThreadPoolTest, FailingJobIsLoggedAndCountedAsFinished) {
    engine::LogCapture capture;
    SimpleThreadPool pool(1, 128);
    bool later = false, unknownLater = false;
    pool.AddJob([] { throw std::runtime_error("particle job exploded"); });
    pool.AddJob([&later] { later = true; });
    pool.Wait();
    EXPECT_TRUE(later);
    EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "std::runtime_error: particle job exploded"));
#if __has_include(<execinfo.h>)
    for (const auto& entry : capture.Entries()) {
        if (entry.type != engine::LogType::Exception) continue;
        EXPECT_FALSE(entry.stackTrace.empty()) << entry.message;
    }
#endif

    pool.AddJob([] { throw 42; });
    pool.AddJob([&unknownLater] { unknownLater = true; });
    pool.Wait();
    EXPECT_TRUE(unknownLater);
    EXPECT_EQ(capture.Count(engine::LogType::Exception), 2);
}

TEST_F(SimpleThreadPoolTest, DisposeRunsTheQueuedJobsThenEndsTheWorkers) {
    SimpleThreadPool pool(1, 128);
    std::latch gate(1);
    bool first = false, second = false;
    pool.AddJob([&gate] { gate.wait(); });  // holds the worker so the next two stay queued
    pool.AddJob([&first] { first = true; });
    pool.AddJob([&second] { second = true; });
    std::thread opener([&gate] {
        Sleep(30);
        gate.count_down();
    });
    pool.Dispose();
    opener.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    pool.Wait();  // the jobs are finished and their permits left: returns
    pool.Dispose();
}

TEST_F(SimpleThreadPoolTest, JobsAfterDisposeAndEmptyJobsAreRefused) {
    engine::LogCapture capture;
    SimpleThreadPool pool(2, 8);
    EXPECT_FALSE(pool.AddJob(SimpleThreadPool::Job{}));
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "empty job refused"));
    pool.Dispose();
    bool ran = false;
    EXPECT_FALSE(pool.AddJob([&ran] { ran = true; }));
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "disposed"));
    pool.Wait();
    EXPECT_FALSE(ran);
}

// More outstanding jobs than the capacity: the extra job is refused with an error and never runs;
// the accepted ones are unaffected and the pool takes jobs again after Wait.
TEST_F(SimpleThreadPoolTest, JobBeyondCapacityIsRefused) {
    engine::LogCapture capture;
    SimpleThreadPool pool(1, 2);
    std::latch gate(1);
    int ran = 0;
    EXPECT_TRUE(pool.AddJob([&gate, &ran] {
        gate.wait();
        ++ran;
    }));
    EXPECT_TRUE(pool.AddJob([&ran] { ++ran; }));
    bool refusedRan = false;
    EXPECT_FALSE(pool.AddJob([&refusedRan] { refusedRan = true; }));
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "capacity 2"));
    gate.count_down();
    pool.Wait();
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(refusedRan);
    EXPECT_TRUE(pool.AddJob([&ran] { ++ran; }));
    pool.Wait();
    EXPECT_EQ(ran, 3);
}

// A pool without workers would block its owner's first Wait for good; a negative capacity would
// size the queue from a wrapped count.
TEST_F(SimpleThreadPoolTest, CountsOutOfRangeAreRaisedWithAnError) {
    engine::LogCapture capture;
    {
        SimpleThreadPool pool(0, 4);
        EXPECT_TRUE(capture.Contains(engine::LogType::Error, "threadCount 0, using 1"));
        bool ran = false;
        EXPECT_TRUE(pool.AddJob([&ran] { ran = true; }));
        pool.Wait();
        EXPECT_TRUE(ran);
    }
    SimpleThreadPool refusing(2, -3);
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "jobCapacity -3, using 0"));
    EXPECT_FALSE(refusing.AddJob([] {}));
    refusing.Wait();
}

TEST_F(SimpleThreadPoolTest, DestroyingThePoolFinishesQueuedJobs) {
    bool ran = false;
    {
        SimpleThreadPool pool(1, 4);
        pool.AddJob([&ran] {
            Sleep(20);
            ran = true;
        });
    }
    EXPECT_TRUE(ran);
}

}  // namespace
