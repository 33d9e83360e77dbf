#pragma once
// A peak limiter for the master mix: many loud voices at once are turned down together instead of
// clipping. The gain drops at once to what keeps a frame under the ceiling and recovers smoothly.
#include <cstdint>

namespace engine {

class MixLimiter {
public:
    // ceiling: the largest absolute sample it lets through (linear, below 1 to keep headroom);
    // releaseSeconds: time for the gain to recover most of the way after a loud passage.
    MixLimiter(int mixRate, float ceiling = 0.89f, float releaseSeconds = 0.15f);

    // Limits interleaved stereo frames in place; both channels share one gain.
    void Process(float* stereo, int64_t frames);
    float Gain() const { return gain_; }

private:
    float ceiling_;
    float release_;  // per-frame share of the way back to unity gain
    float gain_ = 1;
};

}  // namespace engine
