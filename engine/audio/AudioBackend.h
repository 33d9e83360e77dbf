#pragma once
// What an output does with voices. AudioDevice picks one backend and forwards to it; sources never
// see a backend directly. Voices are created once and reused.
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"

namespace engine {

using VoiceId = int32_t;
inline constexpr VoiceId kNoVoice = -1;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual const char* Name() const = 0;
    // kNoVoice when every voice is taken.
    virtual VoiceId AcquireVoice() = 0;
    virtual void ReleaseVoice(VoiceId v) = 0;

    // Setting a clip stops the voice.
    virtual void SetClip(VoiceId v, std::shared_ptr<const AudioClip> clip) = 0;
    virtual void SetGain(VoiceId v, float linearGain) = 0;
    virtual void SetPitch(VoiceId v, float pitch) = 0;
    virtual void SetLoop(VoiceId v, bool loop) = 0;
    // From the set position (0 after a stop or an end); a playing voice restarts from 0.
    virtual void Play(VoiceId v) = 0;
    virtual void Stop(VoiceId v) = 0;
    virtual bool IsPlaying(VoiceId v) const = 0;
    // True once a non-looping clip has played to its end, until the next Play or Stop.
    virtual bool HasEnded(VoiceId v) const = 0;
    virtual double GetTime(VoiceId v) const = 0;
    virtual void SetTime(VoiceId v, double seconds) = 0;

    // Once per frame with the real (unscaled) frame time.
    virtual void Update(double dt) = 0;
};

}  // namespace engine
