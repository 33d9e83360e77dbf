#pragma once
// Keeps shown frames from coming faster than Screen's target frame rate. With vsync working at the
// refresh rate (what the game asks for) it never waits; it matters where the swap does not block:
// vsync off, or drivers and compositors that ignore the swap interval.
namespace engine {

class FramePacer {
public:
    // Called when a frame is about to be shown, with a monotonic clock in seconds; returns how long
    // to sleep first. fps <= 0 means no target.
    double SleepBeforePresent(double now, int fps);
    // The frame was shown at this time.
    void Presented(double now) { last_ = now; }

private:
    double last_ = -1;
};

}  // namespace engine
