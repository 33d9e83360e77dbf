#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderComponent.h"
#include "engine/render/RenderSettings.h"

namespace engine {

namespace {

template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Keeps the order: cameras of equal depth and the first light depend on it. Compares addresses
// only: a component leaving from its destructor is no longer its own class. The render components
// derive from RenderComponent alone, so both addresses are the object's.
template <class T>
void RemoveFrom(std::vector<T*>& list, const void* item) {
    auto it =
        std::find_if(list.begin(), list.end(), [item](T* p) { return static_cast<const void*>(p) == item; });
    if (it != list.end()) list.erase(it);
}

}  // namespace

RenderSystem& RenderSystem::Of(Scene& scene) {
    if (auto* system = scene.GetSystem<RenderSystem>()) return *system;
    return *scene.AddSystem<RenderSystem>();
}

void RenderSystem::Add(RenderComponent& c) {
    // The kind names the component's class, so the casts are exact.
    switch (c.Kind()) {
        case RenderKind::Camera:
            AddOnce(cameras_, static_cast<Camera*>(&c));
            break;
        case RenderKind::Light:
            AddOnce(lights_, static_cast<Light*>(&c));
            break;
        case RenderKind::MeshRenderer:
            AddOnce(renderers_, static_cast<MeshRenderer*>(&c));
            break;
        case RenderKind::Environment:
            AddOnce(environments_, static_cast<RenderEnvironment*>(&c));
            break;
        case RenderKind::ParticleEffect:
            AddOnce(effects_, static_cast<ParticleEffect*>(&c));
            break;
    }
}

void RenderSystem::Remove(RenderComponent& c) {
    const void* item = &c;
    switch (c.Kind()) {
        case RenderKind::Camera:
            RemoveFrom(cameras_, item);
            break;
        case RenderKind::Light:
            RemoveFrom(lights_, item);
            break;
        case RenderKind::MeshRenderer:
            RemoveFrom(renderers_, item);
            break;
        case RenderKind::Environment:
            RemoveFrom(environments_, item);
            break;
        case RenderKind::ParticleEffect:
            RemoveFrom(effects_, item);
            break;
    }
}

}  // namespace engine
