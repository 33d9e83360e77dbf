// The blurred still's set-up: texture sizes from the screen, offset scales that make the blur round
// in pixels on portrait and landscape screens, 64 taps inside the radius weighing brightness / 64,
// the grab pass aimed like the main camera, and the passes switched on for exactly one frame.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/RoutineRunner.h"
#include "engine/platform/Screen.h"
#include "engine/render/Material.h"
#include "engine/scene/Scene.h"
#include "kit/rendering/BluredScreenRenderer.h"

namespace {

using Orvell::BluredScreenRenderer;

// One screen size and the results expected from it: the grab texture at half size, the still at a
// quarter, and the offset scales as shares of the grab texture's width and height. For an odd 1001
// both divisions round up: 501, then 251.
struct Screen {
    int width, height;
    int grabbedW, grabbedH, blurredW, blurredH;
    float sx, sy;
};

// 1080 x 2340: a = 0.461538; the radius is 4.21875 grabbed pixels both ways (1/128 of 540).
const Screen kScreens[] = {
    {1080, 2340, 540, 1170, 270, 585, 0.0078125f, 0.0036058f},
    {2340, 1080, 1170, 540, 585, 270, 0.0036058f, 0.0078125f},
    {1001, 1001, 501, 501, 251, 251, 0.0078125f,
     0.0078125f},  // odd sizes round up; square is landscape's rule
};

// No GL context is opened here, so nothing is drawn. The tests read back the settings that
// ManualStart and CoRender leave on the cameras, the canvas, the image and its material.
class BluredScreenRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEcho(false);
        // Screen and Time are global state which the tests change. They are reset before and after
        // each test, so that no size or frame count leaks into the next one.
        engine::Screen::Reset();
        engine::Time::Reset();
        engine::Node* root = scene->CreateNode("Blur");
        blur = root->AddComponent<BluredScreenRenderer>();
        blur->grabPassCamera = root->AddChild("Grab")->AddComponent<engine::Camera>();
        blur->blurPassCamera = root->AddChild("BlurCamera")->AddComponent<engine::Camera>();
        engine::Node* canvasNode = root->AddChild("Canvas");
        blur->blurPassCanvas = canvasNode->AddComponent<engine::Canvas>();
        blur->blurPassImage = canvasNode->AddChild("Image")->AddComponent<engine::RawImage>();
        // The test keeps its own pointer to the material it hands over, so that it can later tell
        // this asset from the copy the image draws with.
        blurAsset = std::make_shared<engine::Material>("blur", "Blur");
        blur->blurPassImage->material.Set(blurAsset);

        engine::Node* mainNode = scene->CreateNode("Main");
        // Placement and lens values that TheGrabPassSeesWhatTheMainCameraSees expects to find
        // again on the grab camera. A setting added to the copying needs a value here and a check
        // there.
        mainNode->SetPositionAndRotation({1, 2, 3}, engine::Quaternion::Euler(10, 20, 30));
        mainNode->SetLocalScale({2, 2, 2});
        main = mainNode->AddComponent<engine::Camera>();
        main->fieldOfView = 42;
        main->cullingMask = 32;
        main->orthographic = true;
        main->orthographicSize = 3;
        main->nearClipPlane = 0.2f;
        main->farClipPlane = 77;
    }
    void TearDown() override {
        engine::Screen::Reset();
        engine::Time::Reset();
        engine::Log::SetConsoleEcho(true);
    }
    // PassesOn and PassesOff are not opposites: with a mix of switches both are false. Each
    // therefore demands that the two cameras and the canvas have switched together.
    bool PassesOn() const {
        return blur->grabPassCamera->enabled && blur->blurPassCamera->enabled &&
               blur->blurPassCanvas->enabled;
    }
    bool PassesOff() const {
        return !blur->grabPassCamera->enabled && !blur->blurPassCamera->enabled &&
               !blur->blurPassCanvas->enabled;
    }

    // Must stay above scene: members are initialised in the order of declaration, and the
    // initialiser of scene calls into scenes.
    engine::SceneManager scenes;
    engine::Scene* scene = scenes.CreateScene("Main");
    BluredScreenRenderer* blur = nullptr;
    engine::Camera* main = nullptr;
    std::shared_ptr<engine::Material> blurAsset;
};

