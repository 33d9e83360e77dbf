#pragma once
// Plays one clip at a time on a voice of the scene's AudioDevice (through the scene's AudioSystem).
// Sounds are not placed in the world: gain and pitch are all there is. Settings given before a voice
// exists are applied when it is taken (at the first Play, SetClip or SetTime in a scene with audio).
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Lifetime.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioDevice;

class AudioSource final : public Component {
    ENGINE_COMPONENT(AudioSource)

    AudioSource() = default;
    // A copy has the settings and the clip, not the voice or the playback (link_ starts empty).
    AudioSource(const AudioSource& o) = default;
    ~AudioSource() override;

    void Fields(FieldVisitor& v) override;
    void OnDestroy() override;

    const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }
    // Stops the source.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    // Linear gain, 0 and up (1 = the clip as recorded).
    float Volume() const { return volume_; }
    void SetVolume(float linearGain);
    // Playback rate: 2 is an octave up and twice as fast. Kept within [0.01, 100].
    float Pitch() const { return pitch_; }
    void SetPitch(float pitch);
    bool Loop() const { return loop_; }
    void SetLoop(bool loop);

    // From the start (or from the position set while stopped). Without a clip nothing plays.
    void Play();
    void Stop();
    bool IsPlaying() const;
    // True once a non-looping clip has played to its end, until the next Play or Stop.
    bool HasEnded() const;
    // Playback position in seconds of the clip (0 when stopped or ended).
    float Time() const;
    void SetTime(float seconds);

private:
    AudioBackend* Voice(bool acquire);
    const AudioBackend* Voice() const;
    void ReleaseVoice();

    std::shared_ptr<const AudioClip> clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    struct VoiceLink {
        AudioDevice* device = nullptr;
        LifetimeWatch deviceAlive;
        VoiceId voice = kNoVoice;
        bool warned = false;
    };
    RuntimeOnly<VoiceLink> link_;
};

}  // namespace engine
