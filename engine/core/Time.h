#pragma once
// Engine clock. The Application is the only writer; everyone else reads.
#include <cstdint>

namespace engine {

struct TimeState {
    float deltaTime = 0;           // scaled frame step (or fixed step while inside a fixed step)
    float unscaledDeltaTime = 0;   // real frame step
    float fixedDeltaTime = 0.02f;  // fixed physics step
    float timeScale = 1;
    float maximumDeltaTime = 0.3333333f;  // most catch-up per frame
    double time = 0;                      // scaled time at the start of this frame
    double unscaledTime = 0;
    double fixedTime = 0;
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

class Time {
public:
    static float deltaTime() { return state_.inFixedStep ? state_.fixedDeltaTime : state_.deltaTime; }
    static float unscaledDeltaTime() { return state_.unscaledDeltaTime; }
    static float fixedDeltaTime() { return state_.fixedDeltaTime; }
    static float timeScale() { return state_.timeScale; }
    // Negative and NaN read as 0: a NaN scale would stop the clock for good.
    static void SetTimeScale(float s) { state_.timeScale = s > 0 ? s : 0; }
    static float maximumDeltaTime() { return state_.maximumDeltaTime; }
    static double time() { return state_.inFixedStep ? state_.fixedTime : state_.time; }
    static double unscaledTime() { return state_.unscaledTime; }
    static double fixedTime() { return state_.fixedTime; }
    static int64_t frameCount() { return state_.frameCount; }

    // For the Application and for tests.
    static TimeState& State() { return state_; }
    static void Reset() { state_ = TimeState{}; }

private:
    static inline TimeState state_{};
};

}  // namespace engine
