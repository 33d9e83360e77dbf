#include "game/effects/ParticleRenderer.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

// A copy keeps the scene settings of its base and starts without particles, like any fresh one.
ParticleRenderer::ParticleRenderer(const ParticleRenderer& o) : TriangleParticleRenderer(o) {}

// Waits here because the members the job works on are freed right after this body.
ParticleRenderer::~ParticleRenderer() {
    WaitForJob();
}

void ParticleRenderer::OnDestroy() {
    WaitForJob();
}

void ParticleRenderer::WaitForJob() {
    // The job holds pointers into this object: never free it under a running job.
    if (jobPending) jobRunning->wait(true, std::memory_order_acquire);
}

// Also restarts a running renderer: the old job must finish before the arrays it uses are resized.
void ParticleRenderer::ManualStart(const Settings& s) {
    WaitForJob();
    jobPending = false;
    settings = s;
    hasSettings = true;
    // At the limit, 21845 particles of 3 vertices make 65535 vertices.
    if (settings.particleCount > kMaxParticleCount) {
        engine::Log::Error("ParticleRenderer: particleCount " + std::to_string(settings.particleCount) +
                           " is more than 16-bit indices can address; using " +
                           std::to_string(kMaxParticleCount));
        settings.particleCount = kMaxParticleCount;
    } else if (settings.particleCount < 1) {
        engine::Log::Error("ParticleRenderer: particleCount " + std::to_string(settings.particleCount) +
                           " is below 1; no particles are drawn");
        settings.particleCount = 0;
    }
    if (settings.particleCount > 0) {
        InitParticles();
        TriangleParticleRenderer::ManualStart(positions.value, colors.value, radii.value, CalcBounds(),
                                              nullptr);
    } else {
        // An empty positions array is the sign by which Emit, Clear and ManualUpdate return early.
        for (auto* list : {&positions.value, &velocities.value}) list->clear();
        colors->clear();
        radii->clear();
        requests->clear();
    }
    updateAction.value = [this] { UpdateParticles(); };
}

void ParticleRenderer::InitParticles() {
    const auto n = static_cast<size_t>(settings.particleCount);
    positions.value.assign(n, settings.invisiblePosition);
    velocities.value.assign(n, TerminalVelocity());
    radii.value.assign(n, 0.0f);
    colors.value.assign(n, engine::Color32(0, 0, 0, 0));
    requests.value.assign(n, EmitRequest{});
    requestCount = 0;
    clearRequested = false;
    nextIndex = 0;
    liveCount = drawnCount = drawnBefore = uploadCount = 0;
}

// Gravity divided by the damping rate. The 0.01 floor avoids a division by zero: with the fallback
// gravity, a resistance of 1 gives -9.81 and a resistance of 0 gives -981.
engine::Vector3 ParticleRenderer::TerminalVelocity() const {
    engine::Vector3 gravity(0, -9.81f, 0);
    if (engine::Scene* scene = GetNode() ? GetNode()->GetScene() : nullptr)
        if (auto* world = scene->GetSystem<engine::PhysicsWorld>()) gravity = world->Gravity();
    return gravity / std::max(settings.airResistance, 0.01f);
}

engine::Bounds ParticleRenderer::CalcBounds() const {
    const engine::Camera* cam = camera.Get();
    return TriangleParticleRenderer::CalcBounds(cam ? cam->farClipPlane : 1000.0f);
}

void ParticleRenderer::Emit(engine::Vector3 position, engine::Vector3 velocity, engine::Color32 color,
                            float particleRadius) {
    if (!Visible() || positions->empty()) return;
    const EmitRequest request{position, velocity, color, particleRadius};
    if (!jobPending) {
        WriteSlot(request);
        return;
    }
    std::vector<EmitRequest>& ring = requests.value;
    ring[static_cast<size_t>(requestCount % static_cast<int32_t>(ring.size()))] = request;
    // Past the ring's length only the newest emissions matter; the count keeps the cursor right.
    requestCount = requestCount + 1 == 2 * settings.particleCount ? settings.particleCount : requestCount + 1;
}

void ParticleRenderer::WriteSlot(const EmitRequest& r) {
    const auto i = static_cast<size_t>(nextIndex);
    positions.value[i] = r.position;
    velocities.value[i] = r.velocity;
    colors.value[i] = r.color;
    radii.value[i] = r.radius;
    if (++nextIndex >= settings.particleCount) nextIndex = 0;
    liveCount = std::min(liveCount + 1, settings.particleCount);
}

