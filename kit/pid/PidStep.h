#pragma once
// The one update rule every controller shares, for a float or vector error e.
#include "kit/pid/PidSettings.h"
#include "kit/pid/PidState.h"

namespace Orvell {

template <class T>
T PidStep(const PidSettings& settings, PidState<T>& state, bool& started, T e, float dt) {
    // The integral term uses the sum as it stood before this step.
    T out = settings.kp * e + settings.ki * state.eSum;
    state.eSum = state.eSum + (e + state.prevE) * 0.5f * dt;
    // No derivative without a previous error, and no division by a zero step.
    if (dt > 0 && started) out = out + settings.kd * (e - state.prevE) / dt;
    started = true;
    state.prevE = e;
    return out;
}

}  // namespace Orvell
