#pragma once
#include "engine/scene/ComponentRegistry.h"

namespace Orvell {

// The sound folder's component types for templates: SoundManager.
void RegisterSoundComponents(engine::ComponentRegistry& registry);

}  // namespace Orvell
