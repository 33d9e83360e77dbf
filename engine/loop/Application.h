#pragma once
// The frame loop. main (or a platform callback) calls RunFrame once per frame; one frame is:
//   1. BeginFrame of every system
//   2. as many fixed steps as the scaled time is due (FixedStep of every system, Time::inFixedStep set)
//   3. Update of every system
//   4. the routine step (every running routine whose wait is over is resumed once)
//   5. Draw of every system
//   6. routines of ended owners are destroyed, then EndOfFrame of every system, then routines of
//      owners freed there
// Systems are called in ascending order (equal orders: in the order added). Physics is not stepped
// here; the game steps its worlds from its own FixedStep.
// The engine clock (Time) is global, so only one Application runs at a time; constructing one resets it.
#include <cstdint>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/core/Time.h"
#include "engine/loop/FrameSystem.h"
#include "engine/loop/Routine.h"
#include "engine/loop/RoutineRunner.h"

namespace engine {

struct ApplicationSettings {
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 0.3333333f;  // the most scaled time one frame may advance
    float timeScale = 1.0f;
};

class Application {
public:
    explicit Application(const ApplicationSettings& settings = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Not owned; the system must outlive its registration. Added or removed during a frame, a system
    // gets its calls from the next frame on (a removed one gets none after its removal).
    void AddSystem(FrameSystem* system, int order);
    void RemoveSystem(FrameSystem* system);

    // One engine frame for realDeltaSeconds of real time (headless: a fixed 1/60).
    // The scaled step is realDeltaSeconds x time scale, at most maximumDeltaTime.
    void RunFrame(double realDeltaSeconds);

    RoutineRunner& Routines() { return routines_; }
    RoutineHandle StartRoutine(Routine routine, RoutineOwner owner = {}) {
        return routines_.StartRoutine(std::move(routine), std::move(owner));
    }
    bool StopRoutine(RoutineHandle handle) { return routines_.StopRoutine(handle); }
    int StopRoutines(const LifetimeWatch& owner) { return routines_.StopRoutines(owner); }

    // Asks main to stop after the current frame.
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    int64_t FrameCount() const { return Time::frameCount(); }

private:
    struct Entry {
        FrameSystem* system;
        int order;
    };
    template <class Call>
    void CallSystems(Call&& call);
    void MergeAdded();

    std::vector<Entry> systems_;
    std::vector<Entry> added_;  // added during a frame
    bool inFrame_ = false;
    bool quitRequested_ = false;
    RoutineRunner routines_;  // declared last: routines die before anything else here
};

}  // namespace engine
