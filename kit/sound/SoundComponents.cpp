/*
 * Makes SoundManager available to templates through the component registry.
 */
#include "kit/sound/SoundComponents.h"

#include "kit/sound/SoundManager.h"

namespace Orvell {

void RegisterSoundComponents(engine::ComponentRegistry& registry) {
    registry.Register<SoundManager>();
}

}  // namespace Orvell
