#include "game/effects/LightingScene.h"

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

void LightingScene::ManualStart(engine::Resources& resources, std::string variantFolder) {
    state_.resources = &resources;
    state_.folder = std::move(variantFolder);
    resources.SetOverlay<engine::Material>(state_.folder);
}

std::shared_ptr<engine::Material> LightingScene::FindMaterial(std::string_view name) const {
    if (!state_.resources || state_.folder.empty() || name.empty()) return nullptr;
    return state_.resources->Load<engine::Material>(state_.folder + "/" + std::string(name));
}
