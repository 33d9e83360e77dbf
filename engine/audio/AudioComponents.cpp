#include "engine/audio/AudioComponents.h"

#include "engine/audio/AudioSource.h"

namespace engine {

void RegisterAudioComponents(ComponentRegistry& registry) {
    registry.Register<AudioSource>();
}

}  // namespace engine
