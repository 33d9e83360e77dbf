/*
 * Seeds the generator, replacing 0, a state xorshift can never leave.
 */
#include "kit/math/Random32.h"

#include "kit/math/DateTimeTicks.h"

namespace Orvell {

Random32::Random32(uint32_t seed) : x(seed) {
    if (x == 0) x = static_cast<uint32_t>(DateTimeTicksNow()) | 1u;
}

}  // namespace Orvell
