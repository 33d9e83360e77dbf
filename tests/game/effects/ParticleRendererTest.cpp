#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/effects/ParticleRenderer.h"
#include "kit/threading/SimpleThreadPool.h"

namespace {

using engine::Color32;
using engine::Vector3;

// A camera, and a particle node with its mesh holder, renderer and particle material.
class ParticleRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEcho(false);
        engine::Screen::Reset();
        engine::Node* camNode = scene->CreateNode("Camera");
        camNode->SetPositionAndRotation({1, 2, 3}, engine::Quaternion::Euler({10, 20, 0}));
        camera = camNode->AddComponent<engine::Camera>();
        camera->fieldOfView = 60;
        camera->nearClipPlane = 0.5f;
        camera->farClipPlane = 100;
        engine::Node* node = scene->CreateNode("Particles");
        auto* filter = node->AddComponent<engine::MeshFilter>();
        auto* meshRenderer = node->AddComponent<engine::MeshRenderer>();
        meshRenderer->SetSharedMaterial(std::make_shared<engine::Material>("particle", "Particle"));
        particles = node->AddComponent<ParticleRenderer>();
        particles->camera = camera;
        particles->renderer = meshRenderer;
        particles->meshFilter = filter;
    }
    void TearDown() override {
        engine::Log::SetConsoleEcho(true);
        engine::Screen::Reset();
    }

    void Start(int count, float airResistance = 1, float decay = 1) {
        ParticleRenderer::Settings s;
        s.particleCount = count;
        s.airResistance = airResistance;
        s.decay = decay;
        particles->ManualStart(s);
    }
    void EmitAt(float x, float radius = 0.5f, Vector3 velocity = {}) {
        particles->Emit({x, 0, 0}, velocity, Color32(10, 20, 30, 40), radius);
    }
    // Centre of particle i as the mesh holds it (first of its three vertices).
    Vector3 MeshCentre(int i) const {
        Vector3 p;
        std::memcpy(&p, particles->GetMesh()->VertexData().data() + static_cast<size_t>(3 * i) * 24,
                    sizeof p);
        return p;
    }

    engine::SceneManager manager;
    engine::Scene* scene = manager.CreateScene("Main");
    engine::Camera* camera = nullptr;
    ParticleRenderer* particles = nullptr;
};

TEST_F(ParticleRendererTest, StartParksEverySlotAtTerminalVelocity) {
    Start(8, 0.5f);
    ASSERT_TRUE(particles->HasParticles());
    EXPECT_TRUE(particles->Visible());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(particles->Positions()[i], Vector3(0, -1000, 0));
        EXPECT_NEAR(particles->Velocities()[i].y, -9.81f / 0.5f, 1e-4f);
        EXPECT_EQ(particles->Radii()[i], 0);
        EXPECT_EQ(particles->Colors()[i].a, 0);
    }
    EXPECT_EQ(particles->NextIndex(), 0);
}

TEST_F(ParticleRendererTest, RingOverwritesTheOldestSlot) {
    Start(100);
    for (int i = 0; i < 101; ++i) EmitAt(static_cast<float>(i));
    EXPECT_EQ(particles->Positions()[0].x, 100);
    EXPECT_EQ(particles->Positions()[1].x, 1);
    EXPECT_EQ(particles->Positions()[99].x, 99);
    EXPECT_EQ(particles->NextIndex(), 1);
}

TEST_F(ParticleRendererTest, ClearParksSlotsKeepsLooksAndRestartsAtSlotZero) {
    Start(4);
    for (int i = 0; i < 3; ++i) EmitAt(static_cast<float>(i + 1), 0.25f, {1, 2, 3});
    particles->Clear();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(particles->Positions()[i], Vector3(0, -1000, 0));
        EXPECT_EQ(particles->Velocities()[i], Vector3(0, 0, 0));
    }
    EXPECT_EQ(particles->Radii()[2], 0.25f);
    EXPECT_EQ(particles->Colors()[2].g, 20);
    EmitAt(7);
    EXPECT_EQ(particles->Positions()[0].x, 7);
    EXPECT_EQ(particles->NextIndex(), 1);
}

