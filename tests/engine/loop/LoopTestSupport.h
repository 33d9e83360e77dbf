#pragma once
// Helpers for the frame-loop tests: a system that records what it is called for, and runs test code
// in a chosen phase of a chosen frame.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/loop/Application.h"

namespace looptest {

inline constexpr double kFrame = 1.0 / 60.0;

// "<what>@<frame>" lines, e.g. "inner end@3".
struct FrameLog {
    std::vector<std::string> lines;
    void Mark(const std::string& what) {
        lines.push_back(what + "@" + std::to_string(engine::Time::frameCount()));
    }
};

class Hooks : public engine::FrameSystem {
public:
    std::function<void()> beginFrame, update, draw, endOfFrame;
    std::function<void(float)> fixedStep;
    void BeginFrame() override {
        if (beginFrame) beginFrame();
    }
    void FixedStep(float dt) override {
        if (fixedStep) fixedStep(dt);
    }
    void Update(float) override {
        if (update) update();
    }
    void Draw() override {
        if (draw) draw();
    }
    void EndOfFrame() override {
        if (endOfFrame) endOfFrame();
    }
};

inline void RunFrames(engine::Application& app, int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) app.RunFrame(dt);
}

}  // namespace looptest
