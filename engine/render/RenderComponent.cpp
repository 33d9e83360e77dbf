/*
 * Keeps a component listed in the RenderSystem of the scene its node is in, with system_
 * remembering which list to leave.
 */
#include "engine/render/RenderComponent.h"

#include "engine/render/RenderSystem.h"
#include "engine/scene/Node.h"

namespace engine {

bool RenderComponent::IsDrawn() const {
    const Node* n = GetNode();
    return enabled && !DestroyRequested() && n && n->ActiveInHierarchy() && !n->DestroyRequested();
}

void RenderComponent::OnSceneChanged(Scene*) {
    Leave();
    Join();
}

void RenderComponent::Join() {
    Scene* scene = GetNode() ? GetNode()->GetScene() : nullptr;
    if (!scene) return;
    system_.value = &RenderSystem::Of(*scene);
    system_.value->Add(*this);
}

void RenderComponent::Leave() {
    // OnDestroy and the destructor both come here; the null set below makes the second call
    // harmless.
    if (!system_.value) return;
    system_.value->Remove(*this);
    system_.value = nullptr;
}

}  // namespace engine
