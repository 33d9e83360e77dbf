#pragma once
#include "engine/scene/ComponentRegistry.h"

namespace engine {

// The audio layer's component types for templates: AudioSource.
void RegisterAudioComponents(ComponentRegistry& registry);

}  // namespace engine
