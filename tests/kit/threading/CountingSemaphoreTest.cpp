/*
 * Checks that a release which would lift the count above its maximum is refused, and that an
 * acquire blocks until another thread releases.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kit/threading/CountingSemaphore.h"

using Orvell::CountingSemaphore;

namespace {

TEST(CountingSemaphore, ReleaseBeyondTheMaximumIsRefused) {
    CountingSemaphore s(0, 2);
    EXPECT_TRUE(s.Release());
    EXPECT_TRUE(s.Release());
    EXPECT_FALSE(s.Release());
    // Brings the count from 2 down to 1, leaving room for exactly one release.
    s.Acquire();
    EXPECT_TRUE(s.Release());
    EXPECT_FALSE(s.Release());
}

TEST(CountingSemaphore, AcquireWaitsForARelease) {
    CountingSemaphore s(0, 1);
    int written = 0;  // plain: the release must order the write before the acquire returns
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        written = 42;
        s.Release();
    });
    s.Acquire();
    EXPECT_EQ(written, 42);
    other.join();
}

}  // namespace
