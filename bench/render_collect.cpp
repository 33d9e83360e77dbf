// One rendered frame's gathering work: finding the cameras, the light and the renderers, bringing
// world transforms up to date and building the sorted draw list, for 2 072 renderers on nodes four
// levels deep of which a quarter move every frame. The meshes are empty, so the GL device skips
// every draw and what is left is the gathering itself (plus a sky and a clear).
// The reference does the least such a frame needs on flat arrays: the world matrix of every node
// from its parent's, and a sort of the draw keys. Prints (renderer frame) / (reference) and the
// heap allocations per frame (the target is none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/support/MedianReporter.h"
#include "engine/core/Log.h"
#include "engine/core/Matrix4x4.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "tests/support/AllocationCounter.h"

namespace {

using namespace engine;

// 8 roots with 6 children each, three levels down: 8 + 48 + 288 + 1 728 = 2 072 nodes.
constexpr int kRoots = 8;
constexpr int kFanOut = 6;
constexpr int kDepth = 4;
constexpr int kFrames = 200;

Vector3 Wobble(int i, int frame) {
    const float t = 0.05f * static_cast<float>(frame) + 0.37f * static_cast<float>(i);
    return {0.2f * std::sin(t), 0.1f * std::cos(t), 1.5f};
}

struct RenderedScene {
    std::unique_ptr<Display> display;
    std::unique_ptr<Renderer> renderer;
    SceneManager manager;
    std::vector<Node*> nodes;  // creation order: parents before children
    std::vector<Node*> moving;
    int frame = 0;

    bool Open() {
        // The software GL draws on this thread: no waits on its workers in the figures.
        setenv("LP_NUM_THREADS", "0", 0);
        Screen::Reset();
        DisplayOptions o;
        o.headless = true;
        o.width = 32;
        o.height = 32;
        display = CreateHeadlessDisplay(o);
        if (!display) return false;
        renderer = CreateRenderer(*display, BRAWNFIRE_CONTENT_DIR "/shaders");
        if (renderer->IsNull()) return false;
        // A small atlas: clearing it is GL work, not gathering.
        renderer->Quality().shadowResolution = 64;
        Scene* scene = manager.CreateScene("Bench");
        Node* camNode = scene->CreateNode("Camera");
        camNode->SetLocalPosition({0, 5, -30});
        camNode->AddComponent<Camera>();
        Node* lightNode = scene->CreateNode("Light");
        lightNode->SetLocalRotation(Quaternion::Euler(50, -30, 0));
        lightNode->AddComponent<Light>();
        auto empty = std::make_shared<Mesh>("Empty");
        for (int r = 0; r < kRoots; ++r) Grow(*scene, nullptr, 1, r, empty);
        for (size_t i = 0; i < nodes.size(); i += 4) moving.push_back(nodes[i]);
        return true;
    }
    void Grow(Scene& scene, Node* parent, int level, int index, const std::shared_ptr<Mesh>& mesh) {
        Node* n = scene.CreateNode("N", parent);
        n->SetLocalPosition(Wobble(index, 0));
        n->AddComponent<MeshFilter>()->mesh = mesh;
        n->AddComponent<MeshRenderer>();
        nodes.push_back(n);
        if (level < kDepth)
            for (int c = 0; c < kFanOut; ++c) Grow(scene, n, level + 1, c, mesh);
    }
    void Frame() {
        ++frame;
        for (size_t i = 0; i < moving.size(); ++i) {
            moving[i]->SetLocalPosition(Wobble(static_cast<int>(i), frame));
            moving[i]->SetLocalRotation(Quaternion::Euler(0, static_cast<float>(frame % 360), 0));
        }
        renderer->Render(manager);
    }
};

// The same nodes as plain records, parents first.
struct FlatScene {
    struct Item {
        int parent;
        Vector3 position;
        Quaternion rotation;
        Matrix4x4 world;
    };
    struct Key {
        uint64_t key;
        int item;
    };
    std::vector<Item> items;
    std::vector<Key> keys;
    int frame = 0;

    FlatScene() {
        for (int r = 0; r < kRoots; ++r) Grow(-1, 1, r);
        keys.resize(items.size());
    }
    void Grow(int parent, int level, int index) {
        items.push_back({parent, Wobble(index, 0), Quaternion::Identity(), Matrix4x4::Identity()});
        const int self = static_cast<int>(items.size()) - 1;
        if (level < kDepth)
            for (int c = 0; c < kFanOut; ++c) Grow(self, level + 1, c);
    }
    void Frame() {
        ++frame;
        for (size_t i = 0, m = 0; i < items.size(); i += 4, ++m) {
            items[i].position = Wobble(static_cast<int>(m), frame);
            items[i].rotation = Quaternion::Euler(0, static_cast<float>(frame % 360), 0);
        }
        for (size_t i = 0; i < items.size(); ++i) {
            Item& it = items[i];
            Matrix4x4 local = Matrix4x4::TRS(it.position, it.rotation, Vector3::One());
            it.world = it.parent < 0 ? local : items[static_cast<size_t>(it.parent)].world * local;
            const float depth = it.world.MultiplyPoint3x4(Vector3::Zero()).z;
            keys[i] = {static_cast<uint64_t>(std::max(depth + 1000.0f, 0.0f) * 1000.0f), static_cast<int>(i)};
        }
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.key < b.key; });
        benchmark::DoNotOptimize(keys.data());
    }
};

void BM_RendererFrame(benchmark::State& state) {
    RenderedScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no headless OpenGL here");
        return;
    }
    for (int i = 0; i < 10; ++i) scene.Frame();  // buffers reach their size
    long allocations = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        scene.Frame();
        g_counting = false;
        allocations += g_allocations;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_FlatReference(benchmark::State& state) {
    FlatScene scene;
    for (auto _ : state) scene.Frame();
}

BENCHMARK(BM_FlatReference)
    ->Name("FlatReference")
    ->Iterations(kFrames)
    ->Repetitions(9)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RendererFrame)
    ->Name("RendererFrame")
    ->Iterations(kFrames)
    ->Repetitions(9)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleEcho(false);
    bench::MedianReporter reporter;
    bench::RunInterleaved(argc, argv, reporter);
    const double flat = reporter.Median("FlatReference"), ours = reporter.Median("RendererFrame");
    if (flat > 0 && ours > 0)
        std::printf(
            "render gathering (renderer frame / flat reference, medians): %.2f  (%.1f us per frame)\n",
            ours / flat, ours);
    benchmark::Shutdown();
    return 0;
}
