#include "kit/rendering/TriangleParticleRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/scene/Node.h"

namespace Orvell {

namespace {
// Must match the memory layout of Vertex: the fourth float carries the radius, then come four
// normal and four color bytes, 24 bytes in all.
const engine::VertexAttributeDescriptor kLayout[] = {
    {engine::VertexAttribute::Position, engine::VertexAttributeFormat::Float32, 4},
    {engine::VertexAttribute::Normal, engine::VertexAttributeFormat::UNorm8, 4},
    {engine::VertexAttribute::Color, engine::VertexAttributeFormat::UNorm8, 4},
};
}  // namespace

void TriangleParticleRenderer::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "camera", camera);
    Visit(v, "renderer", renderer);
    Visit(v, "meshFilter", meshFilter);
}

bool TriangleParticleRenderer::Visible() const {
    engine::MeshRenderer* r = renderer.Get();
    return r && r->enabled;
}

void TriangleParticleRenderer::ManualStart(std::span<const engine::Vector3> worldPositions,
                                           std::span<const engine::Color32> colors,
                                           std::span<const float> radii, const engine::Bounds& bounds,
                                           const std::shared_ptr<engine::Material>& overrideMaterial) {
    if (worldPositions.empty()) return;
    InitMesh(static_cast<int>(worldPositions.size()), bounds);
    // Every vertex starts as the list stands, so partial uploads later leave nothing unset behind.
    UpdateVertices(worldPositions, colors, radii);
    ApplyToMesh();
    engine::MeshRenderer* r = renderer.Get();
    if (!r) return;
    std::shared_ptr<engine::Material> source = overrideMaterial;
    if (!source && !r->materials.empty()) source = r->materials[0];
    if (source && material.value != source) {
        material.value = std::make_shared<engine::Material>(*source);
        material.value->name = source->name + "_copied";
        r->SetSharedMaterial(material.value);
    }
    r->enabled = true;
}

void TriangleParticleRenderer::Show() {
    engine::MeshRenderer* r = renderer.Get();
    if (r && !r->enabled) r->enabled = true;
}

void TriangleParticleRenderer::Hide() {
    engine::MeshRenderer* r = renderer.Get();
    if (r && r->enabled) r->enabled = false;
}

void TriangleParticleRenderer::ManualUpdate(std::span<const engine::Vector3> worldPositions,
                                            std::span<const engine::Color32> colors,
                                            std::span<const float> radii) {
    if (!Visible() || worldPositions.empty()) return;
    UpdateMaterial();
    UpdateVertices(worldPositions, colors, radii);
    ApplyToMesh();
    UpdateTransform();
}

// Uploads the vertices as they stand, while scale factor and node still follow the camera.
void TriangleParticleRenderer::ManualUpdate() {
    if (!Visible()) return;
    UpdateMaterial();
    ApplyToMesh();
    UpdateTransform();
}

void TriangleParticleRenderer::ManualUpdate(size_t uploadCount, size_t drawCount) {
    if (!Visible()) return;
    UpdateMaterial();
    if (mesh.value) {
        const size_t n = Vertices().size() / 3;
        uploadCount = std::min(uploadCount, n);
        drawCount = std::min(drawCount, n);
        mesh.value->SwapVertexData(vertices.value, 3 * uploadCount * sizeof(Vertex));
        mesh.value->SetSubMesh(0, {0, static_cast<int>(3 * drawCount), engine::MeshTopology::Triangles});
    }
    UpdateTransform();
}

void TriangleParticleRenderer::SetBounds(const engine::Bounds& bounds) {
    if (mesh.value) mesh.value->SetBounds(bounds);
}

// A box around the view volume in camera space, as wide as its far end. A 90 degree view with
// aspect 1.5, near 1 and maxDepth 11 has center z 6 and size (33, 22, 10).
engine::Bounds TriangleParticleRenderer::CalcBounds(float maxDepth) const {
    const engine::Camera* cam = camera.Get();
    if (!cam) return {};
    const float t = std::tan(cam->fieldOfView * engine::Mathf::PI / 180.0f * 0.5f);
    const float aspect = cam->aspect();
    const float nearClip = cam->nearClipPlane;
    return {{0, 0, (nearClip + maxDepth) * 0.5f},
            {2 * t * maxDepth * aspect, 2 * t * maxDepth, maxDepth - nearClip}};
}

