/*
 * Blocks the caller, running frames back to back until one returns false.
 */
#include "engine/platform/MainLoop.h"

namespace engine {

int RunMainLoop(std::function<bool()> frame, std::function<int()> finish) {
    while (frame()) {
    }
    return finish();
}

bool FramesAlwaysShown() {
    return false;
}

}  // namespace engine
