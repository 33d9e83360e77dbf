#pragma once
// Decoded sound: 16-bit PCM, interleaved when stereo. Shared read-only by every source playing it.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    std::string name;              // the path it was loaded from, for messages
    int channels = 1;              // 1 or 2
    int frequency = 44100;         // sample frames per second
    std::vector<int16_t> samples;  // frames x channels, interleaved

    int64_t SampleFrames() const {
        return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0;
    }
    // Length in seconds at pitch 1.
    float Length() const { return frequency > 0 ? static_cast<float>(SampleFrames()) / frequency : 0.0f; }
};

}  // namespace engine
