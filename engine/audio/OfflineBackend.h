#pragma once
// The output used when there is no sound card (CI, headless runs) or when the mix goes to a file:
// voices advance with the frame time passed to Update, so a run plays the same every time. With a
// WAV path it also mixes every playing voice (gain, pitch by linear resampling) into that file.
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/MixLimiter.h"
#include "engine/audio/WavWriter.h"

namespace engine {

class OfflineBackend final : public AudioBackend {
public:
    // An empty wavPath renders nothing (silent). The file is stereo 16-bit at mixRate.
    OfflineBackend(int voiceCount, const std::string& wavPath, int mixRate);
    ~OfflineBackend() override;

    bool Rendering() const { return writer_.IsOpen(); }
    int MixRate() const { return mixRate_; }

    const char* Name() const override { return Rendering() ? "wav" : "silent"; }
    VoiceId AcquireVoice() override;
    void ReleaseVoice(VoiceId v) override;
    void SetClip(VoiceId v, std::shared_ptr<const AudioClip> clip) override;
    void SetGain(VoiceId v, float linearGain) override;
    void SetPitch(VoiceId v, float pitch) override;
    void SetLoop(VoiceId v, bool loop) override;
    void Play(VoiceId v) override;
    void Stop(VoiceId v) override;
    bool IsPlaying(VoiceId v) const override;
    bool HasEnded(VoiceId v) const override;
    double GetTime(VoiceId v) const override;
    void SetTime(VoiceId v, double seconds) override;
    void Update(double dt) override;

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        float gain = 1;
        float pitch = 1;
        bool loop = false;
        bool playing = false;
        bool ended = false;
        bool inUse = false;
        double position = 0;  // in clip sample frames
    };
    Voice* Get(VoiceId v);
    const Voice* Get(VoiceId v) const;
    void Mix(int64_t frames);

    std::vector<Voice> voices_;
    std::vector<VoiceId> free_;
    WavWriter writer_;
    int mixRate_;
    MixLimiter limiter_;
    double mixCarry_ = 0;        // output frames owed from earlier updates (fractions)
    int64_t unflushed_ = 0;      // frames written since the header was last brought up to date
    std::vector<float> mix_;     // one chunk, stereo
    std::vector<int16_t> out_;   // the same chunk as 16-bit
    std::vector<double> mixAt_;  // per voice: read position while mixing this update
};

}  // namespace engine
