#pragma once
// Counting semaphore with a maximum count chosen at run time. A release beyond the maximum is
// refused (returns false) instead of being lost or overflowing.
#include <condition_variable>
#include <mutex>

namespace Orvell {

class CountingSemaphore {
public:
    CountingSemaphore(int initialCount, int maximumCount) : count(initialCount), maximum(maximumCount) {}
    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;

    // Blocks until a permit is available, then takes it.
    void Acquire();
    // Adds one permit; false (and nothing changes) when the count is already at the maximum.
    bool Release();

private:
    std::mutex mutex;
    std::condition_variable available;
    int count;
    int maximum;
};

}  // namespace Orvell
