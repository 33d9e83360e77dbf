#pragma once
// Names for templates: "Camera", "MeshFilter", "MeshRenderer", "Light", "RenderEnvironment",
// "ParticleEffect".
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace engine
