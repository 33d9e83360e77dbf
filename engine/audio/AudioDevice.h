#pragma once
// The one audio output of the application. The app creates it once, before any scene, keeps it
// until after the last scene is gone, and calls Update(unscaled frame time) once per frame after the
// frame's work. Scenes reach it through an AudioSystem (see AudioSystem.h); AudioSources find it there.
//
// Backends: OpenAL Soft for real playback; without a sound card (or when asked) a silent offline
// backend whose voices advance by the Update time, so headless runs are reproducible. With a WAV path
// the offline backend also mixes everything into that file (the environment variable
// BRAWNFIRE_AUDIO_WAV=path does the same when read through FromEnvironment).
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Lifetime.h"

namespace engine {

enum class AudioBackendKind {
    Auto,    // OpenAL when a device opens, else silent
    OpenAl,  // OpenAL, else silent (with a warning)
    Silent,  // offline, never touches the sound card
};

struct AudioDeviceSettings {
    AudioBackendKind backend = AudioBackendKind::Auto;
    std::string wavPath;  // non-empty: offline backend rendering the mix to this file
    int mixRate = 44100;  // of the WAV file
    int voiceCount = 128;
    bool acceptNullOutput = false;  // tests of the OpenAL path: take its "No Output" device

    // Applies BRAWNFIRE_AUDIO_WAV=path and BRAWNFIRE_AUDIO=silent|openal|auto over these settings.
    AudioDeviceSettings WithEnvironment() const;
};

class AudioDevice {
public:
    explicit AudioDevice(const AudioDeviceSettings& settings = {});
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // "openal", "silent" or "wav".
    const char* BackendName() const { return backend_->Name(); }
    bool IsSilent() const;
    // Advances the offline voices (and the WAV mix) by dt seconds of real time.
    void Update(float dt) { backend_->Update(dt); }

    // Voice access for AudioSource.
    AudioBackend& Backend() { return *backend_; }
    LifetimeWatch Watch() const { return lifetime_.Watch(); }

private:
    std::unique_ptr<AudioBackend> backend_;
    Lifetime lifetime_;
};

}  // namespace engine
