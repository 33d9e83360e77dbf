/*
 * Fills the buffer from getrandom without waiting; an error or a short read gives false.
 */
#include "engine/core/Entropy.h"

#include <sys/random.h>

namespace engine {

bool ReadEntropy(void* bytes, size_t count) {
    return getrandom(bytes, count, GRND_NONBLOCK) == static_cast<ssize_t>(count);
}

}  // namespace engine
