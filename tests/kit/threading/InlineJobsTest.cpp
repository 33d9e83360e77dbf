// The browser build has no threads: there the pool runs each job inside AddJob. The same rules hold
// as with workers (order, refusals, failures logged and counted finished), and nothing blocks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "kit/threading/SimpleThreadPool.h"

using Orvell::SimpleThreadPool;

namespace {

class InlineJobsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Log::SetConsoleEcho(false); }
    void TearDown() override { engine::Log::SetConsoleEcho(true); }
};

TEST_F(InlineJobsTest, JobsRunInOrderOnTheCallingThreadBeforeAddJobReturns) {
    SimpleThreadPool pool(1, 4, SimpleThreadPool::JobMode::Inline);
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pool.AddJob([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        }));
        EXPECT_EQ(order.size(), static_cast<size_t>(i + 1)) << "job " << i << " ran inside AddJob";
    }
    pool.Wait();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    // Frame after frame, as the particle job is queued: Wait never blocks.
    for (int frame = 0; frame < 10; ++frame) {
        pool.Wait();
        ASSERT_TRUE(pool.AddJob([&order] { order.push_back(-1); }));
    }
    pool.Wait();
    EXPECT_EQ(order.size(), 13u);
}

TEST_F(InlineJobsTest, RefusalsAndFailuresMatchTheWorkers) {
    engine::LogCapture capture;
    SimpleThreadPool pool(1, 2, SimpleThreadPool::JobMode::Inline);
    EXPECT_FALSE(pool.AddJob({}));
    EXPECT_TRUE(pool.AddJob([] { throw std::runtime_error("particle job exploded"); }));
    EXPECT_TRUE(pool.AddJob([] {}));
    EXPECT_FALSE(pool.AddJob([] {})) << "capacity counts until Wait, as with workers";
    pool.Wait();
    EXPECT_TRUE(pool.AddJob([] {}));
    EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "std::runtime_error: particle job exploded"));
    pool.Dispose();
    EXPECT_FALSE(pool.AddJob([] {}));
}

TEST_F(InlineJobsTest, DefaultModeFollowsThePlatform) {
    // The desktop starts threads; only a build without them runs jobs inline.
    EXPECT_EQ(SimpleThreadPool::DefaultJobMode(), SimpleThreadPool::JobMode::Workers);
}

}  // namespace
