#pragma once
// The application going to the background and coming back (on a desktop: the window minimised and
// restored). The display reports what the platform says; the game takes each change once.
#include <optional>

namespace engine {

class AppLifecycle {
public:
    // A platform event: true when the application is leaving the foreground. Repeats of the state
    // it is already in are dropped.
    void Report(bool paused) {
        if (paused == paused_) return;
        paused_ = paused;
        pending_ = paused;
    }
    // The change since the last call, if any.
    std::optional<bool> TakeChange() {
        std::optional<bool> change = pending_;
        pending_.reset();
        return change;
    }
    bool Paused() const { return paused_; }

private:
    bool paused_ = false;
    std::optional<bool> pending_;
};

}  // namespace engine
