#pragma once
// The current date-time as a tick count: 100-nanosecond units since 0001-01-01 (UTC).
// Only used to seed generators that were asked for a clock seed.
#include <cstdint>

namespace Orvell {

uint64_t DateTimeTicksNow();

}  // namespace Orvell
