#pragma once
// Makes sure a CPI test kit runs: when none exists in any scene, instantiates the kit's template
// into the scene that lives for the whole run.
#include "engine/scene/Component.h"

namespace Orvell::HyperCasual {

struct ServiceContext;

class CpiTestKitLauncher : public engine::Behaviour {
    ENGINE_COMPONENT(CpiTestKitLauncher)
public:
    static constexpr const char* kTemplatePath = "Orvell/HyperCasual/Prefabs/CpiKit";
    // Scene kept across scene changes.
    static constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";

    void SetContext(const ServiceContext* context) { context_ = context; }
    void Start() override;

private:
    const ServiceContext* context_ = nullptr;
};

}  // namespace Orvell::HyperCasual
