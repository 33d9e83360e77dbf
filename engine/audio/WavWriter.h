#pragma once
// 16-bit PCM WAV output: a streaming file writer (the offline mix) and a whole-clip encoder.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False (and logged) when the file cannot be created.
    bool Open(const std::string& path, int channels, int frequency);
    bool IsOpen() const { return file_ != nullptr; }
    void Write(const int16_t* interleaved, int64_t frames);
    // Rewrites the header sizes so that the file is complete up to here; Close does it too.
    void Flush();
    void Close();
    int64_t FramesWritten() const { return frames_; }

private:
    void WriteHeader();
    std::FILE* file_ = nullptr;
    int channels_ = 0;
    int frequency_ = 0;
    int64_t frames_ = 0;
};

// The clip as a complete WAV file.
std::string EncodeWav(const AudioClip& clip);

}  // namespace engine
