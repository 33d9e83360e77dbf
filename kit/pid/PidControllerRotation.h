#pragma once
// Orientation PID controller. The error is the world-space rotation from the body's natural
// orientation to the goal, as axis times full angle (radians, the shorter way round); the output
// is a world-space torque for the caller to apply.
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "kit/pid/IPidController.h"

namespace Orvell {

class PidControllerRotation : public IPidController<engine::Vector3> {
public:
    // localToNatural: the body's local frame relative to its natural (controlled) frame.
    PidControllerRotation(const PidSettings& settings_, engine::Quaternion localToNatural_)
        : localToNatural(localToNatural_), settings(&settings_) {}
    explicit PidControllerRotation(const PidSettings& settings_)
        : PidControllerRotation(settings_, engine::Quaternion::Identity()) {}
    PidControllerRotation(const PidSettings&&, engine::Quaternion) = delete;  // would dangle
    PidControllerRotation(const PidSettings&&) = delete;

    PidState<engine::Vector3> State() const override { return state; }
    engine::Vector3 ErrorSum() const override { return state.eSum; }
    engine::Vector3 PrevError() const override { return state.prevE; }
    // The goal world orientation of the last update (identity before the first).
    engine::Quaternion LastGoal() const { return goal; }
    void Restore(const PidState<engine::Vector3>& s) override { state = s; }
    void Reset() override {
        state = {};
        started = false;
    }
    void SetSettings(const PidSettings& s) override { settings = &s; }
    void SetSettings(const PidSettings&&) = delete;

    // x: current world orientation, r: goal world orientation, updateRatio: factor on the error.
    engine::Vector3 Update(engine::Quaternion x, engine::Quaternion r, float deltaTime, float updateRatio);

private:
    // Axis times full signed angle in [-PI, PI); a half turn comes out as -PI.
    static engine::Vector3 Log(engine::Quaternion q);
    void LogTrace(engine::Quaternion x, engine::Quaternion r, engine::Quaternion q,
                  engine::Vector3 out) const;

    engine::Quaternion localToNatural;
    const PidSettings* settings;
    PidState<engine::Vector3> state;
    engine::Quaternion goal = engine::Quaternion::Identity();
    bool started = false;
};

}  // namespace Orvell
