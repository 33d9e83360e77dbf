// The loader's thread and its inline form (builds without threads) keep the same promises: jobs
// run in order, a failing job is logged and the next still runs, WaitIdle returns once all ran.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/resources/LoaderThread.h"

using namespace engine;

namespace {

class LoaderThreadTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Log::SetConsoleEcho(false); }
    void TearDown() override { Log::SetConsoleEcho(true); }
};

TEST_P(LoaderThreadTest, JobsRunInOrderAndFailuresAreLogged) {
    const bool inlineJobs = GetParam();
    LogCapture capture;
    LoaderThread loader(inlineJobs);
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 4; ++i) {
        loader.Submit([&, i] {
            if (i == 1) throw std::runtime_error("unreadable file");
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
        if (inlineJobs) {
            EXPECT_EQ(order.size(), static_cast<size_t>(i == 0 ? 1 : i)) << "ran inside Submit";
        }
    }
    loader.WaitIdle();
    EXPECT_EQ(order, (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(capture.Contains(LogType::Exception, "unreadable file"));
    for (auto id : threads) EXPECT_EQ(id == std::this_thread::get_id(), inlineJobs);
}

INSTANTIATE_TEST_SUITE_P(Modes, LoaderThreadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& mode) {
                             return mode.param ? "Inline" : "Thread";
                         });

}  // namespace
