// 2D passes after the 3D pass: screen passes draw in pixels with the origin at the lower left;
// passes bound to a camera draw into that camera's target texture.
#include <gtest/gtest.h>

#include "GlTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// A quad from (x0, y0) to (x1, y1) in pixels, in the vertex layout of the sprite shader.
std::shared_ptr<Mesh> PixelQuad(float x0, float y0, float x1, float y1, Color32 color) {
    auto m = std::make_shared<Mesh>("Quad2D");
    const Vector3 p[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
    const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const Color32 c[4] = {color, color, color, color};
    const int tris[6] = {0, 1, 2, 0, 2, 3};
    m->SetVertices(p);
    m->SetUVs(uv);
    m->SetColors(c);
    m->SetTriangles(tris);
    return m;
}

struct QuadPass final : OverlayPass {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material = std::make_shared<Material>("sprite");
    const Camera* camera = nullptr;
    int order = 0;
    int seenWidth = 0, seenHeight = 0;
    void DrawOverlay(OverlayContext& ctx) override {
        seenWidth = ctx.Width();
        seenHeight = ctx.Height();
        ctx.DrawMesh(*mesh, *material, Matrix4x4::Identity());
    }
    const Camera* OverlayCamera() const override { return camera; }
    int OverlayOrder() const override { return order; }
};

class OverlayTest : public test::GlTest {};

TEST_F(OverlayTest, ScreenPassDrawsInPixelsFromTheLowerLeftInOrder) {
    OpenGl(80, 60);
    SceneManager scenes;  // no camera at all: the overlay still draws over black
    QuadPass green, red;
    green.mesh = PixelQuad(0, 0, 10, 10, {0, 255, 0, 255});
    red.mesh = PixelQuad(5, 5, 15, 15, {255, 0, 0, 255});
    red.order = 1;  // after green, so it wins where they overlap
    renderer->AddOverlayPass(&red);
    renderer->AddOverlayPass(&green);
    renderer->Render(scenes);
    Image img = Frame();
    renderer->RemoveOverlayPass(&red);
    renderer->RemoveOverlayPass(&green);

    EXPECT_EQ(green.seenWidth, 80);
    EXPECT_EQ(green.seenHeight, 60);
    EXPECT_TRUE(test::Near(img.Pixel(2, 2), {0, 255, 0, 255}, 2));
    EXPECT_TRUE(test::Near(img.Pixel(7, 7), {255, 0, 0, 255}, 2));
    EXPECT_TRUE(test::Near(img.Pixel(2, 57), {0, 0, 0, 255}, 2)) << "the top left stays empty";
}

TEST_F(OverlayTest, CameraPassDrawsIntoTheCameraTargetTexture) {
    OpenGl(64, 64);
    SceneManager scenes;
    Scene* s = scenes.CreateScene("Canvas");
    auto* cam = s->CreateNode("CanvasCamera")->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 0, 1};
    cam->targetTexture = std::make_shared<RenderTexture>(32, 32, 0);
    QuadPass white;
    white.camera = cam;
    white.mesh = PixelQuad(0, 0, 16, 32, {255, 255, 255, 255});
    renderer->AddOverlayPass(&white);
    renderer->Render(scenes);
    renderer->RemoveOverlayPass(&white);
    EXPECT_EQ(white.seenWidth, 32);

    // Show the texture on the screen to read it back.
    renderer->Blit(cam->targetTexture.get(), nullptr);
    Image img = Frame();
    EXPECT_TRUE(test::Near(img.Pixel(10, 32), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(test::Near(img.Pixel(54, 32), {0, 0, 0, 255}, 2));
}

TEST_F(OverlayTest, SamplingARenderTextureNothingDrewYetKeepsThePassTarget) {
    OpenGl(64, 64);
    SceneManager scenes;
    Scene* s = scenes.CreateScene("Lazy");
    Node* camNode = s->CreateNode("Camera");
    camNode->SetPosition({0, 0, -4});
    auto* cam = camNode->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 1, 1};
    auto add = [&](Vector3 pos, std::shared_ptr<Material> m) {
        Node* n = s->CreateNode("Quad");
        n->SetPosition(pos);
        n->AddComponent<MeshFilter>()->mesh = SharedPrimitive(PrimitiveType::Quad);
        n->AddComponent<MeshRenderer>()->materials.push_back(std::move(m));
    };
    // The near quad samples a texture whose GL objects are made during the draw; the far one is
    // drawn after it and must still land in the camera's target.
    auto nearMat = std::make_shared<Material>("unlit");
    nearMat->SetMainTexture(std::make_shared<RenderTexture>(8, 8, 0));
    add({-0.6f, 0, 0}, nearMat);
    auto farMat = std::make_shared<Material>("unlit");
    farMat->SetColor({1, 0, 0, 1});
    add({0.6f, 0, 1}, farMat);
    renderer->Render(scenes);
    Vector3 far = cam->WorldToScreenPoint({0.6f, 0, 1});
    EXPECT_TRUE(
        test::Near(Frame().Pixel(static_cast<int>(far.x), static_cast<int>(far.y)), {255, 0, 0, 255}, 2));
}

}  // namespace
}  // namespace engine
