#pragma once
// Real playback through OpenAL Soft. Sources are generated once (up to voiceCount, lazily); a clip
// gets its buffer the first time a voice uses it and keeps it while the clip is alive.
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class OpenAlBackend final : public AudioBackend {
public:
    // Null when no output device can be opened. OpenAL's "No Output" device counts as none unless
    // acceptNullOutput (tests of this backend: it plays in real time to nowhere).
    static std::unique_ptr<OpenAlBackend> Open(int voiceCount, bool acceptNullOutput = false);
    ~OpenAlBackend() override;

    const char* Name() const override { return "openal"; }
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
        unsigned source = 0;
        std::shared_ptr<const AudioClip> clip;
        bool inUse = false;
        bool started = false;  // told to play and not stopped by us since
    };
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        const AudioClip* key = nullptr;
        unsigned buffer = 0;
    };
    OpenAlBackend(void* device, void* context, int voiceCount);
    Voice* Get(VoiceId v);
    const Voice* Get(VoiceId v) const;
    unsigned BufferFor(const std::shared_ptr<const AudioClip>& clip);
    void SweepBuffers();

    void* device_;
    void* context_;
    int voiceLimit_;
    std::vector<Voice> voices_;
    std::vector<Buffer> buffers_;
};

}  // namespace engine
