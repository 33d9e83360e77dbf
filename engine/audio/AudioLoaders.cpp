/*
 * Connects the audio decoder to the resource system; the path serves as the clip's name in
 * messages.
 */
#include "engine/audio/AudioLoaders.h"

#include "engine/audio/AudioDecoder.h"

namespace engine {

void RegisterAudioLoaders(Resources& resources) {
    resources.RegisterLoader<AudioClip>(
        {".wav", ".ogg"},
        [](const std::string& path, const std::string& bytes) { return DecodeAudioClip(bytes, path); });
}

}  // namespace engine
