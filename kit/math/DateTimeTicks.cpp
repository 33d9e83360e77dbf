/*
 * Shifts the system clock's time since the Unix epoch, cut to 100-nanosecond units, onto a count
 * starting at year 1.
 */
#include "kit/math/DateTimeTicks.h"

#include <chrono>

namespace Orvell {

uint64_t DateTimeTicksNow() {
    constexpr uint64_t kTicksAtUnixEpoch = 621355968000000000ull;
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ticks =
        std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(since).count();
    return kTicksAtUnixEpoch + static_cast<uint64_t>(ticks);
}

}  // namespace Orvell
