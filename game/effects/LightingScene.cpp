#include "game/effects/LightingScene.h"

#include "engine/core/Log.h"

engine::Routine LightingScene::CoLoad(std::string name, std::shared_ptr<LoadResult> result) {
    engine::Log::Warning("Lighting" + name + " not found");
    result->value = nullptr;
    co_return;
}
