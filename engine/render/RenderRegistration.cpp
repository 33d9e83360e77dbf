/*
 * Registers the render component types with the registry; the particle effect goes through its own
 * function, while the others use the registry's plain template call.
 */
#include "engine/render/RenderRegistration.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderSettings.h"

namespace engine {

void RegisterRenderComponents(ComponentRegistry& registry) {
    registry.Register<Camera>();
    registry.Register<MeshFilter>();
    registry.Register<MeshRenderer>();
    registry.Register<Light>();
    registry.Register<RenderEnvironment>();
    RegisterParticleEffect(registry);
}

}  // namespace engine
