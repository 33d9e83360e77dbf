#pragma once
// Estimates a body's acceleration from a ring of its past velocities: the change over the last
// `capacity` samples. Zero until the ring is full; starts over when the target changes.
#include <cstdint>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Object.h"

class AccelEstimator {
public:
    AccelEstimator(int32_t capacity, float deltaTime);

    void Update(engine::Rigidbody* target);
    engine::Vector3 EstimatedAccel() const { return estimatedAccel_; }

private:
    engine::Vector3 estimatedAccel_;
    std::vector<engine::Vector3> velocities_;
    int32_t position_ = 0;
    int32_t count_ = 0;
    engine::Ref<engine::Rigidbody> currentTarget_;
    const engine::Rigidbody* currentTargetRaw_ = nullptr;  // identity, also once the body is gone
    float deltaTime_ = 0;
};
