/*
 * Looks through the scenes for a kit when it starts and, finding none, loads the kit template,
 * copies it into the persistent scene and passes its context on. Needs the context set before
 * Start(), because the template is loaded through its resources.
 */
#include "kit/services/CpiTestKitLauncher.h"

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "kit/services/CpiTestKit.h"
#include "kit/services/ServiceContext.h"

namespace Orvell::HyperCasual {

namespace {

CpiTestKit* FindKit(const engine::SceneManager& manager) {
    for (size_t s = 0; s < manager.SceneCount(); ++s) {
        engine::Scene* scene = manager.GetScene(s);
        for (size_t r = 0; r < scene->RootCount(); ++r)
            if (auto* kit = scene->Root(r)->GetComponentInChildren<CpiTestKit>(true)) return kit;
    }
    return nullptr;
}

}  // namespace

void CpiTestKitLauncher::Start() {
    engine::Scene* scene = GetNode() ? GetNode()->GetScene() : nullptr;
    if (!scene) return;
    engine::SceneManager& manager = *scene->Manager();
    // An existing kit ends the work here, so launchers in several scenes still lead to one kit.
    if (FindKit(manager)) return;

    engine::Resources* resources = context_ ? context_->resources : nullptr;
    std::shared_ptr<engine::Template> kitTemplate =
        resources ? resources->Load<engine::Template>(kTemplatePath, engine::Resources::IfMissing::LogError)
                  : nullptr;
    if (!kitTemplate) {
        engine::Log::Error(std::string("CpiTestKitLauncher: no template ") + kTemplatePath);
        return;
    }
    engine::Scene* persistent = manager.FindScene(kPersistentSceneName);
    if (!persistent) persistent = manager.CreateScene(kPersistentSceneName);
    engine::Node* copy = kitTemplate->Instantiate(persistent);
    // The kit reads its save data once, when it first starts, so the context that holds the store
    // has to reach it before then.
    if (auto* kit = copy ? copy->GetComponentInChildren<CpiTestKit>(true) : nullptr)
        kit->SetContext(context_);
}

}  // namespace Orvell::HyperCasual
