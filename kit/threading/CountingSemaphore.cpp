/*
 * A mutex guards the count, and each successful Release wakes at most one Acquire, which rechecks
 * the count before taking.
 */
#include "kit/threading/CountingSemaphore.h"

namespace Orvell {

void CountingSemaphore::Acquire() {
    std::unique_lock lock(mutex);
    available.wait(lock, [this] { return count > 0; });
    --count;
}

bool CountingSemaphore::Release() {
    {
        std::lock_guard lock(mutex);
        if (count >= maximum) return false;
        ++count;
    }
    available.notify_one();
    return true;
}

}  // namespace Orvell
