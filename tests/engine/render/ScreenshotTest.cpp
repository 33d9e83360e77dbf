// The headless picture test: a lit red box on a small ground plate under a directional light, seen
// from a camera; the PNG written by SaveScreenshot must show red at the centre, the sky in the
// corners and the box's shadow on the ground. Run across the quality settings that the adaptive
// resolution changes (cascades, MSAA, render scale), since each takes its own path.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>

#include "GlTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Scene.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

struct BoxScene {
    SceneManager manager;
    Camera* camera = nullptr;
    MeshRenderer* box = nullptr;

    BoxScene() {
        Scene* s = manager.CreateScene("Shot");
        Node* camNode = s->CreateNode("Camera");
        camNode->SetPositionAndRotation({0, 1.5f, -5}, Quaternion::Euler(10, 0, 0));
        camera = camNode->AddComponent<Camera>();
        camera->fieldOfView = 60;

        Node* lightNode = s->CreateNode("Sun");
        // From the upper right and a little behind the camera: the front face is lit and the
        // shadow falls to the left of the box, where the camera sees the ground.
        lightNode->SetRotation(Quaternion::LookRotation(Vector3(-0.7f, -0.6f, 0.35f)));
        auto* light = lightNode->AddComponent<Light>();
        light->intensity = 1;
        light->shadowStrength = 1;

        Node* ground = s->CreateNode("Ground");
        ground->SetLocalScale({0.3f, 1, 0.3f});  // 3 x 3: small enough that the corners see sky
        ground->AddComponent<MeshFilter>()->mesh = SharedPrimitive(PrimitiveType::Plane);
        auto* gr = ground->AddComponent<MeshRenderer>();
        gr->color = {0.8f, 0.8f, 0.8f, 1};

        Node* boxNode = s->CreateNode("Box");
        boxNode->SetPosition({0, 0.5f, 0});
        boxNode->AddComponent<MeshFilter>()->primitive = "Box";
        box = boxNode->AddComponent<MeshRenderer>();
        box->color = {1, 0, 0, 1};
        AwakeTree(*camNode);
        AwakeTree(*ground);
        AwakeTree(*boxNode);
    }
};

struct QualityCase {
    const char* name;
    int cascades;
    int msaa;
    float renderScale;
    bool gles = false;
};
inline void PrintTo(const QualityCase& c, std::ostream* os) {
    *os << c.name;
}

class ScreenshotTest : public test::GlTest, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(ScreenshotTest, RedBoxOnSkyWithShadow) {
    const QualityCase& q = GetParam();
    OpenGl(320, 240, BRAWNFIRE_CONTENT_DIR "/shaders", q.gles);
    if (display->IsGles() != q.gles) GTEST_SKIP() << "no OpenGL ES 3.0 context here";
    renderer->Quality().shadowCascades = q.cascades;
    renderer->Quality().antiAliasing = q.msaa;
    renderer->Quality().renderScale = q.renderScale;
    renderer->Quality().shadowDistance = 30;
    BoxScene scene;
    renderer->Render(scene.manager);

    TempDir temp("brawnfire-shot");
    const auto path = temp.Path() / (std::string(q.name) + ".png");
    ASSERT_TRUE(renderer->SaveScreenshot(path.string()));
    Image png;
    ASSERT_TRUE(LoadImageFile(path.string(), png));
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 240);

    Color32 centre = png.Pixel(160, 120);
    EXPECT_GT(centre.r, 170) << "centre should be the lit red box";
    EXPECT_LT(centre.g, 60);
    EXPECT_LT(centre.b, 60);

    const RenderSettings& env = renderer->DefaultEnvironment();
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 239}, {319, 239}}) {
        Ray ray = scene.camera->ScreenPointToRay({x + 0.5f, y + 0.5f, 0});
        Color32 expected = Color32::From(env.SkyColor(ray.direction));
        EXPECT_TRUE(test::Near(png.Pixel(x, y), expected, 6)) << "corner " << x << "," << y;
    }

    // Ground to the left of the box is in its shadow; the same spot mirrored to the right is lit.
    Vector3 inShadow = scene.camera->WorldToScreenPoint({-0.9f, 0, -0.2f});
    Vector3 inLight = scene.camera->WorldToScreenPoint({0.9f, 0, -0.2f});
    int shade = test::Luma(png.Pixel(static_cast<int>(inShadow.x), static_cast<int>(inShadow.y)));
    int lit = test::Luma(png.Pixel(static_cast<int>(inLight.x), static_cast<int>(inLight.y)));
    EXPECT_LT(shade * 10, lit * 7) << "shadow " << shade << " vs lit " << lit;
    EXPECT_GT(renderer->Stats().shadowMaps, 0);
    // Kept for a look when something is off.
    if (HasFailure()) temp.Keep();
}

INSTANTIATE_TEST_SUITE_P(
    Quality, ScreenshotTest,
    ::testing::Values(QualityCase{"plain", 1, 1, 1.0f}, QualityCase{"cascades2", 2, 1, 1.0f},
                      QualityCase{"cascades4", 4, 1, 1.0f}, QualityCase{"msaa4", 1, 4, 1.0f},
                      QualityCase{"half_scale", 2, 2, 0.5f}, QualityCase{"gles3", 2, 4, 1.0f, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ScreenshotTest, ShadowsOffLeavesTheGroundLit) {
    OpenGl(320, 240);
    BoxScene scene;
    renderer->Quality().shadowResolution = 0;
    renderer->Render(scene.manager);
    Image img = Frame();
    Vector3 a = scene.camera->WorldToScreenPoint({-0.9f, 0, -0.2f});
    Vector3 b = scene.camera->WorldToScreenPoint({0.9f, 0, -0.2f});
    int left = test::Luma(img.Pixel(static_cast<int>(a.x), static_cast<int>(a.y)));
    int right = test::Luma(img.Pixel(static_cast<int>(b.x), static_cast<int>(b.y)));
    EXPECT_NEAR(left, right, 8);
    EXPECT_EQ(renderer->Stats().shadowMaps, 0);
}

TEST_F(ScreenshotTest, ResolutionChangeTakesEffectOnTheNextFrame) {
    OpenGl(320, 240);
    BoxScene scene;
    renderer->Render(scene.manager);
    Screen::SetResolution(160, 120, true);
    renderer->Render(scene.manager);
    Image img = Frame();
    ASSERT_EQ(img.width, 160);
    ASSERT_EQ(img.height, 120);
    Color32 centre = img.Pixel(80, 60);
    EXPECT_GT(centre.r, 170);
    EXPECT_LT(centre.g, 60);
}

}  // namespace
}  // namespace engine
