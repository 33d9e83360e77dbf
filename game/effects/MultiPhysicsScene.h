#pragma once
// A scene loaded next to the game with a physics world of its own: its owner steps that world by
// fixed steps (the main world stands still meanwhile) and picks things in it from a screen point.
// The scene's template has this component (or a class derived from it) on its root node.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/loop/Routine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/EventData.h"

class MultiPhysicsScene : public engine::Component {
    ENGINE_COMPONENT(MultiPhysicsScene)

    // What a loading routine hands back: the component found, or none.
    template <class T>
    struct LoadResult {
        T* value = nullptr;
    };

    int32_t raycastResultCapacity = 8;  // at most this many hits are looked at per ray cast

    void Fields(engine::FieldVisitor& v) override;

    // Loads the scene `name` with a physics world of its own and waits for it; result->value is
    // the first T on the scene's root nodes, or none (also when the scene is missing).
    template <class T>
    static engine::Routine CoLoad(std::string name, std::shared_ptr<LoadResult<T>> result);

    // Adds deltaTime to the time not yet simulated and steps this scene's world by whole fixed steps.
    virtual void ManualFixedUpdate(float deltaTime);

    // Seconds not yet simulated (less than one fixed step after each ManualFixedUpdate).
    float PhysicsTime() const { return physicsTime.value; }

protected:
    // The nearest T owning a collider under the screen point of eventData, in this scene's world.
    template <class T>
    T* Raycast(const engine::PointerEventData& eventData, const engine::Camera& camera, float maxDistance,
               uint32_t layerMask) {
        engine::Vector3 hitPoint;
        return Raycast<T>(hitPoint, eventData, camera, maxDistance, layerMask);
    }
    // The same, with the hit point ((0, 0, 0) when nothing with an owner was hit).
    template <class T>
    T* Raycast(engine::Vector3& hitPoint, const engine::PointerEventData& eventData,
               const engine::Camera& camera, float maxDistance, uint32_t layerMask);

private:
    // Casts into this scene's world; the number of hits now at the front of raycastHits.
    int CastFromScreen(const engine::PointerEventData& eventData, const engine::Camera& camera,
                       float maxDistance, uint32_t layerMask);
    static std::shared_ptr<engine::SceneLoadOperation> BeginLoad(const std::string& name);

    engine::RuntimeOnly<float> physicsTime;
    engine::RuntimeOnly<std::vector<engine::RaycastHit>> raycastHits;
};

template <class T>
engine::Routine MultiPhysicsScene::CoLoad(std::string name, std::shared_ptr<LoadResult<T>> result) {
    result->value = nullptr;
    std::shared_ptr<engine::SceneLoadOperation> op = BeginLoad(name);
    if (!op) co_return;
    while (!op->IsDone()) co_await engine::NextFrame();
    engine::SceneManager& scenes = engine::SceneLoader::Current()->Scenes();
    if (engine::Scene* scene = scenes.FindScene(name)) result->value = engine::FindOnRoots<T>(*scene);
}

template <class T>
T* MultiPhysicsScene::Raycast(engine::Vector3& hitPoint, const engine::PointerEventData& eventData,
                              const engine::Camera& camera, float maxDistance, uint32_t layerMask) {
    hitPoint = engine::Vector3(0, 0, 0);
    const int n = CastFromScreen(eventData, camera, maxDistance, layerMask);
    T* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i) {
        const engine::RaycastHit& hit = raycastHits.value[static_cast<size_t>(i)];
        engine::Node* node = hit.collider ? hit.collider->GetNode() : nullptr;
        T* owner = node ? node->GetComponentInParent<T>() : nullptr;
        if (owner && hit.distance < bestDistance) {
            bestDistance = hit.distance;
            hitPoint = hit.point;
            best = owner;
        }
    }
    return best;
}
