/*
 * Formats the components separately through the engine's F and joins them inside parentheses.
 */
#include "kit/math/VectorText.h"

#include "engine/core/Format.h"

namespace Orvell {

std::string VectorToString(engine::Vector3 v, int decimals) {
    using engine::Format::F;
    return "(" + F(v.x, decimals) + ", " + F(v.y, decimals) + ", " + F(v.z, decimals) + ")";
}

}  // namespace Orvell
