// ParticleEffect bursts: each spark flies out from the effect's position along a direction fixed by
// the burst's seed, slows down, shrinks a little and fades from the start to the end colour. All
// sparks a camera sees are one triangle-per-spark mesh drawn with the particle shader.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

struct SparkVertex {
    float position[3];
    float radius;
    uint8_t corner[4];
    uint8_t color[4];
};
static_assert(sizeof(SparkVertex) == 24);

// 16-bit indices address at most this many triangles' worth of vertices.
constexpr int kMaxSparks = 21845;

uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float Unit(uint32_t h) {
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// A direction spread over the sphere, the same for the same seed and spark.
Vector3 SparkDirection(uint32_t seed, int i) {
    uint32_t h = Hash(seed * 2654435761u + static_cast<uint32_t>(i) * 40503u + 1u);
    float z = Unit(h) * 2 - 1;
    float a = Unit(Hash(h)) * 2 * Mathf::PI;
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255));
}

}  // namespace

void GlRenderer::DrawSparks(const View& v, const Camera& cam) {
    int total = 0;
    for (ParticleEffect* fx : effects_)
        if (cam.IsVisible(fx->node().layer)) total += std::max(fx->count, 0);
    total = std::min(total, kMaxSparks);
    if (total == 0) return;

    if (!sparkMesh_ || total > sparkCapacity_) {
        // Grow by doubling so that busy frames settle on one size and stop reallocating.
        int cap = std::min(std::max(total, sparkCapacity_ * 2), kMaxSparks);
        cap = std::max(cap, 64);
        if (!sparkMesh_) {
            sparkMesh_ = std::make_shared<Mesh>("ParticleEffects");
            sparkMesh_->MarkDynamic();
            sparkMaterial_ = std::make_shared<Material>("particle", "ParticleEffects");
        }
        sparkMesh_->SetVertexBufferParams(3 * cap,
                                          {{VertexAttribute::Position, VertexAttributeFormat::Float32, 4},
                                           {VertexAttribute::Normal, VertexAttributeFormat::UNorm8, 4},
                                           {VertexAttribute::Color, VertexAttributeFormat::UNorm8, 4}});
        std::vector<uint16_t> idx(static_cast<size_t>(3 * cap));
        for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint16_t>(i);
        sparkMesh_->SetIndexBufferParams(3 * cap, IndexFormat::UInt16);
        sparkMesh_->SetIndexBufferData(std::span<const uint16_t>(idx));
        sparkCapacity_ = cap;
    }

    auto* out = reinterpret_cast<SparkVertex*>(sparkMesh_->MutableVertexData());
    int n = 0;
    for (ParticleEffect* fx : effects_) {
        if (!cam.IsVisible(fx->node().layer)) continue;
        const float p = fx->Progress();
        const float t = p * fx->duration;
        // Travel with a speed that falls off linearly to half by the end.
        const float travel = fx->speed * t * (1 - 0.25f * p);
        const float radius = fx->size * (1 - 0.5f * p);
        const Color c = Color::Lerp(fx->startColor, fx->endColor, p);
        const uint8_t col[4] = {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
        const Vector3 origin = fx->node().Position();
        for (int i = 0; i < fx->count && n < total; ++i, ++n) {
            Vector3 pos = origin + SparkDirection(fx->Seed(), i) * travel;
            for (int k = 0; k < 3; ++k) {
                SparkVertex& sv = out[3 * n + k];
                sv = {{pos.x, pos.y, pos.z}, radius, {0, 0, 0, 0}, {col[0], col[1], col[2], col[3]}};
                sv.corner[k] = 255;
            }
        }
    }
    // Spare room of the buffer draws nothing.
    std::memset(static_cast<void*>(out + 3 * n), 0,
                sizeof(SparkVertex) * 3 * static_cast<size_t>(sparkCapacity_ - n));
    sparkMesh_->SetSubMesh(0, {0, 3 * n, MeshTopology::Triangles});
    const float scale = v.height * 0.5f / std::tan(cam.fieldOfView * Mathf::Deg2Rad * 0.5f);
    sparkMaterial_->SetFloat("_ScaleFactor", scale);
    DrawMesh(v, *sparkMesh_, 0, *sparkMaterial_, Matrix4x4::Identity(), nullptr, false);
}

}  // namespace engine
