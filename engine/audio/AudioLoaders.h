#pragma once
#include "engine/resources/Resources.h"

namespace engine {

// AudioClip from "<path>.wav" or "<path>.ogg" (tried in that order).
void RegisterAudioLoaders(Resources& resources);

}  // namespace engine