TEST_F(ParticleRendererTest, HiddenOrUnstartedRendererDropsEmissionsAndUpdates) {
    EmitAt(1);  // before start: no arrays, nothing happens
    particles->Clear();
    particles->ManualUpdate(0.02f, nullptr);
    EXPECT_FALSE(particles->HasParticles());

    Start(4);
    particles->Hide();
    EXPECT_FALSE(particles->Visible());
    EmitAt(5);
    particles->ManualUpdate(0.5f, nullptr);
    EXPECT_EQ(particles->NextIndex(), 0);
    EXPECT_EQ(particles->Positions()[0], Vector3(0, -1000, 0));
    particles->Show();
    EXPECT_TRUE(particles->Visible());
}

// One update on the calling thread: damping first, then the move with the damped velocity, then
// the shrink; factors clamp to zero once dt times the rate reaches 1.
TEST_F(ParticleRendererTest, OneStepIntegration) {
    struct Case {
        float dt, airResistance, decay;
        Vector3 velocity;
        float radius;
        Vector3 velocityAfter;
        float radiusAfter;
    };
    const Case cases[] = {
        {0.02f, 1, 1, {0, 0, 10}, 0.5f, {0, 0, 9.8f}, 0.49f},
        {1.0f, 1, 0.25f, {3, -4, 5}, 0.5f, {0, 0, 0}, 0.375f},  // dt x airResistance = 1
        {0.5f, 3, 2, {3, -4, 5}, 0.5f, {0, 0, 0}, 0},           // both past 1
        {0.1f, 0.5f, 10, {1, 0, 0}, 2, {0.95f, 0, 0}, 0},       // dt x decay = 1
        {0, 1, 1, {1, 2, 3}, 0.5f, {1, 2, 3}, 0.5f},            // a zero step changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "dt=" << c.dt << " air=" << c.airResistance << " decay=" << c.decay);
        Start(4, c.airResistance, c.decay);
        particles->Clear();
        particles->Emit({0, 0, 0}, c.velocity, Color32(1, 2, 3, 4), c.radius);
        particles->ManualUpdate(c.dt, nullptr);
        const Vector3 v = particles->Velocities()[0];
        EXPECT_NEAR(v.x, c.velocityAfter.x, 1e-5f);
        EXPECT_NEAR(v.y, c.velocityAfter.y, 1e-5f);
        EXPECT_NEAR(v.z, c.velocityAfter.z, 1e-5f);
        const Vector3 p = particles->Positions()[0];
        EXPECT_NEAR(p.z, c.dt * c.velocityAfter.z, 1e-5f);
        EXPECT_NEAR(particles->Radii()[0], c.radiusAfter, 1e-6f);
        EXPECT_EQ(particles->Colors()[0].b, 3);  // colours never change
        // Parked slots stay where they are parked.
        EXPECT_EQ(particles->Positions()[1].y, -1000.0f);
    }
    // The worked value.
    Start(4, 1, 1);
    particles->Clear();
    particles->Emit({0, 0, 0}, {0, 0, 10}, Color32(), 0.5f);
    particles->ManualUpdate(0.02f, nullptr);
    EXPECT_NEAR(particles->Positions()[0].z, 0.196f, 1e-6f);
}

