/*
 * Rotates the three unit axes through the header's helpers and joins their VectorToString texts.
 */
#include "kit/math/QuaternionUtility.h"

#include "kit/math/VectorText.h"

namespace Orvell {

std::string QuaternionUtility::ToString(engine::Quaternion q) {
    return "X=" + VectorToString(Right(q)) + " Y=" + VectorToString(Up(q)) +
           " Z=" + VectorToString(Forward(q));
}

}  // namespace Orvell