TEST_F(BluredScreenRendererTest, TexturesAndOffsetScalesFollowTheScreen) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        // The size has to be set before ManualStart, which derives the textures from it. The same
        // component is started again for each row, so a restart must replace the textures of the
        // row before.
        engine::Screen::SetNativeSize(s.width, s.height);
        ASSERT_EQ(engine::Screen::width(), s.width);
        blur->ManualStart(main);
        const auto& grabbed = blur->GrabbedTexture();
        const auto& blurred = blur->Result();
        ASSERT_TRUE(grabbed && blurred);
        EXPECT_EQ(grabbed->name, "Grabbed");
        EXPECT_EQ(grabbed->width(), s.grabbedW);
        EXPECT_EQ(grabbed->height(), s.grabbedH);
        EXPECT_EQ(grabbed->descriptor().colorFormat, engine::RenderTextureFormat::DefaultHDR);
        // The grab texture receives a rendering of the scene and so carries depth, while the still
        // receives just the canvas image and has none. Mipmaps go the other way: on the still, not
        // on the grab.
        EXPECT_EQ(grabbed->descriptor().depthBufferBits, 24);
        EXPECT_FALSE(grabbed->useMipMap());
        EXPECT_EQ(blurred->name, "Blurred");
        EXPECT_EQ(blurred->width(), s.blurredW);
        EXPECT_EQ(blurred->height(), s.blurredH);
        EXPECT_EQ(blurred->descriptor().colorFormat, engine::RenderTextureFormat::Default);
        EXPECT_EQ(blurred->descriptor().depthBufferBits, 0);
        EXPECT_TRUE(blurred->useMipMap());
        EXPECT_TRUE(blurred->descriptor().autoGenerateMips);

        // The table's scales hold for the component's starting blurWidthNormalizedVmin of 1/128.
        // Changing that default means changing sx and sy in kScreens.
        engine::Vector2 scale = BluredScreenRenderer::CalcOffsetScale(grabbed->width(), grabbed->height(),
                                                                      blur->blurWidthNormalizedVmin);
        EXPECT_NEAR(scale.x, s.sx, 1e-6f);
        EXPECT_NEAR(scale.y, s.sy, 1e-6f);
        // The same radius in pixels across and down: 1/128 of the shorter side.
        const float shorter = static_cast<float>(std::min(grabbed->width(), grabbed->height()));
        // A scale is a share of one side, so multiplying by that side gives pixels. On the
        // portrait row, 0.0078125 x 540 and 0.0036058 x 1170 both come to 4.21875.
        EXPECT_NEAR(scale.x * grabbed->width(), shorter / 128, 1e-3f);
        EXPECT_NEAR(scale.y * grabbed->height(), shorter / 128, 1e-3f);
    }
    // The width is passed in here, so this check does not depend on the component's default: 540 /
    // 128 = 4.21875.
    EXPECT_NEAR(BluredScreenRenderer::CalcOffsetScale(540, 1170, 1.0f / 128).x * 540, 4.21875f, 1e-4f);
}

TEST_F(BluredScreenRendererTest, SixtyFourTapsInsideTheRadiusWeighingAFifthTogether) {
    // A fixed seed makes each run draw the same offsets. BuildSamples advances this generator,
    // which is why the second call below gets different ones.
    Orvell::Random32 random(12345);
    std::array<engine::Vector4, BluredScreenRenderer::kSampleCount> samples{};
    const engine::Vector2 scale{0.0078125f, 0.0036058f};
    BluredScreenRenderer::BuildSamples(random, scale, 0.2f, samples);
    float sum = 0;
    bool anyOffset = false;
    for (const engine::Vector4& s : samples) {
        // The brightness is shared equally among the taps: 0.2 / 64 = 0.003125.
        EXPECT_FLOAT_EQ(s.z, 0.003125f);
        EXPECT_EQ(s.w, 0);
        // Dividing by the scale turns the ellipse in texture coordinates back into a unit circle,
        // so one radius test serves both axes. The limit of 1.0001 leaves room for rounding at the
        // rim.
        const float u = s.x / scale.x, v = s.y / scale.y;
        EXPECT_LE(u * u + v * v, 1.0001f);
        // Taps that all sat at the centre would pass the radius test too, so at least one has to
        // be off it.
        anyOffset = anyOffset || s.x != 0 || s.y != 0;
        sum += s.z;
    }
    EXPECT_NEAR(sum, 0.2f, 1e-5f);
    EXPECT_TRUE(anyOffset);
    // Each render draws new offsets.
    std::array<engine::Vector4, BluredScreenRenderer::kSampleCount> again{};
    BluredScreenRenderer::BuildSamples(random, scale, 0.2f, again);
    EXPECT_NE(samples[0].x, again[0].x);
}

