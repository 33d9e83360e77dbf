#pragma once
// Debug text of a vector: "(x, y, z)" with a fixed number of decimals per component.
#include <string>

#include "engine/core/Vector3.h"

namespace Orvell {

std::string VectorToString(engine::Vector3 v, int decimals = 2);

}  // namespace Orvell
