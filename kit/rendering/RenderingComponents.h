#pragma once
namespace engine {
class ComponentRegistry;
}

namespace Orvell {
// ViewProjector, BluredScreenRenderer, TriangleParticleRenderer.
void RegisterRenderingComponents(engine::ComponentRegistry& registry);
}  // namespace Orvell
