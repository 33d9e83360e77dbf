// Bullet trails seen through the fisheye view on a phone's screen: emitters fly away from the
// camera for a second and a half while the particle job runs on the worker, then one frame is
// drawn. The trails must show in their colour, and the picture is kept for a look:
// <build>/screenshots/trails-fisheye.png.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Scene.h"
#include "game/effects/ParticleRenderer.h"
#include "game/effects/SphereParticleEmitter.h"
#include "kit/rendering/ViewProjector.h"
#include "kit/threading/SimpleThreadPool.h"
#include "tests/engine/render/GlTestSupport.h"

namespace {

using engine::Vector3;

// Bit 5, value 32, splits the cameras: the projection camera draws just this layer and the upper
// and lower cameras draw the others, so the mesh that shows the fisheye picture stays out of the
// world views.
constexpr int kViewLayer = 5;

class TrailsDrawTest : public engine::test::GlTest {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEcho(false);
        OpenGl(1080, 2340);
    }
    void TearDown() override {
        engine::Log::SetConsoleEcho(true);
        // The override replaces the base TearDown, so it has to be called by hand.
        GlTest::TearDown();
    }
    // The clip planes repeat the projector's nearClip and farClip set in the test, 0.05 and 200;
    // keep the two pairs in step.
    engine::Camera* AddCamera(engine::Node* parent, const char* name, float depth, int32_t mask) {
        auto* cam = parent->AddChild(name)->AddComponent<engine::Camera>();
        cam->depth = depth;
        cam->cullingMask = mask;
        cam->nearClipPlane = 0.05f;
        cam->farClipPlane = 200;
        return cam;
    }
    void AddBox(Vector3 position, Vector3 scale, engine::Color color) {
        engine::Node* n = scene->CreateNode("Box");
        n->SetPosition(position);
        n->SetLocalScale(scale);
        n->AddComponent<engine::MeshFilter>()->mesh = engine::SharedPrimitive(engine::PrimitiveType::Box);
        // The mesh is shared between boxes but the material is not: the colour lives on the
        // material, so a shared one would give the boxes a single colour.
        auto m = std::make_shared<engine::Material>("unlit");
        m->SetColor(color);
        n->AddComponent<engine::MeshRenderer>()->materials.push_back(m);
    }

    engine::SceneManager scenes;
    engine::Scene* scene = scenes.CreateScene("Trails");
};

