/*
 * Chooses the starting state: the caller's nonzero seed, or else the clock's ticks.
 */
#include "kit/math/statistics/Rand64.h"

#include "kit/math/DateTimeTicks.h"

namespace Orvell::Statistics {

Rand64::Rand64() : x(DateTimeTicksNow()) {}

Rand64::Rand64(uint64_t seed) : x(seed != 0 ? seed : DateTimeTicksNow()) {}

}  // namespace Orvell::Statistics
