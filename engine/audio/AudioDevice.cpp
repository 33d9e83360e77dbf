/*
 * Chooses the output backend once, at construction, and owns it for the device's life. Settings
 * may first pass through WithEnvironment; the constructor then tries OpenAL where allowed and
 * falls back to OfflineBackend, so backend_ is set either way.
 */
#include "engine/audio/AudioDevice.h"

#include <cstdlib>
#include <cstring>

#include "engine/audio/OfflineBackend.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/core/Log.h"

namespace engine {

AudioDeviceSettings AudioDeviceSettings::WithEnvironment() const {
    AudioDeviceSettings s = *this;
    // An unset or empty variable leaves the setting as it was.
    if (const char* wav = std::getenv("BRAWNFIRE_AUDIO_WAV"); wav && *wav) s.wavPath = wav;
    if (const char* kind = std::getenv("BRAWNFIRE_AUDIO"); kind && *kind) {
        if (std::strcmp(kind, "silent") == 0)
            s.backend = AudioBackendKind::Silent;
        else if (std::strcmp(kind, "openal") == 0)
            s.backend = AudioBackendKind::OpenAl;
        else if (std::strcmp(kind, "auto") == 0)
            s.backend = AudioBackendKind::Auto;
        else
            Log::Warning(std::string("AudioDevice: unknown BRAWNFIRE_AUDIO=") + kind +
                         " (silent, openal or auto)");
    }
    return s;
}

AudioDevice::AudioDevice(const AudioDeviceSettings& settings) {
    // A WAV path outranks the backend choice, even an explicit OpenAl.
    if (settings.wavPath.empty() && settings.backend != AudioBackendKind::Silent) {
        backend_ = OpenAlBackend::Open(settings.voiceCount, settings.acceptNullOutput);
        if (!backend_) Log::Warning("AudioDevice: no audio output device; sound plays silently");
    }
    if (!backend_) {
        auto offline =
            std::make_unique<OfflineBackend>(settings.voiceCount, settings.wavPath, settings.mixRate);
        if (!settings.wavPath.empty() && offline->Rendering())
            Log::Info("AudioDevice: mixing to " + settings.wavPath);
        backend_ = std::move(offline);
    }
}

AudioDevice::~AudioDevice() {
    // Ends the lifetime while backend_ still exists, so sources outliving the device skip their
    // voice calls.
    lifetime_.End();
}

bool AudioDevice::IsSilent() const {
    // Also true while mixing to a WAV file.
    return std::strcmp(backend_->Name(), "openal") != 0;
}

}  // namespace engine
