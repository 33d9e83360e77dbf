#pragma once
// Gains of a PID controller. Controllers refer to a settings object instead of copying it, so
// several controllers (say both legs of an enemy) can share one and see its changes at once.
#include "engine/core/Fields.h"

namespace Orvell {

struct PidSettings {
    float kp = 0;
    float ki = 0;
    float kd = 0;

    PidSettings() = default;
    PidSettings(float kp_, float ki_, float kd_) : kp(kp_), ki(ki_), kd(kd_) {}

    void Fields(engine::FieldVisitor& v) {
        engine::Visit(v, "kp", kp);
        engine::Visit(v, "ki", ki);
        engine::Visit(v, "kd", kd);
    }
};

}  // namespace Orvell
