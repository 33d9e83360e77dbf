/*
 * Brings in a second scene by name, makes it active and swaps materials through a map keyed by
 * material name. CoLoad in the header runs BeginLoad, waits, calls Activate and passes what
 * LoadMaterials read to ManualStart. Until ManualStart has run, FindMaterial gives null and
 * ReplaceMaterials changes nothing.
 */
#include "game/effects/LightingScene.h"

#include <vector>

#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"

std::shared_ptr<engine::SceneLoadOperation> LightingScene::BeginLoad(const std::string& sceneName) {
    engine::SceneLoader* loader = engine::SceneLoader::Current();
    if (!loader) {
        engine::Log::Error("LightingScene: no scene loader for " + sceneName);
        return nullptr;
    }
    return loader->LoadSceneAsync(sceneName, engine::LocalPhysicsMode::None);
}

// Checks neither the loader nor the scene: CoLoad calls it only after its own lookup of the same
// name has succeeded.
void LightingScene::Activate(const std::string& sceneName) {
    engine::SceneManager& scenes = engine::SceneLoader::Current()->Scenes();
    scenes.SetActiveScene(scenes.FindScene(sceneName));
}

LightingScene::MaterialMap LightingScene::LoadMaterials(const std::string& folder) {
    MaterialMap map;
    engine::SceneLoader* loader = engine::SceneLoader::Current();
    if (!loader) return map;
    for (std::shared_ptr<engine::Material>& m : loader->GetResources().LoadAll<engine::Material>(folder)) {
        if (map.contains(m->name)) {
            engine::Log::Error("LightingScene: " + folder + " holds two materials named " + m->name);
            continue;
        }
        // Copied before the next line moves from m, so the key does not depend on the moved
        // pointer.
        std::string key = m->name;
        map.emplace(std::move(key), std::move(m));
    }
    return map;
}

void LightingScene::ManualStart(MaterialMap overrides) {
    // A second call replaces the whole map; the two sets are not merged.
    overrideMaterials.value = std::make_shared<const MaterialMap>(std::move(overrides));
}

std::shared_ptr<engine::Material> LightingScene::FindMaterial(std::string_view name) const {
    const MaterialMap* map = overrideMaterials.value.get();
    if (!map) return nullptr;
    auto it = map->find(name);
    return it == map->end() ? nullptr : it->second;
}

void LightingScene::ReplaceMaterials(engine::Node& root) const {
    const MaterialMap* map = overrideMaterials.value.get();
    if (!map) return;
    std::vector<engine::MeshRenderer*> renderers;
    root.GetComponentsInChildren(renderers);
    for (engine::MeshRenderer* renderer : renderers)
        for (std::shared_ptr<engine::Material>& slot : renderer->materials) {
            if (!slot) continue;
            auto it = map->find(slot->name);
            // Only this renderer's pointer changes; the old material itself is untouched for
            // others that share it.
            if (it != map->end()) slot = it->second;
        }
}
