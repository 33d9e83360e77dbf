#pragma once
// MeshFilter holds the mesh of a node; MeshRenderer draws it with one material per sub-mesh
// (the last material also serves any further sub-meshes).
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderComponent.h"
#include "engine/scene/AssetRef.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {

class MeshFilter final : public Component {
    ENGINE_COMPONENT(MeshFilter)
public:
    std::shared_ptr<Mesh> mesh;
    // Template setting: a built-in mesh by name ("Box", "Sphere", "Capsule", "Cylinder", "Quad",
    // "Plane"), used when no mesh was given.
    std::string primitive;

    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "primitive", primitive);
    }
    void Awake() override;
    // The mesh, or the shared primitive named by `primitive`.
    Mesh* GetMesh();
};

class MeshRenderer final : public RenderComponent {
    ENGINE_COMPONENT(MeshRenderer)
public:
    MeshRenderer() : RenderComponent(RenderKind::MeshRenderer) {}
    std::vector<std::shared_ptr<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;
    // With no material given, the renderer draws with a "lit" material of this colour (read every
    // frame, so it can be changed at any time).
    Color color{1, 1, 1, 1};

    void Fields(FieldVisitor& v) override {
        Component::Fields(v);
        Visit(v, "materials", materialAssets_);
        Visit(v, "castShadows", castShadows);
        Visit(v, "receiveShadows", receiveShadows);
        Visit(v, "color", color);
    }
    // Takes the materials a template named ({"asset": "Materials/Red"}) when none were given in code.
    void Awake() override;
    Material* sharedMaterial() const { return materials.empty() ? nullptr : materials[0].get(); }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // Material drawing sub-mesh i.
    Material* MaterialFor(int subMesh);
    // The MeshFilter on this node, found once and again only after it went.
    MeshFilter* Filter();

private:
    std::vector<AssetRef<Material>> materialAssets_;
    RuntimeOnly<std::shared_ptr<Material>> colorMaterial_;
    RuntimeOnly<Ref<MeshFilter>> filter_;
};

}  // namespace engine
