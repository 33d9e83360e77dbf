// One particle update of a 16 384-slot ring with 4 096 live particles on the worker (integration,
// vertex fill, the upload of the previous frame's vertices, queueing and waiting) against a plain
// copy, on the same worker, of the live particles' bytes the update touches. Prints update / copy
// (target at most 4), and the heap allocations per frame of a level-like loop with trails active:
// emitters emitting while the job runs, updates, clears.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench/support/HeapCounter.h"
#include "bench/support/MedianReporter.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/effects/ParticleRenderer.h"
#include "game/effects/SphereParticleEmitter.h"
#include "kit/threading/SimpleThreadPool.h"

namespace {

constexpr int kParticles = 16384;
constexpr int kLive = 4096;
constexpr float kDt = 1.0f / 60;

struct Trails {
    engine::SceneManager manager;
    engine::Scene* scene = manager.CreateScene("Bench");
    ParticleRenderer* particles = nullptr;
    Orvell::SimpleThreadPool pool{1, 128};

    // decay: how fast particles shrink; 0 keeps the live ones live for the whole run.
    explicit Trails(float decay = 1) {
        engine::Node* camNode = scene->CreateNode("Camera");
        auto* camera = camNode->AddComponent<engine::Camera>();
        engine::Node* node = scene->CreateNode("Particles");
        auto* filter = node->AddComponent<engine::MeshFilter>();
        auto* meshRenderer = node->AddComponent<engine::MeshRenderer>();
        meshRenderer->SetSharedMaterial(std::make_shared<engine::Material>("particle"));
        particles = node->AddComponent<ParticleRenderer>();
        particles->camera = camera;
        particles->renderer = meshRenderer;
        particles->meshFilter = filter;
        ParticleRenderer::Settings s;
        s.particleCount = kParticles;
        s.decay = decay;
        particles->ManualStart(s);
        for (int i = 0; i < kLive; ++i)
            particles->Emit({0.01f * i, 1, 2}, {1, 2, 3}, engine::Color32(200, 100, 50, 255), 0.2f);
    }
    void Frame() {
        pool.Wait();
        particles->ManualUpdate(kDt, &pool);
    }
};

void BM_ParticleUpdate(benchmark::State& state) {
    Trails trails(0);
    trails.Frame();
    for (auto _ : state) {
        trails.Frame();
        trails.pool.Wait();
    }
}

// The bytes the update reads and writes for the live particles: positions, velocities, radii and
// colours, and the vertices it fills, copied once each on the worker.
void BM_PlainCopy(benchmark::State& state) {
    const size_t particleBytes = kLive * (2 * sizeof(engine::Vector3) + sizeof(float) + 4);
    const size_t vertexBytes = static_cast<size_t>(3 * kLive) * 24;
    std::vector<uint8_t> from(particleBytes + vertexBytes, 1), to(particleBytes + vertexBytes, 0);
    Orvell::SimpleThreadPool pool(1, 128);
    Orvell::SimpleThreadPool::Job job = [&from, &to] { std::memcpy(to.data(), from.data(), from.size()); };
    for (auto _ : state) {
        pool.AddJob(job);
        pool.Wait();
        benchmark::DoNotOptimize(to.data());
    }
}

BENCHMARK(BM_PlainCopy)->Name("PlainCopy")->Iterations(500)->Repetitions(15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleUpdate)
    ->Name("ParticleUpdate")
    ->Iterations(500)
    ->Repetitions(15)
    ->Unit(benchmark::kMicrosecond);

// A level's frames with 40 bullets' trails: emitters run right after the job was queued, and a
// level load clears the ring now and then.
double AllocationsPerFrame() {
    Trails trails;
    std::vector<SphereParticleEmitter> emitters(40);
    for (SphereParticleEmitter& e : emitters) {
        e.emitRadius = 0.1f;
        e.countPerSec = 120;
        e.color = {1, 0.8f, 0.3f, 1};
        e.particleRadius = 0.15f;
        e.velocityRandomize = 0.5f;
        e.ManualStart();
    }
    auto frame = [&](int f) {
        trails.Frame();
        for (size_t i = 0; i < emitters.size(); ++i)
            emitters[i].ManualUpdate(kDt, trails.particles, {0.1f * static_cast<float>(i), 1, 0.05f * f}, {});
        if (f % 600 == 599) trails.particles->Clear();
    };
    for (int f = 0; f < 120; ++f) frame(f);  // warm
    constexpr int kFrames = 3000;
    g_allocations = 0;
    g_counting = true;
    for (int f = 0; f < kFrames; ++f) frame(f);
    trails.pool.Wait();
    g_counting = false;
    return static_cast<double>(g_allocations.load()) / kFrames;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleEcho(false);
    bench::MedianReporter reporter;
    bench::RunInterleaved(argc, argv, reporter);
    const double copy = reporter.Median("PlainCopy"), update = reporter.Median("ParticleUpdate");
    if (copy > 0 && update > 0)
        std::printf(
            "particle update (4096 live of 16384 on the worker / plain copy of the live bytes, medians): "
            "%.3f  "
            "(target <= 4)\n",
            update / copy);
    std::printf("allocations per frame with trails active: %.3f  (target 0)\n", AllocationsPerFrame());
    benchmark::Shutdown();
    return 0;
}