TEST_F(BluredScreenRendererTest, TheGrabPassSeesWhatTheMainCameraSees) {
    blur->ManualStart(main);
    engine::Camera& grab = *blur->grabPassCamera;
    EXPECT_TRUE((grab.node().Position() - main->node().Position()).Magnitude() < 1e-5f);
    // Measured as an angle, since a quaternion and its negative stand for the same rotation and
    // would differ when compared by component.
    EXPECT_NEAR(engine::Quaternion::Angle(grab.node().Rotation(), main->node().Rotation()), 0, 1e-3f);
    EXPECT_EQ(grab.node().LocalScale(), main->node().LocalScale());
    EXPECT_EQ(grab.fieldOfView, 42);
    EXPECT_EQ(grab.cullingMask, 32);
    EXPECT_TRUE(grab.orthographic);
    EXPECT_EQ(grab.orthographicSize, 3);
    EXPECT_FLOAT_EQ(grab.nearClipPlane, 0.2f);
    EXPECT_EQ(grab.farClipPlane, 77);
    // These three links form the chain of the two passes: the grab camera writes the grabbed
    // texture, the image shows it, and the blur camera writes the still.
    EXPECT_EQ(grab.targetTexture, blur->GrabbedTexture());
    EXPECT_EQ(blur->blurPassCamera->targetTexture, blur->Result());
    EXPECT_EQ(blur->blurPassImage->texture, blur->GrabbedTexture());
    // Setting up must not start drawing. The passes stay off until CoRender runs.
    EXPECT_TRUE(PassesOff());
}

TEST_F(BluredScreenRendererTest, ARenderSwitchesThePassesOnForOneFrameWithFreshSamples) {
    blur->ManualStart(main);
    // The alpha of 255 is far above 1 and must reach the material unclamped, as checked below.
    blur->SetColorOffset({0.1f, 0, 0, 255});
    engine::RoutineRunner runner;
    // StartRoutine runs the routine up to its first wait at once, so the passes are on before any
    // Step.
    engine::RoutineHandle h = runner.StartRoutine(blur->CoRender());
    EXPECT_TRUE(PassesOn());
    // The image's own copy carries the samples; the shared asset is left alone.
    engine::Material* m = blur->blurPassImage->material.Get();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, blurAsset.get());
    const engine::MaterialProperty* samples = m->Find("_Samples");
    ASSERT_NE(samples, nullptr);
    // An ASSERT, because the next line reads element 63 and must not run on a shorter array.
    ASSERT_EQ(samples->array.size(), 64u);
    EXPECT_FLOAT_EQ(samples->array[63].z, 0.003125f);
    EXPECT_FLOAT_EQ(m->GetColor("_ColorOffset").r, 0.1f);
    EXPECT_FLOAT_EQ(m->GetColor("_ColorOffset").a, 255);
    EXPECT_EQ(blurAsset->Find("_Samples"), nullptr);
    // Copied by value, because the second render overwrites the array in the same material.
    const float first = samples->array[0].x;

    runner.Step();  // same frame: still waiting
    EXPECT_TRUE(runner.IsRunning(h));
    // The wait is tied to the frame count, not to the number of steps. The Step above left the
    // routine waiting; after this increment the next one finishes it and switches the passes off.
    engine::Time::State().frameCount += 1;
    runner.Step();
    EXPECT_FALSE(runner.IsRunning(h));
    EXPECT_TRUE(PassesOff());

    runner.StartRoutine(blur->CoRender());
    // Reads through the pointer taken during the first render: the image's copy is made once and
    // reused, and just its samples change.
    EXPECT_NE(m->Find("_Samples")->array[0].x, first);
}

TEST_F(BluredScreenRendererTest, MissingPartsAreReportedNotFatal) {
    // A component with none of its cameras, canvas or image assigned, started without a main
    // camera. Each gap is to be logged as an error while the rest of the set-up goes on.
    BluredScreenRenderer* bare = scene->CreateNode("Bare")->AddComponent<BluredScreenRenderer>();
    engine::LogCapture log;
    bare->ManualStart(nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "grabPassCamera"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "blurPassImage"));
    engine::RoutineRunner runner;
    runner.StartRoutine(bare->CoRender());
    // The still is created even when no pass can draw into it, so a caller that asks for it gets a
    // texture and not null.
    EXPECT_NE(bare->Result(), nullptr);
    BluredScreenRenderer* unstarted = scene->CreateNode("Unstarted")->AddComponent<BluredScreenRenderer>();
    // Without ManualStart there are no textures to render into. CoRender reports the wrong order
    // of calls and does not crash.
    runner.StartRoutine(unstarted->CoRender());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "before ManualStart"));
}

}  // namespace
