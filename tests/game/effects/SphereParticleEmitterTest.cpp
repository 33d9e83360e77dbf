/*
 * Checks an emitter that scatters particles over a sphere at random times, together with its
 * colour conversion. The fixture builds a scene with a particle renderer and an emitter on
 * separate nodes. Its tests call ManualStart, then drive ManualUpdate by hand with a frame length,
 * a target renderer, a centre and a base velocity. What came out is read back from the renderer,
 * with NextIndex taken as the number of particles emitted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/effects/ParticleRenderer.h"
#include "game/effects/SphereParticleEmitter.h"

namespace {

using engine::Vector3;

TEST(SphereParticleEmitter, ColourConversionClampsAndRoundsHalvesToEven) {
    struct Case {
        float in;
        int out;
    };
    // 0.5 x 255 = 127.5 goes to the even 128; 0.3 x 255 = 76.5 to the even 76.
    const Case cases[] = {{1.5f, 255},
                          {-0.2f, 0},
                          {0.5f, 128},
                          {0.3f, 76},
                          {1, 255},
                          {0, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        const engine::Color32 q = SphereParticleEmitter::ToColor32({c.in, c.in, c.in, c.in});
        EXPECT_EQ(q.r, c.out) << c.in;
        EXPECT_EQ(q.a, c.out) << c.in;
    }
}

class SphereParticleEmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEcho(false);
        // SetUp runs before each test, so each one starts from the same random sequence whatever
        // ran earlier, and the statistical bounds below give repeatable results.
        engine::Random::InitState(7);
        engine::Node* node = scene->CreateNode("Particles");
        auto* filter = node->AddComponent<engine::MeshFilter>();
        auto* meshRenderer = node->AddComponent<engine::MeshRenderer>();
        renderer = node->AddComponent<ParticleRenderer>();
        renderer->renderer = meshRenderer;
        renderer->meshFilter = filter;
        ParticleRenderer::Settings s;
        s.particleCount = ParticleRenderer::kMaxParticleCount;
        renderer->ManualStart(s);
        emitter = scene->CreateNode("Bullet")->AddComponent<SphereParticleEmitter>();
        emitter->emitRadius = 0.5f;
        emitter->countPerSec = 10;
        emitter->color = {1, 0.5f, 0, 1};
        emitter->particleRadius = 0.2f;
        emitter->velocityRandomize = 2;
    }
    void TearDown() override { engine::Log::SetConsoleEcho(true); }

    // Must stay declared before scene, whose initialiser calls it: members are initialised in
    // declaration order.
    engine::SceneManager manager;
    engine::Scene* scene = manager.CreateScene("Main");
    ParticleRenderer* renderer = nullptr;
    SphereParticleEmitter* emitter = nullptr;
};

TEST_F(SphereParticleEmitterTest, EmitsOnTheSphereWithItsLooks) {
    emitter->ManualStart();
    const Vector3 centre(1, 2, 3), velocity(0, 0, 5);
    emitter->ManualUpdate(2.0f, renderer, centre, velocity);
    const int n = renderer->NextIndex();
    // Without this the loop below would pass on zero particles.
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
        // At speed 5 even 0.01 s of travel is 0.05 units, far over the tolerance, so particles
        // must start on the sphere with no advance for when in the frame they were born.
        EXPECT_NEAR((renderer->Positions()[i] - centre).Magnitude(), 0.5f, 1e-4f);
        EXPECT_NEAR((renderer->Velocities()[i] - velocity).Magnitude(), 2.0f, 1e-4f);
        EXPECT_EQ(renderer->Radii()[i], 0.2f);
        const engine::Color32 c = renderer->Colors()[i];
        EXPECT_EQ(c.r, 255);
        EXPECT_EQ(c.g, 128);
        EXPECT_EQ(c.b, 0);
        EXPECT_EQ(c.a, 255);
    }
    EXPECT_GT(emitter->Timer(), 0);
}

// Poisson times: a 1 s frame at 10 per second emits 10 on average, and many short frames add up to
// the same rate as one long one.
TEST_F(SphereParticleEmitterTest, EmitsAtTheMeanRate) {
    const int trials = 2000;
    int total = 0;
    for (int t = 0; t < trials; ++t) {
        renderer->Clear();
        emitter->ManualStart();
        emitter->ManualUpdate(1.0f, renderer, {}, {});
        total += renderer->NextIndex();
    }
    // The sum of 2000 trials makes 0.3 about four standard deviations: sqrt(10 / 2000) = 0.07.
    EXPECT_NEAR(static_cast<double>(total) / trials, 10.0, 0.3);  // sd of the mean is 0.07

    renderer->Clear();
    emitter->ManualStart();
    // ManualStart is called once, so the timer has to carry over: 6000 frames are 100 s, and 1000
    // particles with a deviation of sqrt(1000), about 32.
    for (int f = 0; f < 60 * 100; ++f) emitter->ManualUpdate(1.0f / 60, renderer, {}, {});
    EXPECT_NEAR(renderer->NextIndex(), 1000, 100);
}

TEST_F(SphereParticleEmitterTest, NoRateOrNoRendererEmitsNothingAndNeverHangs) {
    // NaN needs its own case because a test such as rate <= 0 is false for it.
    for (float rate : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        emitter->countPerSec = rate;
        emitter->ManualStart();
        emitter->ManualUpdate(10.0f, renderer, {}, {});
        EXPECT_EQ(renderer->NextIndex(), 0) << rate;
    }
    emitter->countPerSec = 100;
    emitter->ManualStart();
    emitter->ManualUpdate(1.0f, nullptr, {}, {});  // the settings scene's bullets have no renderer
    EXPECT_GT(emitter->Timer(), 0);
}

}  // namespace