TEST_F(TrailsDrawTest, TrailsBehindBulletsShowThroughTheFisheyeView) {
    engine::Random::InitState(3);
    engine::Node* logical = scene->CreateNode("ControlCamera");
    logical->SetPosition({0, 1.6f, 0});
    const int32_t worldMask = ~(1 << kViewLayer);
    engine::Camera* upper = AddCamera(logical, "UpperCamera", 0, worldMask);
    engine::Camera* lower = AddCamera(logical, "LowerCamera", 1, worldMask);
    engine::Node* view = scene->CreateNode("View");
    view->layer = kViewLayer;
    auto* projector = view->AddComponent<Orvell::ViewProjector>();
    projector->nearClip = 0.05f;
    projector->farClip = 200;
    projector->meshFilter = view->AddComponent<engine::MeshFilter>();
    projector->meshRenderer = view->AddComponent<engine::MeshRenderer>();
    projector->meshRenderer->materials.push_back(std::make_shared<engine::Material>("fisheye"));
    engine::Camera* projection = AddCamera(view, "ProjectionCamera", 2, 1 << kViewLayer);
    projection->clearFlags = engine::CameraClearFlags::SolidColor;
    projector->projectionCamera = projection;

    // For a unit box, a height of 1 centred at -0.5 puts the top at y = 0, where the boxes of
    // height 2 centred at 1 stand.
    AddBox({0, -0.5f, 20}, {60, 1, 60}, {0.55f, 0.62f, 0.5f, 1});  // ground
    AddBox({-3, 1, 12}, {1.2f, 2, 1.2f}, {0.85f, 0.3f, 0.25f, 1});
    AddBox({2.5f, 1, 9}, {1.2f, 2, 1.2f}, {0.3f, 0.45f, 0.85f, 1});
    AddBox({0.5f, 1, 16}, {1.2f, 2, 1.2f}, {0.35f, 0.7f, 0.35f, 1});

    engine::Node* trailNode = scene->CreateNode("Particles");
    auto* particles = trailNode->AddComponent<ParticleRenderer>();
    particles->camera = upper;
    particles->meshFilter = trailNode->AddComponent<engine::MeshFilter>();
    particles->renderer = trailNode->AddComponent<engine::MeshRenderer>();
    particles->renderer->materials.push_back(std::make_shared<engine::Material>("particle", "Particle"));
    ParticleRenderer::Settings settings;
    // Leaves ample room: the six bullets emit during 342 bullet frames in total, which at 200 per
    // second and 60 frames per second is about 1140 particles.
    settings.particleCount = 4096;
    settings.airResistance = 2;
    settings.decay = 1.2f;
    particles->ManualStart(settings);

    projector->ManualStart(logical, upper, lower);
    projector->ManualFixedUpdate();

    // Six bullets from the player's cannons toward the boxes, arcing a little.
    struct Bullet {
        Vector3 from, to;
        SphereParticleEmitter emitter;
    };
    Bullet bullets[6];
    for (int i = 0; i < 6; ++i) {
        Bullet& b = bullets[i];
        // Even bullets start on the left and odd ones on the right, while the targets fan out from
        // x = -4 to x = 4 and from z = 10 to z = 17.5.
        b.from = {(i % 2 ? 0.35f : -0.35f), 1.3f, 0.6f};
        b.to = {-4.0f + 1.6f * static_cast<float>(i), 1.0f + 0.3f * static_cast<float>(i % 3),
                10.0f + 1.5f * i};
        b.emitter.emitRadius = 0.03f;
        b.emitter.countPerSec = 200;
        b.emitter.color = {1, 0.62f, 0.15f, 1};
        b.emitter.particleRadius = 0.07f;
        b.emitter.velocityRandomize = 0.2f;
        b.emitter.ManualStart();
    }
    Orvell::SimpleThreadPool pool(1, 128);
    const float dt = 1.0f / 60;
    for (int frame = 0; frame < 90; ++frame) {
        // The job queued by the previous turn has to finish before Show and the next ManualUpdate
        // work with the particles.
        pool.Wait();
        particles->Show();
        particles->ManualUpdate(dt, &pool);
        projector->ManualUpdate();
        for (int i = 0; i < 6; ++i) {
            Bullet& b = bullets[i];
            // Each leaves a little later and flies for one second.
            const float t = std::clamp((static_cast<float>(frame) - 8.0f * i) / 60.0f, 0.0f, 1.0f);
            // The clamp gives exactly 0 before launch and 1 after landing, so both are skipped.
            // Bullet 1 first emits at frame 9 with t = 1/60; bullet 5 is still flying at the last
            // frame, 89, with t = 49/60.
            if (t <= 0 || t >= 1) continue;
            Vector3 p = b.from + (b.to - b.from) * t;
            // The arc is zero at both ends, so the path still runs from b.from to b.to; its peak
            // is 1.5 x 0.25 = 0.375 at half way.
            p.y += 1.5f * t * (1 - t);
            // A zero base velocity leaves the particles hanging along the path with just their 0.2
            // random drift, which is what forms a trail.
            b.emitter.ManualUpdate(dt, particles, p, {});
        }
    }
    pool.Wait();
    particles->ManualUpdate(dt, &pool);
    // Without this wait the frame could be drawn while the job is still running.
    pool.Wait();

    // Has to exist before Render to catch its messages; a warning or error logged while drawing
    // fails the test even if the picture looks right.
    engine::LogCapture log;
    renderer->Render(scenes);
    for (const auto& e : log.Entries())
        if (e.type != engine::LogType::Log) ADD_FAILURE() << e.message;
    engine::Image img = Frame();
    ASSERT_EQ(img.width, 1080);
    ASSERT_EQ(img.height, 2340);
    int trailPixels = 0;
    for (int y = 0; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2) {
            const engine::Color32 c = img.Pixel(x, y);
            // The emitter colour is about (255, 158, 38), and the band leaves room for blending.
            // The scene's own colours stay outside it as set: the red box is about (217, 77, 64),
            // too low in green, and the ground has a red of only 140.
            if (c.r > 200 && c.g > 110 && c.g < 190 && c.b < 90) ++trailPixels;
        }
    // A step of 2 each way samples 540 x 1170 = 631800 pixels, so 300 is about 0.05% of them.
    // EXPECT rather than ASSERT lets the test go on and write the picture when the count is too
    // low, which is when it is most useful.
    EXPECT_GT(trailPixels, 300) << "trail-coloured pixels (every second row and column)";

    const std::filesystem::path dir = std::filesystem::path(BRAWNFIRE_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(engine::WritePng((dir / "trails-fisheye.png").string(), img));
}

}  // namespace
