// Meshes with an explicit vertex layout updated every frame: the particle layout of one triangle
// per particle (float32x4 centre + radius, unorm8x4 corner id, unorm8x4 colour) and a custom float
// attribute. Updates of the same size must reuse the GL buffers and still reach the screen.
#include <gtest/gtest.h>

#include <cstring>

#include "GlTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// Builds meshes from raw vertex structs, renders them and reads pixels back to see that the
// declared layout reached the shader. Stage owns the scene and keeps plain pointers to its camera,
// filter and renderer, which are good only while it lives. ParticleMesh fixes layout and indices
// once, Place fills the vertices of one particle, and SetVertexBufferData then hands them to the
// mesh before a render. The custom attribute test repeats that upload each frame and compares the
// counters in GpuMesh, while the last test checks offsets without GL.
struct Stage {
    SceneManager manager;
    Camera* camera = nullptr;
    MeshFilter* filter = nullptr;
    MeshRenderer* renderer = nullptr;
    explicit Stage(bool ortho) {
        Scene* s = manager.CreateScene("Mesh");
        Node* cam = s->CreateNode("Camera");
        cam->SetPosition({0, 0, -3});
        camera = cam->AddComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = {0, 0, 0, 1};
        camera->orthographic = ortho;
        camera->orthographicSize = 1;
        Node* n = s->CreateNode("Dynamic");
        filter = n->AddComponent<MeshFilter>();
        renderer = n->AddComponent<MeshRenderer>();
    }
};

// Particle vertex exactly as the particle system lays it out: 24 bytes.
struct ParticleVertex {
    float position[3];
    // Directly after position, so that the two are read together as the four floats of the
    // Position attribute.
    float radius;
    // Declared to the mesh as the Normal attribute, although it holds a corner marker and not a
    // direction.
    uint8_t corner[4];
    uint8_t color[4];
};
// 12 + 4 + 4 + 4 bytes with no padding. It has to equal the stride of the layout in ParticleMesh,
// since vertices of another size are refused.
static_assert(sizeof(ParticleVertex) == 24);

// No vertex is shared between particles, so the indices just count up from 0. They are 16 bits
// wide, which allows at most 21845 particles (65535 vertices); beyond that the cast would wrap and
// point back at the first particles.
std::shared_ptr<Mesh> ParticleMesh(int particles) {
    auto mesh = std::make_shared<Mesh>("Particles");
    mesh->MarkDynamic();
    mesh->SetVertexBufferParams(3 * particles,
                                {{VertexAttribute::Position, VertexAttributeFormat::Float32, 4},
                                 {VertexAttribute::Normal, VertexAttributeFormat::UNorm8, 4},
                                 {VertexAttribute::Color, VertexAttributeFormat::UNorm8, 4}});
    std::vector<uint16_t> idx(3 * particles);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint16_t>(i);
    mesh->SetIndexBufferParams(3 * particles, IndexFormat::UInt16);
    mesh->SetIndexBufferData(std::span<const uint16_t>(idx));
    mesh->SetSubMesh(0, {0, 3 * particles, MeshTopology::Triangles});
    // Set by hand, because the three vertices of a particle have the same position and so say
    // nothing about the size it is drawn at.
    mesh->SetBounds(Bounds({0, 0, 0}, {100, 100, 100}));
    return mesh;
}

// Writes vertices 3 * i to 3 * i + 2, so particle 1 takes 3, 4 and 5; the vector must already be
// that long. All three get the same centre, radius and colour.
void Place(std::vector<ParticleVertex>& v, int i, Vector3 c, float r, Color32 col) {
    for (int k = 0; k < 3; ++k) {
        auto& x = v[3 * i + k];
        x = {{c.x, c.y, c.z}, r, {0, 0, 0, 0}, {col.r, col.g, col.b, col.a}};
        // The only difference between the three vertices: one byte is 255, which the shader reads
        // as 1.0, and the others stay 0.
        x.corner[k] = 255;
    }
}

class DynamicMeshTest : public test::GlTest {};

TEST_F(DynamicMeshTest, ParticleShaderDrawsCameraFacingTrianglesFromTheVertexLayout) {
    OpenGl(96, 96);
    Stage stage(false);
    auto mesh = ParticleMesh(2);
    std::vector<ParticleVertex> verts(6);
    Place(verts, 0, {0, 0, 0}, 0.3f, {255, 255, 0, 255});
    Place(verts, 1, {0.8f, 0.8f, 0}, 0.0f, {255, 255, 0, 255});  // radius 0: not drawn
    mesh->SetVertexBufferData(std::span<const ParticleVertex>(verts));
    stage.filter->mesh = mesh;
    auto mat = std::make_shared<Material>("particle");
    // Half the image height over tan 30 degrees, about 83. With a 60 degree vertical field of view
    // that is how many pixels one unit covers at distance 1, so radius 0.3 at distance 3 comes to
    // about 8 pixels.
    mat->SetFloat("_ScaleFactor", 96 * 0.5f / std::tan(30 * 3.14159265f / 180));
    stage.renderer->materials.push_back(mat);
    stage.renderer->castShadows = false;

    renderer->Render(stage.manager);
    Image img = Frame();
    EXPECT_TRUE(test::Near(img.Pixel(48, 48), {255, 255, 0, 255}, 4));
    // The centre is projected to find the pixel where the second particle would show if its radius
    // were not 0.
    Vector3 second = stage.camera->WorldToScreenPoint({0.8f, 0.8f, 0});
    EXPECT_TRUE(
        test::Near(img.Pixel(static_cast<int>(second.x), static_cast<int>(second.y)), {0, 0, 0, 255}, 2));
}

