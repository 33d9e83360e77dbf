#pragma once
// A lighting variant loaded next to the game scene: the scene "Lighting<name>" brings its sun, sky,
// ambient light and fog (it becomes the active scene, so the renderer prefers them), and the folder
// "Materials/<name>" becomes the resources' material overlay: every material loaded from then on by
// a name the folder holds is the variant's (levels, robots, cannons, the showroom), so no game code
// swaps materials itself. The variant's template has this component on its root node.
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/loop/Routine.h"
#include "engine/render/Material.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneLoader.h"

class LightingScene : public engine::Component {
    ENGINE_COMPONENT(LightingScene)

    // What a loading routine hands back: the component found, or none.
    template <class T>
    struct LoadResult {
        T* value = nullptr;
    };

    // Loads the scene "Lighting<name>" (sharing the main physics world) and waits for it; result->value
    // is the first T on its root nodes, or none. The scene becomes the active one either way; with a
    // T found, "Materials/<name>" becomes the material overlay of the loader's resources.
    template <class T>
    static engine::Routine CoLoad(std::string name, std::shared_ptr<LoadResult<T>> result);

    // Puts variantFolder over the materials resources loads from now on.
    void ManualStart(engine::Resources& resources, std::string variantFolder);
    // The variant's own material of that name; none before its start and for names it does not hold.
    std::shared_ptr<engine::Material> FindMaterial(std::string_view name) const;
    // "Materials/<name>" once started; empty before.
    const std::string& VariantFolder() const { return state_.folder; }

private:
    static std::shared_ptr<engine::SceneLoadOperation> BeginLoad(const std::string& sceneName);
    static void Activate(const std::string& sceneName);

    struct Running {
        engine::Resources* resources = nullptr;
        std::string folder;
    };
    engine::RuntimeOnlyState<Running> state_;
};

template <class T>
engine::Routine LightingScene::CoLoad(std::string name, std::shared_ptr<LoadResult<T>> result) {
    result->value = nullptr;
    const std::string sceneName = "Lighting" + name;
    std::shared_ptr<engine::SceneLoadOperation> op = BeginLoad(sceneName);
    if (!op) co_return;
    while (!op->IsDone()) co_await engine::NextFrame();
    engine::Scene* scene = engine::SceneLoader::Current()->Scenes().FindScene(sceneName);
    if (!scene) {
        engine::Log::Warning("LightingScene: " + sceneName + " not found");
        co_return;
    }
    result->value = engine::FindOnRoots<T>(*scene);
    Activate(sceneName);
    if (result->value)
        result->value->ManualStart(engine::SceneLoader::Current()->GetResources(), "Materials/" + name);
}
