#pragma once
// The bullet trails: a fixed ring of particles integrated once per rendered frame on the worker
// pool and drawn as one mesh of one triangle per particle. Only the live part of the ring costs
// anything: the slots from the oldest particle not yet shrunk to nothing up to the newest are
// integrated, packed into the front of the mesh, uploaded and drawn.
//
// Threads: from the AddJob in ManualUpdate until the next ManualUpdate the particle arrays belong
// to the job. Emit and Clear made in that window (bullets' frame work, fixed steps, a level load)
// are recorded and applied in call order at the next ManualUpdate, before the next job is queued.
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Vector3.h"
#include "kit/rendering/TriangleParticleRenderer.h"
#include "kit/threading/SimpleThreadPool.h"

class ParticleRenderer : public Orvell::TriangleParticleRenderer {
    ENGINE_COMPONENT(ParticleRenderer)

    struct Settings {
        engine::Vector3 invisiblePosition{0, -1000, 0};
        int32_t particleCount = 100;
        float airResistance = 1;  // 1/s, velocity damping
        float decay = 1;          // 1/s, radius shrink
        void Fields(engine::FieldVisitor& v) {
            Visit(v, "invisiblePosition", invisiblePosition);
            Visit(v, "particleCount", particleCount);
            Visit(v, "airResistance", airResistance);
            Visit(v, "decay", decay);
        }
    };
    // 3 vertices per particle must stay addressable by 16-bit indices.
    static constexpr int32_t kMaxParticleCount = 21845;
    // A particle shrunk below this radius (world units, under a pixel at any distance the camera
    // sees trails from) is gone.
    static constexpr float kGoneRadius = 0.0005f;

    ParticleRenderer() = default;
    ParticleRenderer(const ParticleRenderer& o);
    ~ParticleRenderer() override;

    // A count above kMaxParticleCount is lowered to it, with an error in the log.
    void ManualStart(const Settings& settings);
    // With a pool: uploads what the previous job left, applies the emissions and clears recorded
    // since, and queues the next job. Without one: integrates and uploads on the calling thread.
    void ManualUpdate(float deltaTime, Orvell::SimpleThreadPool* threadPool);
    // Dropped while hidden or before start; overwrites the oldest slot of the ring.
    void Emit(engine::Vector3 position, engine::Vector3 velocity, engine::Color32 color,
              float particleRadius);
    // Parks every particle and restarts the ring at slot 0; radii and colours stay.
    void Clear();
    void OnDestroy() override;

    // Main thread, for inspection; read the arrays only while no job runs (after the pool's Wait).
    const Settings& GetSettings() const { return settings; }
    bool HasParticles() const { return !positions->empty(); }
    int32_t NextIndex() const { return nextIndex; }
    // Slots that may hold a live particle, ending just before NextIndex (read after the pool's Wait).
    int32_t LiveCount() const { return liveCount; }
    // Particles the mesh draws now.
    int32_t DrawnCount() const { return drawnCount; }
    bool JobPending() const { return jobPending; }
    const std::vector<engine::Vector3>& Positions() const { return positions.value; }
    const std::vector<engine::Vector3>& Velocities() const { return velocities.value; }
    const std::vector<engine::Color32>& Colors() const { return colors.value; }
    const std::vector<float>& Radii() const { return radii.value; }

private:
    struct EmitRequest {
        engine::Vector3 position, velocity;
        engine::Color32 color;
        float radius = 0;
    };

    void InitParticles();
    void UpdateParticles();
    engine::Vector3 TerminalVelocity() const;
    engine::Bounds CalcBounds() const;
    void WriteSlot(const EmitRequest& request);
    void ClearNow();
    void ApplyRequests();
    void WaitForJob();

    engine::RuntimeOnly<std::vector<engine::Vector3>> positions;
    engine::RuntimeOnly<std::vector<engine::Vector3>> velocities;
    engine::RuntimeOnly<std::vector<engine::Color32>> colors;
    engine::RuntimeOnly<std::vector<float>> radii;
    Settings settings;
    bool hasSettings = false;
    int32_t nextIndex = 0;
    int32_t liveCount = 0;
    // Written by the update (the job) for the next upload: what the mesh draws, and how many
    // particles' vertices changed (those drawn now and those drawn before that were hidden).
    int32_t drawnCount = 0;
    int32_t drawnBefore = 0;  // drawn the update before: what the vertex array shows now
    int32_t uploadCount = 0;
    float lastDeltaTime = 0;
    engine::RuntimeOnly<Orvell::SimpleThreadPool::Job> updateAction;

    // Requests made while the job owns the arrays: a clear, then emissions in call order. Only the
    // last particleCount emissions can survive, so the ring of requests is particleCount long.
    engine::RuntimeOnly<std::vector<EmitRequest>> requests;
    int32_t requestCount = 0;  // emissions recorded, may exceed the ring's length
    bool clearRequested = false;
    bool jobPending = false;
    engine::RuntimeOnly<std::atomic<bool>> jobRunning;
};