TEST_F(ParticleRendererTest, MeshIsOneDrawOfOneTrianglePerParticle) {
    Start(5);
    const auto& mesh = particles->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name, "ParticleRenderer");
    EXPECT_TRUE(mesh->IsDynamic());
    EXPECT_EQ(particles->meshFilter->mesh, mesh);
    EXPECT_EQ(mesh->VertexCount(), 15);
    EXPECT_EQ(mesh->Stride(), 24);
    EXPECT_EQ(mesh->AttributeOffset(engine::VertexAttribute::Position), 0);
    EXPECT_EQ(mesh->AttributeOffset(engine::VertexAttribute::Normal), 16);
    EXPECT_EQ(mesh->AttributeOffset(engine::VertexAttribute::Color), 20);
    EXPECT_EQ(mesh->GetIndexFormat(), engine::IndexFormat::UInt16);
    ASSERT_EQ(mesh->IndexCount(), 15);
    ASSERT_EQ(mesh->SubMeshCount(), 1);
    EXPECT_EQ(mesh->SubMesh(0).indexCount, 15);
    const auto* idx = reinterpret_cast<const uint16_t*>(mesh->IndexData().data());
    for (int i = 0; i < 15; ++i) EXPECT_EQ(idx[i], i);
    EXPECT_EQ(particles->GetMaterial()->name, "Particle_copied");
    EXPECT_EQ(particles->renderer->sharedMaterial(), particles->GetMaterial().get());

    particles->Emit({1, 2, 3}, {}, Color32(200, 100, 50, 25), 0.75f);
    particles->ManualUpdate(0, nullptr);
    const uint8_t* v = mesh->VertexData().data();
    for (int k = 0; k < 3; ++k) {
        const uint8_t* vk = v + k * 24;
        float xyzw[4];
        std::memcpy(xyzw, vk, sizeof xyzw);
        EXPECT_EQ(xyzw[0], 1);
        EXPECT_EQ(xyzw[2], 3);
        EXPECT_EQ(xyzw[3], 0.75f);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(vk[16 + c], c == k ? 255 : 0) << "corner id of vertex " << k;
        EXPECT_EQ(vk[20], 200);
        EXPECT_EQ(vk[23], 25);
    }
    // The node follows the camera; the bounds are the camera's view volume in its own frame.
    EXPECT_EQ(particles->node().Position(), camera->node().Position());
    const engine::Bounds b = mesh->bounds;
    EXPECT_NEAR(b.center.z, (0.5f + 100) * 0.5f, 1e-3f);
    EXPECT_NEAR(b.size.y, 2 * std::tan(30 * engine::Mathf::Deg2Rad) * 100, 1e-2f);
    EXPECT_NEAR(b.size.x, b.size.y * camera->aspect(), 1e-2f);
    EXPECT_NEAR(b.size.z, 99.5f, 1e-3f);
}

// Only the live part of the ring costs: it is packed oldest first into the front of the mesh, and
// particles that shrank to nothing leave it (hidden once, then neither drawn nor uploaded).
TEST_F(ParticleRendererTest, OnlyLiveParticlesAreDrawnPackedOldestFirst) {
    Start(4, 0, 1);
    // Ring of four: big ones at x = 1, 2, then small ones at 3, 4, 5 (the last wraps to slot 0).
    EmitAt(1, 0.5f);
    EmitAt(2, 0.5f);
    for (float x : {3.0f, 4.0f, 5.0f}) EmitAt(x, 0.001f);
    EXPECT_EQ(particles->LiveCount(), 4);
    particles->ManualUpdate(0.1f, nullptr);
    ASSERT_EQ(particles->DrawnCount(), 4);
    const float order[] = {2, 3, 4, 5};  // slot 1 is the oldest: slot 0 was overwritten
    for (int i = 0; i < 4; ++i) EXPECT_EQ(MeshCentre(i).x, order[i]) << i;
    EXPECT_EQ(particles->GetMesh()->SubMesh(0).indexCount, 12);

    // The small ones shrink past nothing, but the big one ahead of them keeps them in the window.
    for (int f = 0; f < 20; ++f) particles->ManualUpdate(0.1f, nullptr);
    EXPECT_EQ(particles->DrawnCount(), 4);
    // A new emission takes the big one's slot: the dead ones behind it leave with it.
    EmitAt(6, 0.5f);
    particles->ManualUpdate(0.1f, nullptr);
    EXPECT_EQ(particles->LiveCount(), 1);
    EXPECT_EQ(particles->DrawnCount(), 1);
    EXPECT_EQ(MeshCentre(0).x, 6);
    EXPECT_EQ(particles->GetMesh()->SubMesh(0).indexCount, 3);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(MeshCentre(i).y, -1000) << "hidden where parked: " << i;
        float radius = 1;
        std::memcpy(&radius, particles->GetMesh()->VertexData().data() + static_cast<size_t>(3 * i) * 24 + 12,
                    sizeof radius);
        EXPECT_EQ(radius, 0) << i;
    }
    // Once hidden they are not touched again: the next upload is the live particle only.
    particles->ManualUpdate(0.1f, nullptr);
    particles->GetMesh()->VertexBytesTaken();
    particles->ManualUpdate(0.1f, nullptr);
    const auto [begin, end] = particles->GetMesh()->ChangedVertexBytes();
    EXPECT_EQ(begin, 0u);
    EXPECT_EQ(end, 3u * 24u);

    // All gone: nothing is drawn, the ring starts anew where it was.
    for (int f = 0; f < 80; ++f) particles->ManualUpdate(0.1f, nullptr);
    EXPECT_EQ(particles->LiveCount(), 0);
    EXPECT_EQ(particles->GetMesh()->SubMesh(0).indexCount, 0);
    EmitAt(7, 0.5f);
    particles->ManualUpdate(0.1f, nullptr);
    EXPECT_EQ(MeshCentre(0).x, 7);
    EXPECT_EQ(particles->DrawnCount(), 1);
}

