#include <unistd.h>

#include "engine/core/Entropy.h"

namespace engine {

// The browser's crypto.getRandomValues, through the C library.
bool ReadEntropy(void* bytes, size_t count) {
    return count <= 256 && getentropy(bytes, count) == 0;
}

}  // namespace engine
