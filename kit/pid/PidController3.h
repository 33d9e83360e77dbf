/*
 * Runs the shared PID step on three components at once, with one settings object and one memory
 * for the whole vector, so a component's error never affects another's output.
 */
#pragma once
// Vector PID controller: error = goal - current, per component.
#include "engine/core/Vector3.h"
#include "kit/pid/IPidController.h"
#include "kit/pid/PidStep.h"

namespace Orvell {

class PidController3 : public IPidController<engine::Vector3> {
public:
    explicit PidController3(const PidSettings& settings_) : settings(&settings_) {}
    PidController3(const PidSettings&&) = delete;  // would keep a dangling reference

    PidState<engine::Vector3> State() const override { return state; }
    engine::Vector3 ErrorSum() const override { return state.eSum; }
    engine::Vector3 PrevError() const override { return state.prevE; }
    void Restore(const PidState<engine::Vector3>& s) override { state = s; }
    void Reset() override {
        state = {};
        started = false;
    }
    void SetSettings(const PidSettings& s) override { settings = &s; }
    void SetSettings(const PidSettings&&) = delete;

    // With kp 2, ki and kd 0, x = (1, 0, 0) and r = (4, 0, 0) the output is (6, 0, 0).
    engine::Vector3 Update(engine::Vector3 x, engine::Vector3 r, float deltaTime) {
        return PidStep(*settings, state, started, r - x, deltaTime);
    }

private:
    PidState<engine::Vector3> state;
    const PidSettings* settings;
    bool started = false;
};

}  // namespace Orvell
