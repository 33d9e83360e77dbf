/*
 * Finds what a node draws: the filter supplies a given or built-in mesh, the renderer a material
 * for each sub-mesh.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/Primitives.h"
#include "engine/scene/Node.h"

namespace engine {

void MeshFilter::Awake() {
    if (!mesh && !primitive.empty())
        if (auto type = PrimitiveFromName(primitive)) mesh = SharedPrimitive(*type);
}

Mesh* MeshFilter::GetMesh() {
    // Tries again here, so a primitive named after Awake still works; an unknown name leaves the
    // result null.
    if (!mesh && !primitive.empty()) Awake();
    return mesh.get();
}

void MeshRenderer::Awake() {
    RenderComponent::Awake();
    if (!materials.empty()) return;
    // Keep the slots: a slot whose asset failed draws with the error material.
    for (auto& a : materialAssets_) materials.push_back(a.Shared());
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (materials.empty())
        materials.push_back(std::move(m));
    else
        materials[0] = std::move(m);
}

MeshFilter* MeshRenderer::Filter() {
    MeshFilter* f = filter_.value.Get();
    // A filter awaiting destruction is dropped at once and looked up again.
    if (!f || f->DestroyRequested()) {
        f = GetComponent<MeshFilter>();
        filter_.value = f;
    }
    return f;
}

Material* MeshRenderer::MaterialFor(int subMesh) {
    if (materials.empty()) {
        // Made once, then recoloured on each call.
        if (!colorMaterial_.value) colorMaterial_.value = std::make_shared<Material>("lit", "Default");
        colorMaterial_.value->SetColor(color);
        return colorMaterial_.value.get();
    }
    // With 2 materials, sub-mesh 5 uses slot 1 and -1 uses slot 0.
    size_t i = subMesh < 0 ? 0 : static_cast<size_t>(subMesh);
    return materials[i < materials.size() ? i : materials.size() - 1].get();
}

}  // namespace engine
