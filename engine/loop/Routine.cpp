/*
 * Rethrows the exception that escaped a routine to read its message, logs it and returns, letting
 * the coroutine finish.
 */
#include "engine/loop/Routine.h"

#include <exception>

#include "engine/core/Log.h"

namespace engine::detail {

void RoutinePromise::unhandled_exception() const noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Exception(e.what());
    } catch (...) {
        Log::Exception("Unknown exception in a routine");
    }
}

}  // namespace engine::detail
