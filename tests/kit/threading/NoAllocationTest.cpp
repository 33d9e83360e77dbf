#include <gtest/gtest.h>

#include "kit/threading/SimpleThreadPool.h"
#include "tests/support/AllocationCounter.h"

namespace {

// The particle job is created once and re-added every frame: adding and waiting allocate nothing.
TEST(NoAllocation, ReaddingACreatedJobEveryFrame) {
    Orvell::SimpleThreadPool pool(1, 128);
    struct Particles {
        int steps = 0;
    } particles;
    Orvell::SimpleThreadPool::Job job = [p = &particles] { p->steps++; };
    pool.AddJob(job);
    pool.Wait();
    long count;
    {
        test_support::AllocationCounter counter;
        for (int frame = 0; frame < 2000; ++frame) {
            pool.Wait();
            pool.AddJob(job);
        }
        pool.Wait();
        count = counter.Count();
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(particles.steps, 2001);
}

}  // namespace