void TriangleParticleRenderer::UpdateVertices(std::span<const engine::Vector3> worldPositions,
                                              std::span<const engine::Color32> colors,
                                              std::span<const float> radii) {
    std::span<Vertex> vs = Vertices();
    // Never past the shortest list: a mismatch draws fewer particles, never out of range.
    size_t n = std::min({worldPositions.size(), colors.size(), radii.size(), vs.size() / 3});
    for (size_t i = 0; i < n; ++i) {
        const engine::Color32 c = colors[i];
        for (size_t k = 3 * i; k < 3 * i + 3; ++k) {
            Vertex& v = vs[k];
            v.position = worldPositions[i];
            v.radius = radii[i];
            v.colorR = c.r;
            v.colorG = c.g;
            v.colorB = c.b;
            v.colorA = c.a;
        }
    }
}

void TriangleParticleRenderer::FillRing(std::span<const engine::Vector3> worldPositions,
                                        std::span<const engine::Color32> colors, std::span<const float> radii,
                                        size_t first, size_t count, size_t hideUntil,
                                        engine::Vector3 hiddenPosition) {
    std::span<Vertex> vs = Vertices();
    const size_t ring = std::min({worldPositions.size(), colors.size(), radii.size(), vs.size() / 3});
    if (ring == 0) return;
    count = std::min(count, ring);
    hideUntil = std::min(hideUntil, ring);
    size_t slot = first % ring;
    for (size_t i = 0; i < count; ++i) {
        const engine::Color32 c = colors[slot];
        const engine::Vector3 p = worldPositions[slot];
        const float r = radii[slot];
        for (size_t k = 3 * i; k < 3 * i + 3; ++k) {
            Vertex& v = vs[k];
            v.position = p;
            v.radius = r;
            v.colorR = c.r;
            v.colorG = c.g;
            v.colorB = c.b;
            v.colorA = c.a;
        }
        if (++slot == ring) slot = 0;
    }
    for (size_t k = 3 * count; k < 3 * hideUntil; ++k) {
        vs[k].position = hiddenPosition;
        vs[k].radius = 0;
    }
}

void TriangleParticleRenderer::InitMesh(int n, const engine::Bounds& bounds) {
    bool created = false;
    if (!mesh.value) {
        mesh.value = std::make_shared<engine::Mesh>(TypeName());
        mesh.value->MarkDynamic();
        if (engine::MeshFilter* mf = meshFilter.Get()) mf->mesh = mesh.value;
        mesh.value->SetBounds(bounds);
        created = true;
    }
    const size_t count = static_cast<size_t>(3 * n);
    if (vertices->size() != count * sizeof(Vertex)) {
        vertices.value.assign(count * sizeof(Vertex), 0);
        created = true;
    }
    if (indices->size() != count) {
        indices.value.assign(count, 0);
        created = true;
    }
    if (!created) return;
    mesh.value->SetVertexBufferParams(3 * n, std::span<const engine::VertexAttributeDescriptor>(kLayout));
    mesh.value->SetIndexBufferParams(3 * n, engine::IndexFormat::UInt16);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) indices.value[3 * i + k] = static_cast<uint16_t>(3 * i + k);
        std::span<Vertex> vs = Vertices();
        vs[3 * i].normalX = 255;
        vs[3 * i + 1].normalY = 255;
        vs[3 * i + 2].normalZ = 255;
    }
    mesh.value->SetIndexBufferData(std::span<const uint16_t>(indices.value));
    mesh.value->SetSubMeshCount(1);
    mesh.value->SetSubMesh(0, {0, 3 * n, engine::MeshTopology::Triangles});
}

void TriangleParticleRenderer::UpdateMaterial() {
    const engine::Camera* cam = camera.Get();
    if (!material.value || !cam) return;
    const float h = static_cast<float>(cam->TargetHeight());
    // Pixels per world unit at depth 1: height 1080 and a 90 degree view give 540, so a radius of
    // 0.5 at depth 10 spans 27 pixels.
    material.value->SetFloat("_ScaleFactor",
                             h * 0.5f / std::tan(cam->fieldOfView * engine::Mathf::PI / 180.0f * 0.5f));
}

void TriangleParticleRenderer::ApplyToMesh() {
    if (!mesh.value || vertices->empty()) return;
    // The engine's vertex upload neither validates indices nor recomputes bounds.
    mesh.value->SetVertexBufferData(VertexArray());
}

// Bounds from CalcBounds are relative to the camera; moving the node onto it keeps them in view,
// so the mesh isn't culled.
void TriangleParticleRenderer::UpdateTransform() {
    const engine::Camera* cam = camera.Get();
    if (!cam) return;
    const engine::Node& camNode = cam->node();
    node().SetPositionAndRotation(camNode.Position(), camNode.Rotation());
    node().SetLocalScale(camNode.LocalScale());
}

}  // namespace Orvell
