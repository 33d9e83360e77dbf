#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/platform/MainLoop.h"

namespace engine {

namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<int()> finish;
};

void Step(void* arg) {
    auto* loop = static_cast<Loop*>(arg);
    if (loop->frame()) return;
    emscripten_cancel_main_loop();
    const int status = loop->finish();
    delete loop;
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

}  // namespace

int RunMainLoop(std::function<bool()> frame, std::function<int()> finish) {
    // Owned by the browser's loop from here on: main's stack is gone once it hands over.
    auto* loop = new Loop{std::move(frame), std::move(finish)};
    emscripten_set_main_loop_arg(Step, loop, 0, 1);
    return 0;  // not reached
}

bool FramesAlwaysShown() {
    return true;
}

}  // namespace engine
