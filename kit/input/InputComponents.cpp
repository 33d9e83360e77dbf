/*
 * Hands the component registry its one entry from here, the raycaster covering the whole screen.
 */
#include "kit/input/InputComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "kit/input/FullScreenInputHandler.h"

namespace Orvell {

void RegisterInputComponents(engine::ComponentRegistry& registry) {
    registry.Register<FullScreenInputHandler>();
}

}  // namespace Orvell
