/*
 * Hands three component types to the given registry as template arguments, so the header that
 * defines each one must be included here.
 */
#include "kit/rendering/RenderingComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "kit/rendering/BluredScreenRenderer.h"
#include "kit/rendering/TriangleParticleRenderer.h"
#include "kit/rendering/ViewProjector.h"

namespace Orvell {

void RegisterRenderingComponents(engine::ComponentRegistry& registry) {
    registry.Register<ViewProjector>();
    registry.Register<BluredScreenRenderer>();
    registry.Register<TriangleParticleRenderer>();
}

}  // namespace Orvell
