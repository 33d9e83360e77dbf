#include "engine/audio/MixLimiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

MixLimiter::MixLimiter(int mixRate, float ceiling, float releaseSeconds)
    : ceiling_(ceiling),
      release_(1.0f - std::exp(-1.0f / (std::max(releaseSeconds, 1e-3f) *
                                        static_cast<float>(std::max(mixRate, 1))))) {}

void MixLimiter::Process(float* stereo, int64_t frames) {
    for (int64_t k = 0; k < frames; ++k) {
        float& l = stereo[k * 2];
        float& r = stereo[k * 2 + 1];
        gain_ += (1.0f - gain_) * release_;
        const float peak = std::max(std::fabs(l), std::fabs(r)) * gain_;
        if (peak > ceiling_) gain_ *= ceiling_ / peak;
        l *= gain_;
        r *= gain_;
    }
}

}  // namespace engine
