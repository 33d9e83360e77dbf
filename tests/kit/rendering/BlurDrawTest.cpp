// The blurred still as the GPU draws it: the grab pass renders the main camera's picture, the blur
// pass draws it through the blur material into the quarter-size result, and the result is the
// source at a fifth of its brightness with its edges smeared over the blur radius.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/RoutineRunner.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRenderer.h"
#include "kit/rendering/BluredScreenRenderer.h"
#include "tests/engine/render/GlTestSupport.h"

namespace {

constexpr int kW = 64, kH = 128;
constexpr int kWorldLayer = 3;

class BlurDrawTest : public engine::test::GlTest {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEcho(false);
        engine::Time::Reset();
        OpenGl(kW, kH);
    }
    void TearDown() override {
        if (renderer && pass) renderer->RemoveOverlayPass(pass.get());
        engine::Time::Reset();
        engine::Log::SetConsoleEcho(true);
        GlTest::TearDown();
    }
    engine::Camera* AddCamera(engine::Node* node, float depth, int32_t mask) {
        auto* cam = node->AddComponent<engine::Camera>();
        cam->depth = depth;
        cam->cullingMask = mask;
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = {0, 0, 0, 1};
        return cam;
    }

    engine::SceneManager scenes;
    engine::Scene* scene = scenes.CreateScene("Main");
    std::unique_ptr<engine::CanvasCameraPass> pass;
};

TEST_F(BlurDrawTest, TheStillIsTheBlurredPictureAtAFifthOfItsBrightness) {
    // The main camera: orthographic, 1 x 2 units of view; white fills its left half.
    engine::Node* mainNode = scene->CreateNode("Main");
    mainNode->SetPosition({0, 0, -5});
    engine::Camera* main = AddCamera(mainNode, 0, 1 << kWorldLayer);
    main->orthographic = true;
    main->orthographicSize = 1;
    engine::Node* white = scene->CreateNode("White");
    white->layer = kWorldLayer;
    white->SetPosition({-0.5f, 0, 0});
    white->SetLocalScale({1, 4, 0.1f});
    white->AddComponent<engine::MeshFilter>()->mesh = engine::SharedPrimitive(engine::PrimitiveType::Box);
    auto unlit = std::make_shared<engine::Material>("unlit");
    unlit->SetColor(engine::Color::White());
    white->AddComponent<engine::MeshRenderer>()->materials.push_back(unlit);

    engine::Node* root = scene->CreateNode("Blur");
    auto* blur = root->AddComponent<Orvell::BluredScreenRenderer>();
    blur->grabPassCamera = AddCamera(root->AddChild("Grab"), 10, 0);
    blur->blurPassCamera = AddCamera(root->AddChild("BlurPass"), 11, 0);
    engine::Node* canvasNode = root->AddChild("Canvas");
    canvasNode->AddComponent<engine::RectTransform>();
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::Canvas::RenderMode::ScreenSpaceCamera;
    canvas->scaleMode = engine::Canvas::ScaleMode::ConstantPixelSize;
    canvas->worldCamera = blur->blurPassCamera.Get();
    blur->blurPassCanvas = canvas;
    engine::Node* imageNode = canvasNode->AddChild("Image");
    auto* rect = imageNode->AddComponent<engine::RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    auto* image = imageNode->AddComponent<engine::RawImage>();
    image->material.Set(std::make_shared<engine::Material>("blur", "Blur"));
    blur->blurPassImage = image;
    // A wide blur (an eighth of the shorter side, 4 px of the 32 px wide still) so that the edge shows.
    blur->blurWidthNormalizedVmin = 0.125f;
    pass = std::make_unique<engine::CanvasCameraPass>(*canvas, nullptr);
    renderer->AddOverlayPass(pass.get());

    blur->ManualStart(main);
    ASSERT_EQ(blur->Result()->width(), kW / 4);
    engine::RoutineRunner runner;
    runner.StartRoutine(blur->CoRender());
    engine::LogCapture log;
    renderer->Render(scenes);
    for (const auto& e : log.Entries())
        if (e.type != engine::LogType::Log) ADD_FAILURE() << e.message;
    engine::Time::State().frameCount += 1;
    runner.Step();
    EXPECT_FALSE(blur->grabPassCamera->enabled);

    // The still, stretched over the screen: 4 screen pixels per still pixel.
    renderer->Blit(blur->Result().get(), nullptr);
    const engine::Image img = Frame();
    const int y = kH / 2;
    const int inside = engine::test::Luma(img.Pixel(6, y));
    const int outside = engine::test::Luma(img.Pixel(kW - 6, y));
    const int edge = engine::test::Luma(img.Pixel(kW / 2, y));
    EXPECT_NEAR(inside, 51, 4);  // 0.2 x 255
    EXPECT_NEAR(outside, 0, 4);
    EXPECT_GT(edge, 12) << "the edge is not smeared";
    EXPECT_LT(edge, 40) << "the edge is not smeared";
    // Along the edge's length the still is even.
    EXPECT_NEAR(engine::test::Luma(img.Pixel(6, kH / 4)), inside, 3);

    // Nothing drawn while idle: the next frame leaves the still as it was.
    const int before = edge;
    renderer->Render(scenes);
    renderer->Blit(blur->Result().get(), nullptr);
    EXPECT_EQ(engine::test::Luma(Frame().Pixel(kW / 2, y)), before);
}

}  // namespace
