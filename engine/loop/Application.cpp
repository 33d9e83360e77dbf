#include "engine/loop/Application.h"

#include <algorithm>
#include <exception>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Scaled and fixed time are sums of float steps; a step due within this margin runs now.
constexpr double kFixedSlack = 1e-7;
constexpr size_t kReserve = 32;
}  // namespace

FrameSystem::~FrameSystem() = default;

Application::Application(const ApplicationSettings& settings) {
    // The reset comes first because it would wipe the settings written below.
    Time::Reset();
    TimeState& t = Time::State();
    t.fixedDeltaTime = settings.fixedDeltaTime;
    t.maximumDeltaTime = settings.maximumDeltaTime;
    Time::SetTimeScale(settings.timeScale);
    systems_.reserve(kReserve);
    added_.reserve(kReserve);
}

Application::~Application() {
    routines_.StopAllRoutines();
}

void Application::AddSystem(FrameSystem* system, int order) {
    if (!system) return;
    for (const Entry& e : systems_)
        if (e.system == system) return;
    for (const Entry& e : added_)
        if (e.system == system) return;
    // Outside a frame the entry is merged at once; inside one it waits, so CallSystems does not
    // see the list reallocate or reorder.
    added_.push_back(Entry{system, order});
    if (!inFrame_) MergeAdded();
}

void Application::RemoveSystem(FrameSystem* system) {
    // Nulling keeps the indices of a running CallSystems loop valid.
    for (Entry& e : systems_)
        if (e.system == system) e.system = nullptr;
    std::erase_if(added_, [&](const Entry& e) { return e.system == system; });
    if (!inFrame_) std::erase_if(systems_, [](const Entry& e) { return e.system == nullptr; });
}

void Application::MergeAdded() {
    std::erase_if(systems_, [](const Entry& e) { return e.system == nullptr; });
    if (added_.empty()) return;
    systems_.insert(systems_.end(), added_.begin(), added_.end());
    added_.clear();
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
}

template <class Call>
void Application::CallSystems(Call&& call) {
    // A failing system is logged and the frame goes on.
    for (size_t i = 0; i < systems_.size(); ++i) {
        // Read anew on each pass, so a system removed by an earlier one in this phase is skipped.
        FrameSystem* system = systems_[i].system;
        if (!system) continue;
        try {
            call(*system);
        } catch (const std::exception& e) {
            Log::Exception(e.what());
        } catch (...) {
            Log::Exception("Unknown exception in a frame system");
        }
    }
}

void Application::RunFrame(double realDeltaSeconds) {
    BRAWNFIRE_ASSERT(!inFrame_, "Application::RunFrame called from inside a frame");
    if (inFrame_) {
        Log::Error("Application::RunFrame called from inside a frame");
        return;
    }
    inFrame_ = true;
    TimeState& t = Time::State();
    const double real = realDeltaSeconds > 0 ? realDeltaSeconds : 0;  // also catches NaN
    t.frameCount += 1;
    t.unscaledDeltaTime = static_cast<float>(real);
    t.unscaledTime += real;
    t.deltaTime = static_cast<float>(std::min(real * t.timeScale, static_cast<double>(t.maximumDeltaTime)));
    t.time += t.deltaTime;

    CallSystems([](FrameSystem& s) { s.BeginFrame(); });

    const double fixed = t.fixedDeltaTime;
    if (fixed > 0) {
        t.inFixedStep = true;
        while (t.fixedTime + fixed <= t.time + kFixedSlack) {
            t.fixedTime += fixed;
            const float dt = t.fixedDeltaTime;
            CallSystems([dt](FrameSystem& s) { s.FixedStep(dt); });
        }
        t.inFixedStep = false;
    }

    const float dt = t.deltaTime;
    CallSystems([dt](FrameSystem& s) { s.Update(dt); });
    routines_.Step();
    CallSystems([](FrameSystem& s) { s.Draw(); });
    routines_.StopOrphanedRoutines();
    CallSystems([](FrameSystem& s) { s.EndOfFrame(); });
    // Owners freed just now (destroyed objects, unloaded scenes) take their routines with them.
    routines_.StopOrphanedRoutines();

    MergeAdded();
    inFrame_ = false;
}

}  // namespace engine