void ParticleRenderer::Clear() {
    if (!hasSettings || positions->empty()) return;
    if (!jobPending) {
        ClearNow();
        return;
    }
    clearRequested = true;
    requestCount = 0;  // emissions before the clear are parked by it anyway
}

void ParticleRenderer::ClearNow() {
    std::fill(positions.value.begin(), positions.value.end(), settings.invisiblePosition);
    std::fill(velocities.value.begin(), velocities.value.end(), engine::Vector3(0, 0, 0));
    nextIndex = 0;
    liveCount = 0;
}

// The clear goes first because any emissions still counted were made after it.
void ParticleRenderer::ApplyRequests() {
    if (clearRequested) ClearNow();
    clearRequested = false;
    const int32_t n = settings.particleCount;
    if (requestCount > n) {
        // The ring overwrote the oldest requests; each of them took a slot all the same.
        nextIndex = (nextIndex + requestCount - n) % n;
        // With 100 particles, the cursor at 10 and 130 requests, the cursor skips 30 to reach 40.
        // Writing starts at ring entry 30, the oldest one left, and 100 writes bring the cursor
        // round to 40 again.
        const int32_t first = requestCount % n;
        for (int32_t k = 0; k < n; ++k) WriteSlot(requests.value[static_cast<size_t>((first + k) % n)]);
    } else {
        for (int32_t k = 0; k < requestCount; ++k) WriteSlot(requests.value[static_cast<size_t>(k)]);
    }
    requestCount = 0;
}

void ParticleRenderer::ManualUpdate(float deltaTime, Orvell::SimpleThreadPool* threadPool) {
    if (!Visible() || positions->empty()) return;
    if (jobPending) {
        // The owner waits at the start of the frame already; waiting again returns at once.
        if (threadPool) threadPool->Wait();
        WaitForJob();
        jobPending = false;
    }
    ApplyRequests();
    SetBounds(CalcBounds());
    lastDeltaTime = deltaTime;
    if (threadPool) {
        TriangleParticleRenderer::ManualUpdate(static_cast<size_t>(uploadCount),
                                               static_cast<size_t>(drawnCount));
        jobRunning->store(true, std::memory_order_relaxed);
        jobPending = threadPool->AddJob(updateAction.value);
        if (!jobPending) jobRunning->store(false, std::memory_order_relaxed);
    } else {
        UpdateParticles();
        TriangleParticleRenderer::ManualUpdate(static_cast<size_t>(uploadCount),
                                               static_cast<size_t>(drawnCount));
    }
}

void ParticleRenderer::UpdateParticles() {
    const float dt = lastDeltaTime;
    const float k = std::clamp(1 - dt * settings.airResistance, 0.0f, 1.0f);
    const float s = 1 - std::clamp(dt * settings.decay, 0.0f, 1.0f);
    const int32_t n = settings.particleCount;
    engine::Vector3* p = positions.value.data();
    engine::Vector3* v = velocities.value.data();
    float* r = radii.value.data();
    int32_t first = (nextIndex - liveCount + n) % n;
    // The live slots, in at most two runs of the ring.
    auto integrate = [&](int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) {
            v[i] = v[i] * k;
            p[i] = p[i] + dt * v[i];
            r[i] = r[i] * s;
        }
    };
    const int32_t tail = std::min(liveCount, n - first);
    integrate(first, first + tail);
    integrate(0, liveCount - tail);
    // The oldest ones that shrank to nothing leave; all shrink alike, so the rest soon follow.
    while (liveCount > 0 && !(r[first] >= kGoneRadius)) {
        if (++first == n) first = 0;
        --liveCount;
    }
    // The vertex array holds what the upload before last showed (the mesh and it trade places).
    FillRing(positions.value, colors.value, radii.value, static_cast<size_t>(first),
             static_cast<size_t>(liveCount), static_cast<size_t>(drawnBefore), settings.invisiblePosition);
    uploadCount = std::max(liveCount, drawnCount);
    drawnBefore = drawnCount;
    drawnCount = liveCount;
    jobRunning->store(false, std::memory_order_release);
    jobRunning->notify_all();
}