TEST_F(ParticleRendererTest, ScaleFactorIsPixelsPerUnitAtDepthOne) {
    engine::Screen::State().width = 1080;
    engine::Screen::State().height = 1920;
    Start(2);
    particles->ManualUpdate(0.02f, nullptr);
    EXPECT_NEAR(particles->GetMaterial()->GetFloat("_ScaleFactor"), 1662.77f, 0.01f);
    // With a target texture its height counts, not the screen's.
    camera->targetTexture = std::make_shared<engine::RenderTexture>(100, 480, 24);
    particles->ManualUpdate(0.02f, nullptr);
    EXPECT_NEAR(particles->GetMaterial()->GetFloat("_ScaleFactor"),
                240 / std::tan(30 * engine::Mathf::Deg2Rad), 0.01f);
}

// Counts past what 16-bit indices address fall back to the largest that fits; counts below 1 mean
// no trails. Both are settings mistakes, logged as errors.
TEST_F(ParticleRendererTest, ParticleCountOutsideTheIndexRangeIsLoggedAndMadeSafe) {
    struct Case {
        int count, used;
        bool error;
    };
    const Case cases[] = {{21846, 21845, true}, {1000000, 21845, true}, {21845, 21845, false},
                          {0, 0, true},         {-3, 0, true},          {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        engine::LogCapture capture;
        Start(c.count);
        EXPECT_EQ(capture.Count(engine::LogType::Error), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_TRUE(capture.Contains(engine::LogType::Error, "particleCount"));
        }
        EXPECT_EQ(static_cast<int>(particles->Positions().size()), c.used);
        EXPECT_EQ(particles->GetSettings().particleCount, c.used);
        if (c.used > 0) {
            EXPECT_EQ(particles->GetMesh()->VertexCount(), 3 * c.used);
            const auto* idx = reinterpret_cast<const uint16_t*>(particles->GetMesh()->IndexData().data());
            EXPECT_EQ(idx[3 * c.used - 1], 3 * c.used - 1);
        }
        EmitAt(1);
        particles->ManualUpdate(0.02f, nullptr);
    }
}

// With the pool: the job of frame N fills the vertices that frame N+1 uploads, and emissions or a
// clear made while a job runs are applied at the next update in call order.
class ParticleJobTest : public ParticleRendererTest {
protected:
    Orvell::SimpleThreadPool pool{1, 128};
    void Frame(float dt = 0.02f) {
        pool.Wait();
        particles->ManualUpdate(dt, &pool);
    }
};

TEST_F(ParticleJobTest, EmissionsDuringAJobAppearFromTheNextUpdateInCallOrder) {
    Start(8, 0, 0);
    Frame();
    ASSERT_TRUE(particles->JobPending());
    for (int i = 0; i < 3; ++i) EmitAt(static_cast<float>(10 + i));  // the job owns the arrays now
    EXPECT_EQ(particles->NextIndex(), 0);
    Frame();  // applies them, then queues the job that moves them
    EXPECT_EQ(particles->NextIndex(), 3);
    pool.Wait();  // the arrays are the job's until then
    EXPECT_EQ(particles->Positions()[0].x, 10);
    Frame();  // uploads what that job filled
    for (int i = 0; i < 3; ++i) EXPECT_EQ(MeshCentre(i).x, 10.0f + i);
    EXPECT_LE(MeshCentre(3).y, -1000.0f);  // never emitted: parked, falling at terminal velocity
}

TEST_F(ParticleJobTest, ClearDuringAJobParksAllAndTheRingRestartsAtZero) {
    Start(4, 0, 0);
    for (int i = 0; i < 3; ++i) EmitAt(static_cast<float>(i + 1));
    Frame();
    EmitAt(50);  // before the clear: parked by it
    particles->Clear();
    EmitAt(60);
    EmitAt(70);
    Frame();
    EXPECT_EQ(particles->NextIndex(), 2);
    Frame();
    EXPECT_EQ(MeshCentre(0).x, 60.0f);
    EXPECT_EQ(MeshCentre(1).x, 70.0f);
    EXPECT_EQ(MeshCentre(2).y, -1000.0f);
    EXPECT_EQ(MeshCentre(3).y, -1000.0f);
}

TEST_F(ParticleJobTest, MoreEmissionsThanSlotsDuringAJobKeepTheNewestAndTheCursor) {
    Start(4, 0, 0);
    EmitAt(1);  // slot 0, before any job
    Frame();
    for (int i = 0; i < 10; ++i) EmitAt(static_cast<float>(100 + i));  // slots 1, 2, 3, 0, 1, ...
    Frame();
    // Eleven emissions in all: the cursor is where eleven direct ones would leave it.
    EXPECT_EQ(particles->NextIndex(), 11 % 4);
    pool.Wait();
    EXPECT_EQ(particles->Positions()[3].x, 106);
    EXPECT_EQ(particles->Positions()[0].x, 107);
    EXPECT_EQ(particles->Positions()[1].x, 108);
    EXPECT_EQ(particles->Positions()[2].x, 109);
}

TEST_F(ParticleJobTest, PooledUpdatesMatchTheCallingThreadOnes) {
    // Same emissions, same steps: the worker gives the same particles one frame later.
    Start(16, 1.5f, 0.5f);
    for (int i = 0; i < 16; ++i) particles->Emit({0, 0, 0}, {1.0f * i, 2, 3}, Color32(), 0.1f * i);
    for (int f = 0; f < 5; ++f) Frame(0.016f);
    pool.Wait();
    particles->ManualUpdate(0.016f, nullptr);  // no job pending beyond this point
    std::vector<Vector3> pooled = particles->Positions();

    Start(16, 1.5f, 0.5f);
    particles->Clear();
    for (int i = 0; i < 16; ++i) particles->Emit({0, 0, 0}, {1.0f * i, 2, 3}, Color32(), 0.1f * i);
    for (int f = 0; f < 6; ++f) particles->ManualUpdate(0.016f, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(particles->Positions()[i], pooled[i]) << i;
}

TEST_F(ParticleJobTest, DestroyingWithAJobPendingWaitsForIt) {
    Start(ParticleRenderer::kMaxParticleCount);
    Frame();
    engine::Destroy(&particles->node());
    manager.EndOfFrame();
}

}  // namespace
