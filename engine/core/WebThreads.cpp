/*
 * Settles thread support at compile time, by whether Emscripten's pthreads are enabled.
 */
#include "engine/core/Threads.h"

namespace engine {

bool ThreadsAvailable() {
#if defined(__EMSCRIPTEN_PTHREADS__)
    return true;
#else
    return false;
#endif
}

}  // namespace engine
