#pragma once
namespace engine {
class ComponentRegistry;
}

namespace Orvell {
// ViewProjector, BluredScreenRenderer.
void RegisterRenderingComponents(engine::ComponentRegistry& registry);
}  // namespace Orvell
