#pragma once
// Draws a list of particles (centre, 8-bit colour, radius) as one dynamic mesh with one triangle per
// particle. All three vertices of a triangle carry the particle's centre in world space and a one-hot
// corner id; the particle shader spreads the corners into a camera-facing triangle. The node follows
// the camera, so bounds given in camera-local space always cover what the camera sees.
//
// Threads: UpdateVertices may run on a worker while the owner keeps every other call on the main
// thread and leaves the vertex array alone until the worker is done.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Color.h"
#include "engine/core/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"

namespace Orvell {

class TriangleParticleRenderer : public engine::Component {
    ENGINE_COMPONENT(TriangleParticleRenderer)

    // The vertex buffer format: 24 bytes, position (xyz centre, w radius), corner id, colour.
    struct Vertex {
        engine::Vector3 position;
        float radius = 0;
        uint8_t normalX = 0, normalY = 0, normalZ = 0, normalW = 0;
        uint8_t colorR = 0, colorG = 0, colorB = 0, colorA = 0;
    };

    // Scene settings.
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::MeshRenderer> renderer;
    engine::Ref<engine::MeshFilter> meshFilter;

    void Fields(engine::FieldVisitor& v) override;

    engine::Camera* Camera() const { return camera.Get(); }
    bool Visible() const;

    // Builds the mesh and the material copy and enables the renderer; nothing happens when the
    // list is empty. bounds are in the component's local space; overrideMaterial may be null.
    void ManualStart(std::span<const engine::Vector3> worldPositions, std::span<const engine::Color32> colors,
                     std::span<const float> radii, const engine::Bounds& bounds,
                     const std::shared_ptr<engine::Material>& overrideMaterial);
    void Show();
    void Hide();
    // Fills and uploads the vertices, then follows the camera (when visible and the list is not empty).
    void ManualUpdate(std::span<const engine::Vector3> worldPositions,
                      std::span<const engine::Color32> colors, std::span<const float> radii);
    // Uploads the vertex array as it stands, then follows the camera (when visible).
    void ManualUpdate();
    // Hands the vertex array to the mesh, of which the first uploadCount particles' vertices changed,
    // and draws the first drawCount of them, then follows the camera (when visible). The array then
    // holds what the mesh held, the upload before: FillRing's next call must hide what that showed.
    void ManualUpdate(size_t uploadCount, size_t drawCount);
    void SetBounds(const engine::Bounds& bounds);
    // The camera's view volume from its near plane to maxDepth, in camera-local coordinates.
    engine::Bounds CalcBounds(float maxDepth) const;
    // Writes centre, radius and colour into the three vertices of each particle; corner ids stay.
    void UpdateVertices(std::span<const engine::Vector3> worldPositions,
                        std::span<const engine::Color32> colors, std::span<const float> radii);
    // Packs `count` particles of a ring, from slot `first` on (wrapping), into the first particles'
    // vertices, and hides particles count..hideUntil-1 (radius 0 at hiddenPosition), which were drawn
    // before. Only those vertices are touched.
    void FillRing(std::span<const engine::Vector3> worldPositions, std::span<const engine::Color32> colors,
                  std::span<const float> radii, size_t first, size_t count, size_t hideUntil,
                  engine::Vector3 hiddenPosition);

    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mesh.value; }
    const std::shared_ptr<engine::Material>& GetMaterial() const { return material.value; }

protected:
    // The vertex and index arrays as last built (read them only while no worker fills them).
    std::span<const Vertex> VertexArray() const {
        return {reinterpret_cast<const Vertex*>(vertices->data()), vertices->size() / sizeof(Vertex)};
    }

private:
    void InitMesh(int n, const engine::Bounds& bounds);
    void UpdateMaterial();
    void ApplyToMesh();
    void UpdateTransform();

    engine::RuntimeOnly<std::shared_ptr<engine::Mesh>> mesh;
    std::span<Vertex> Vertices() {
        return {reinterpret_cast<Vertex*>(vertices->data()), vertices->size() / sizeof(Vertex)};
    }

    // The vertices in the mesh's own byte layout: the mesh and this array trade places at each
    // upload (ManualUpdate with counts), so nothing is copied.
    engine::RuntimeOnly<std::vector<uint8_t>> vertices;
    engine::RuntimeOnly<std::vector<uint16_t>> indices;
    engine::RuntimeOnly<std::shared_ptr<engine::Material>> material;
};

static_assert(sizeof(TriangleParticleRenderer::Vertex) == 24);

}  // namespace Orvell