TEST_F(DynamicMeshTest, CustomAttributeUpdatesEveryFrameWithoutReallocating) {
    OpenGl(64, 64);
    // A custom float per vertex shifts the triangle along x.
    renderer->Shaders().Add(Shader::FromSource("test/shifted", R"(
layout(location = 0) in vec4 a_Position;
layout(location = 2) in vec4 a_Color;
layout(location = 6) in float a_Custom0;
uniform mat4 u_ViewProjection;
out vec4 v_Color;
void main() {
    v_Color = a_Color;
    gl_Position = u_ViewProjection * vec4(a_Position.xyz + vec3(a_Custom0, 0.0, 0.0), 1.0);
}
)",
                                               R"(
//! cull Off
in vec4 v_Color;
out vec4 o_Color;
void main() { o_Color = v_Color; }
)"));
    Stage stage(true);
    struct V {
        float pos[3];
        uint8_t color[4];
        float shift;
    };
    auto mesh = std::make_shared<Mesh>("Shifted");
    mesh->MarkDynamic();
    mesh->SetVertexBufferParams(3, {{VertexAttribute::Position, VertexAttributeFormat::Float32, 3},
                                    {VertexAttribute::Color, VertexAttributeFormat::UNorm8, 4},
                                    {VertexAttribute::Custom0, VertexAttributeFormat::Float32, 1}});
    // 12 + 4 + 4 = 20 bytes on both sides. If they differed, the uploads in frame() would be
    // refused.
    ASSERT_EQ(mesh->Stride(), static_cast<int>(sizeof(V)));
    const std::vector<uint16_t> idx{0, 1, 2};
    mesh->SetIndexBufferParams(3, IndexFormat::UInt16);
    mesh->SetIndexBufferData(std::span<const uint16_t>(idx));
    mesh->SetSubMesh(0, {0, 3, MeshTopology::Triangles});
    stage.filter->mesh = mesh;
    stage.renderer->materials.push_back(std::make_shared<Material>("test/shifted"));

    // The positions stay the same in each call; only the custom attribute moves the triangle, so a
    // pixel in the right place proves that it arrived.
    auto frame = [&](float shift) {
        V v[3] = {{{-0.15f, -0.15f, 0}, {0, 255, 0, 255}, shift},
                  {{0, 0.2f, 0}, {0, 255, 0, 255}, shift},
                  {{0.15f, -0.15f, 0}, {0, 255, 0, 255}, shift}};
        mesh->SetVertexBufferData(std::span<const V>(v));
        renderer->Render(stage.manager);
        return Frame();
    };
    // Ortho size 1 on 64 pixels: x = -0.5 is column 16, x = +0.5 column 48.
    Image first = frame(-0.5f);
    // Row 31 lies just below the middle, within the triangle's height of -0.15 to 0.2.
    EXPECT_TRUE(test::Near(first.Pixel(16, 31), {0, 255, 0, 255}, 2));
    EXPECT_TRUE(test::Near(first.Pixel(48, 31), {0, 0, 0, 255}, 2));
    // Taken after the first frame, once the mesh has been drawn. It is a reference, so the checks
    // at the end see the current counters, while the three values below are copies from before the
    // loop.
    const GpuMesh& gpu = mesh->Gpu();
    const auto buffer = gpu.vertexBuffer;
    const auto allocations = gpu.allocations;
    const auto updates = gpu.updates;

    // Starts on the right because the first frame was on the left. Each pass therefore changes
    // sides, and stale vertex data would light the wrong column.
    for (int i = 0; i < 5; ++i) {
        Image img = frame(i % 2 == 0 ? 0.5f : -0.5f);
        const bool right = i % 2 == 0;
        EXPECT_TRUE(test::Near(img.Pixel(right ? 48 : 16, 31), {0, 255, 0, 255}, 2)) << "frame " << i;
        EXPECT_TRUE(test::Near(img.Pixel(right ? 16 : 48, 31), {0, 0, 0, 255}, 2)) << "frame " << i;
    }
    EXPECT_EQ(gpu.vertexBuffer, buffer);
    EXPECT_EQ(gpu.allocations, allocations);
    // One update for each of the five uploads, with the same buffer and no further allocation.
    EXPECT_EQ(gpu.updates, updates + 5);
}

TEST(MeshLayout, OffsetsAndStrideFollowTheDeclaredOrder) {
    Mesh m;
    m.SetVertexBufferParams(4, {{VertexAttribute::Position, VertexAttributeFormat::Float32, 4},
                                {VertexAttribute::Normal, VertexAttributeFormat::UNorm8, 4},
                                {VertexAttribute::Color, VertexAttributeFormat::UNorm8, 4}});
    EXPECT_EQ(m.Stride(), 24);
    EXPECT_EQ(m.AttributeOffset(VertexAttribute::Position), 0);
    EXPECT_EQ(m.AttributeOffset(VertexAttribute::Normal), 16);
    EXPECT_EQ(m.AttributeOffset(VertexAttribute::Color), 20);
    // An attribute that was not declared gives -1, as 0 is a real offset.
    EXPECT_EQ(m.AttributeOffset(VertexAttribute::TexCoord0), -1);
    // 4 vertices of 24 bytes: the storage has its full size before any vertex data is set.
    EXPECT_EQ(m.VertexData().size(), 96u);
    // A vertex of the wrong size is refused rather than written past the buffer.
    struct Wrong {
        float f[5];
    } w[4]{};
    // The version stands in for the content: a 20 byte vertex does not fit the 24 byte stride, so
    // the call must leave it as it was.
    const auto version = m.VertexVersion();
    m.SetVertexBufferData(std::span<const Wrong>(w));
    EXPECT_EQ(m.VertexVersion(), version);
}

}  // namespace
}  // namespace engine
