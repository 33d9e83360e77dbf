// Hit effects: a played ParticleEffect shows sparks at its position, and nothing once it is over.
#include <gtest/gtest.h>

#include "GlTestSupport.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// Reads the same centre pixel before Play, right after it and once the effect has run out, moving
// the clock by hand instead of waiting. The clock is shared by the whole process, so it is reset
// before the scene is built and again in TearDown, or later tests would start with the added
// second.
class ParticleEffectTest : public test::GlTest {
protected:
    void TearDown() override {
        Time::Reset();
        // The override hides the base version, which releases the renderer and then the display.
        GlTest::TearDown();
    }
};

TEST_F(ParticleEffectTest, SparksShowWhilePlayingOnly) {
    OpenGl(64, 64);
    Time::Reset();
    SceneManager scenes;
    Scene* s = scenes.CreateScene("Fx");
    Node* camNode = s->CreateNode("Camera");
    camNode->SetPosition({0, 0, -3});
    auto* cam = camNode->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 0, 1};
    auto* fx = s->CreateNode("Hit")->AddComponent<ParticleEffect>();
    fx->size = 0.3f;
    fx->startColor = {1, 1, 1, 1};
    fx->duration = 0.5f;

    renderer->Render(scenes);
    EXPECT_TRUE(test::Near(Frame().Pixel(32, 32), {0, 0, 0, 255}, 2)) << "not played yet";

    fx->Play();
    renderer->Render(scenes);
    EXPECT_GT(test::Luma(Frame().Pixel(32, 32)), 200) << "all sparks start at the effect's position";

    // One second is well past the duration of 0.5.
    Time::State().time += 1.0;
    renderer->Render(scenes);
    EXPECT_TRUE(test::Near(Frame().Pixel(32, 32), {0, 0, 0, 255}, 2)) << "over after its duration";
}

}  // namespace
}  // namespace engine
