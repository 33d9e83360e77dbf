#pragma once
// A lighting variant loaded next to the game scene: the scene "Lighting<name>" brings its sun, sky,
// ambient light and fog (it becomes the active scene, so the renderer prefers them), and the folder
// "Materials/<name>" brings materials that replace, by name, those the levels, robots and cannons
// are drawn with. The variant's template has this component on its root node.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/loop/Routine.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneLoader.h"

class LightingScene : public engine::Component {
    ENGINE_COMPONENT(LightingScene)

    using MaterialMap = std::map<std::string, std::shared_ptr<engine::Material>, std::less<>>;

    // What a loading routine hands back: the component found, or none.
    template <class T>
    struct LoadResult {
        T* value = nullptr;
    };

    // Loads the scene "Lighting<name>" (sharing the main physics world) and waits for it; result->value
    // is the first T on its root nodes, or none. The scene becomes the active one either way; with a
    // T found, the materials of "Materials/<name>" become its overrides.
    template <class T>
    static engine::Routine CoLoad(std::string name, std::shared_ptr<LoadResult<T>> result);

    void ManualStart(MaterialMap overrides);
    // The override material of that name; none before loading and for names not overridden.
    std::shared_ptr<engine::Material> FindMaterial(std::string_view name) const;
    // Every renderer under root (root included, active ones only) gets, slot by slot, the override
    // of the material it holds when there is one.
    void ReplaceMaterials(engine::Node& root) const;

    const MaterialMap* OverrideMaterials() const { return overrideMaterials.value.get(); }

    // The materials of a folder by name; of two with one name the later in path order is logged and skipped.
    static MaterialMap LoadMaterials(const std::string& folder);

private:
    static std::shared_ptr<engine::SceneLoadOperation> BeginLoad(const std::string& sceneName);
    static void Activate(const std::string& sceneName);

    engine::RuntimeOnly<std::shared_ptr<const MaterialMap>> overrideMaterials;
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
    if (result->value) result->value->ManualStart(LoadMaterials("Materials/" + name));
}
