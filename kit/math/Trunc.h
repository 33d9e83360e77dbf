#pragma once
// Float-to-int conversion toward zero with the hardware's rule for values that do not fit:
// NaN, either infinity and anything outside the 32-bit range become the most negative int.
// The kit's angle and money formulas rely on that rule (a plain cast would be undefined there).
#include <cstdint>
#include <limits>

namespace Orvell {

inline int32_t TruncToInt32(double v) {
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    return std::numeric_limits<int32_t>::min();
}

}  // namespace Orvell
