#pragma once
// A lighting variant loaded next to the game scene. No variants ship yet: loading one reports
// none, and the game plays with each level's own materials.
#include <memory>
#include <string>

#include "engine/loop/Routine.h"
#include "engine/scene/Component.h"

class LightingScene : public engine::Component {
    ENGINE_COMPONENT(LightingScene)

    struct LoadResult {
        LightingScene* value = nullptr;
    };

    // Finishes with result.value none when the variant does not exist.
    static engine::Routine CoLoad(std::string name, std::shared_ptr<LoadResult> result);
    void ReplaceMaterials(engine::Node& /*root*/) {}
};
