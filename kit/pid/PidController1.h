/*
 * Computes a control output from the gap between goal and current value; Update passes the stored
 * state to PidStep, which advances it in place, so each call counts as one time step.
 */
#pragma once
// Scalar PID controller: error = goal - current.
#include "kit/pid/IPidController.h"
#include "kit/pid/PidStep.h"

namespace Orvell {

class PidController1 : public IPidController<float> {
public:
    explicit PidController1(const PidSettings& settings_) : settings(&settings_) {}
    PidController1(const PidSettings&&) = delete;  // would keep a dangling reference

    PidState<float> State() const override { return state; }
    float ErrorSum() const override { return state.eSum; }
    float PrevError() const override { return state.prevE; }
    void Restore(const PidState<float>& s) override { state = s; }
    void Reset() override {
        state = {};
        started = false;
    }
    void SetSettings(const PidSettings& s) override { settings = &s; }
    void SetSettings(const PidSettings&&) = delete;

    float Update(float x, float r, float deltaTime) {
        return PidStep(*settings, state, started, r - x, deltaTime);
    }

private:
    PidState<float> state;
    const PidSettings* settings;
    // Stays false until the first Update, so PidStep adds no derivative while prevE holds no
    // measured error.
    bool started = false;
};

}  // namespace Orvell
