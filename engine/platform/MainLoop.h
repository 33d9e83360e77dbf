#pragma once
// Who drives the frames. On the desktop the game's main runs them in a loop; in the browser the
// page does, one callback per animation frame, and main returns to it at once.
#include <functional>

namespace engine {

// Calls frame() once per frame while it returns true, then finish(), whose result is the exit
// status. Desktop: returns that status. Browser: never returns; the status ends the program.
int RunMainLoop(std::function<bool()> frame, std::function<int()> finish);

// True where every frame is shown on a page whatever the run mode (the browser): headless runs
// still draw there.
bool FramesAlwaysShown();

}  // namespace engine
