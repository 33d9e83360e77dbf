// What several cameras do to one frame: depth decides who draws last, a disabled camera draws
// nothing, viewports split a shared texture (the wide-angle projector renders its two halves that
// way), and the lit material's emission and the environment's fog reach the pixels.
#include <gtest/gtest.h>

#include "GlTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

const Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

std::shared_ptr<Material> Unlit(Color c) {
    auto m = std::make_shared<Material>("unlit");
    m->SetColor(c);
    return m;
}

Node* AddQuad(Scene& s, Vector3 position, Vector3 scale, std::shared_ptr<Material> m, int layer = 0) {
    Node* n = s.CreateNode("Quad");
    n->SetPosition(position);
    n->SetLocalScale(scale);
    n->layer = layer;
    n->AddComponent<MeshFilter>()->mesh = SharedPrimitive(PrimitiveType::Quad);
    n->AddComponent<MeshRenderer>()->materials.push_back(std::move(m));
    return n;
}

Camera* AddCamera(Scene& s, const char* name) {
    Node* n = s.CreateNode(name);
    n->SetPosition({0, 0, -3});
    return n->AddComponent<Camera>();
}

class CameraDrawTest : public test::GlTest {};

TEST_F(CameraDrawTest, DepthOrdersCamerasAndADisabledOneDrawsNothing) {
    OpenGl(64, 64);
    SceneManager scenes;
    Scene* s = scenes.CreateScene("Cams");
    // The overlay camera comes first in the scene: only its depth can put it after the base camera.
    Camera* over = AddCamera(*s, "Over");
    over->depth = 1;
    over->clearFlags = CameraClearFlags::Depth;
    over->cullingMask = 1 << 3;
    Camera* base = AddCamera(*s, "Base");
    base->clearFlags = CameraClearFlags::SolidColor;
    base->backgroundColor = {0, 0, 1, 1};
    base->cullingMask = 1 << 0;
    AddQuad(*s, {-1, 0, 0}, {1.5f, 1, 1}, Unlit({0, 1, 0, 1}), 0);
    AddQuad(*s, {1, 0, 0}, {1.5f, 1, 1}, Unlit({1, 0, 0, 1}), 3);

    renderer->Render(scenes);
    Image img = Frame();
    EXPECT_EQ(renderer->Stats().cameras, 2);
    EXPECT_TRUE(test::Near(img.Pixel(13, 32), kGreen, 2)) << "base camera's layer";
    EXPECT_TRUE(test::Near(img.Pixel(50, 32), kRed, 2)) << "drawn after the base camera's clear";
    EXPECT_TRUE(test::Near(img.Pixel(32, 60), kBlue, 2));

    over->enabled = false;
    renderer->Render(scenes);
    img = Frame();
    EXPECT_EQ(renderer->Stats().cameras, 1);
    EXPECT_TRUE(test::Near(img.Pixel(50, 32), kBlue, 2)) << "the base camera does not see layer 3";

    over->enabled = true;
    over->depth = -1;  // now before the base camera, whose clear wipes it out
    renderer->Render(scenes);
    EXPECT_TRUE(test::Near(Frame().Pixel(50, 32), kBlue, 2));
}

TEST_F(CameraDrawTest, ViewportsSplitOneTargetTexture) {
    OpenGl(64, 64);
    SceneManager scenes;
    Scene* s = scenes.CreateScene("Halves");
    auto shared = std::make_shared<RenderTexture>(RenderTextureDescriptor{40, 80});
    Camera* lower = AddCamera(*s, "LowerHalf");
    lower->targetTexture = shared;
    lower->rect = {0, 0, 1, 0.5f};
    lower->clearFlags = CameraClearFlags::SolidColor;
    lower->backgroundColor = {0, 1, 0, 1};
    Camera* upper = AddCamera(*s, "UpperHalf");
    upper->targetTexture = shared;
    upper->rect = {0, 0.5f, 1, 0.5f};
    upper->clearFlags = CameraClearFlags::SolidColor;
    upper->backgroundColor = {1, 0, 0, 1};
    // Each sees the blue quad in the middle of its own half, squeezed into a 40 x 40 viewport.
    AddQuad(*s, {0, 0, 0}, {0.5f, 0.5f, 1}, Unlit({0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(upper->aspect(), 1.0f);

    renderer->Render(scenes);
    renderer->Blit(shared.get(), nullptr);  // shown on the screen to read it back
    Image img = Frame();
    EXPECT_TRUE(test::Near(img.Pixel(3, 3), kGreen, 2));
    EXPECT_TRUE(test::Near(img.Pixel(3, 29), kGreen, 2));
    EXPECT_TRUE(test::Near(img.Pixel(3, 35), kRed, 2)) << "the upper camera keeps to its half";
    EXPECT_TRUE(test::Near(img.Pixel(60, 60), kRed, 2));
    EXPECT_TRUE(test::Near(img.Pixel(32, 16), kBlue, 2)) << "centre of the lower half";
    EXPECT_TRUE(test::Near(img.Pixel(32, 48), kBlue, 2)) << "centre of the upper half";
}

TEST_F(CameraDrawTest, EmissionShowsWithoutLightAndFogCoversWhatIsFar) {
    OpenGl(64, 64);
    SceneManager scenes;
    Scene* s = scenes.CreateScene("Glow");
    Camera* cam = AddCamera(*s, "Camera");
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 0, 1};
    auto glow = std::make_shared<Material>("lit");
    glow->SetColor({0, 0, 0, 1});
    glow->SetColor("_EmissionColor", {0, 1, 0, 1});
    AddQuad(*s, {0, 0, 0}, {1, 1, 1}, glow);  // no light in the scene at all

    renderer->Render(scenes);
    EXPECT_TRUE(test::Near(Frame().Pixel(32, 32), kGreen, 3));

    auto* env = s->CreateNode("Environment")->AddComponent<RenderEnvironment>();
    env->settings.fog = true;
    env->settings.fogColor = {1, 1, 0, 1};
    env->settings.fogStartDistance = 1;
    env->settings.fogEndDistance = 2;  // the quad is 3 away: all fog
    renderer->Render(scenes);
    EXPECT_TRUE(test::Near(Frame().Pixel(32, 32), Color32(255, 255, 0, 255), 3));
    env->settings.fogStartDistance = 40;
    env->settings.fogEndDistance = 400;
    renderer->Render(scenes);
    EXPECT_TRUE(test::Near(Frame().Pixel(32, 32), kGreen, 3)) << "near things keep their colour";
}

}  // namespace
}  // namespace engine
