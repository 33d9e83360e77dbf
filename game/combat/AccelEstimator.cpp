/*
 * Keeps one slot of the ring for two uses: once the ring is full, the slot about to be overwritten
 * holds the oldest velocity, so it is compared first and replaced after.
 */
#include "game/combat/AccelEstimator.h"

#include <algorithm>

AccelEstimator::AccelEstimator(int32_t capacity, float deltaTime)
    : velocities_(static_cast<size_t>(std::max(1, capacity))), deltaTime_(deltaTime) {}

void AccelEstimator::Update(engine::Rigidbody* target) {
    // The raw pointer notices a different target; the emptied reference notices a new body at a
    // dead one's address.
    if (target != currentTargetRaw_ || (target && !currentTarget_)) {
        position_ = 0;
        count_ = 0;
        currentTarget_ = target;
        currentTargetRaw_ = target;
        estimatedAccel_ = {};
    }
    if (!target) return;
    const int32_t capacity = static_cast<int32_t>(velocities_.size());
    engine::Vector3 v = target->Velocity();
    engine::Vector3& slot = velocities_[static_cast<size_t>(position_)];
    if (count_ < capacity) {
        ++count_;
    } else {
        // With capacity 5 and a step of 0.02, a velocity change of 2 gives 2 / 0.1 = 20.
        estimatedAccel_ = (v - slot) / (deltaTime_ * static_cast<float>(capacity));
    }
    slot = v;
    position_ = (position_ + 1) % capacity;
}
