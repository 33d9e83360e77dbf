/*
 * Loads a scene with its own 3D physics world, steps that world and casts rays into it from the
 * screen. CastFromScreen leaves its hits in raycastHits, and the header's Raycast searches the
 * front of that buffer for the nearest owner.
 */
#include "game/effects/MultiPhysicsScene.h"

#include <span>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

void MultiPhysicsScene::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "raycastResultCapacity", raycastResultCapacity);
}

std::shared_ptr<engine::SceneLoadOperation> MultiPhysicsScene::BeginLoad(const std::string& name) {
    engine::SceneLoader* loader = engine::SceneLoader::Current();
    if (!loader) {
        engine::Log::Error("MultiPhysicsScene: no scene loader for " + name);
        return nullptr;
    }
    return loader->LoadSceneAsync(name, engine::LocalPhysicsMode::Physics3D);
}

void MultiPhysicsScene::ManualFixedUpdate(float deltaTime) {
    const float step = engine::Time::fixedDeltaTime();
    physicsTime.value += deltaTime;
    // A step of zero or less would never use up the time, and the loop below would not end.
    if (step <= 0) return;
    engine::PhysicsWorld* world = GetNode() ? engine::PhysicsWorld::Of(node()) : nullptr;
    // With a step of 0.02, 0.01 left over and a deltaTime of 0.035, two steps run and 0.005 is
    // kept. Time is used up even without a world, so no backlog builds.
    while (physicsTime.value >= step) {
        physicsTime.value -= step;
        if (world) world->Step(step);
    }
}

int MultiPhysicsScene::CastFromScreen(const engine::PointerEventData& eventData, const engine::Camera& camera,
                                      float maxDistance, uint32_t layerMask) {
    std::vector<engine::RaycastHit>& hits = raycastHits.value;
    const size_t capacity = raycastResultCapacity > 0 ? static_cast<size_t>(raycastResultCapacity) : 0;
    // The buffer is kept between casts, so entries past the returned count may be left from an
    // earlier one.
    if (hits.size() != capacity) hits.assign(capacity, engine::RaycastHit{});
    engine::PhysicsWorld* world = GetNode() ? engine::PhysicsWorld::Of(node()) : nullptr;
    if (!world || hits.empty()) return 0;
    const engine::Ray ray =
        camera.ScreenPointToRay(engine::Vector3(eventData.position.x, eventData.position.y, 0));
    return world->RaycastNonAlloc(ray, std::span<engine::RaycastHit>(hits), maxDistance, layerMask);
}
