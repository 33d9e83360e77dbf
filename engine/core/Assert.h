#pragma once
// Programmer errors: an invariant of the code itself broken by its caller (stepping a world from
// inside its own contact report, re-entering a frame, an index past a pool). Content and outside
// input never reach these; they are logged and played past. In the debug and sanitizer builds
// (BRAWNFIRE_ASSERTIONS) a broken invariant stops the program at the fault with its place; in
// the others the check compiles away and the code's own log-and-go-on fallback runs.
#include <cstdio>
#include <cstdlib>

namespace engine {

[[noreturn]] inline void AssertFailed(const char* condition, const char* message, const char* file,
                                      int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, condition, message);
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine

#if defined(BRAWNFIRE_ASSERTIONS)
#define BRAWNFIRE_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0) : ::engine::AssertFailed(#condition, message, __FILE__, __LINE__))
#else
#define BRAWNFIRE_ASSERT(condition, message) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif
