#pragma once
// Bytes from the system's entropy source; false when it has none ready (no waiting).
#include <cstddef>

namespace engine {

bool ReadEntropy(void* bytes, size_t count);

}  // namespace engine
