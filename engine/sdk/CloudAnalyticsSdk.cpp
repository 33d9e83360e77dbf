/*
 * Runs the dependency check in one of two ways and writes events and user properties to the log.
 * The check either sleeps on its own thread or, with the game clock or without threads, waits in
 * the pending fields until Advance has counted its delay down. Both ways honour the shared gate,
 * which can hold back completion. WaitForDependencyCheck ends either kind, and it runs before each
 * new check and in the destructor, so at most one check is outstanding.
 */
#include "engine/sdk/CloudAnalyticsSdk.h"

#include "engine/core/Threads.h"
#include "engine/sdk/EventLog.h"
#include "engine/storage/JsonFields.h"

namespace engine::sdk {

const char* ToString(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators.
    return "UnavailableOther";
}

CloudAnalyticsSdk::CloudAnalyticsSdk(EventLog* log) : log_(log) {}

CloudAnalyticsSdk::~CloudAnalyticsSdk() {
    // Destroying a std::thread that is still joinable ends the program, so the check is joined
    // first. A pending game-clock check calls back from here.
    WaitForDependencyCheck();
}

void CloudAnalyticsSdk::HoldDependencyCheck() {
    std::lock_guard lock(gate_->mutex);
    gate_->held = true;
}

void CloudAnalyticsSdk::ReleaseDependencyCheck() {
    {
        std::lock_guard lock(gate_->mutex);
        gate_->held = false;
    }
    // Notified after the lock is dropped, so the woken thread can take the mutex straight away.
    gate_->released.notify_all();
}

void CloudAnalyticsSdk::WaitForDependencyCheck() {
    // A game-clock check completes at once here, however much of its delay is left.
    if (pendingDone_) {
        ReleaseDependencyCheck();
        CheckDone done = std::move(pendingDone_);
        pendingDone_ = nullptr;
        done(pendingStatus_);
    }
    // With nothing to join the gate is left alone, so a hold set ahead of the first check stays in
    // force.
    if (!checkThread_.joinable()) return;
    // The gate must open before the join, or a held check would never finish and this would block
    // forever. The check thread itself must not get here, as a thread cannot join itself.
    ReleaseDependencyCheck();
    checkThread_.join();
}

bool CloudAnalyticsSdk::CheckAndFixDependenciesAsync(CheckDone done, std::string* why) {
    if (failCheckStart_) {
        if (why) *why = "dependency check could not be started (failure requested)";
        return false;
    }
    WaitForDependencyCheck();
    ++checksStarted_;
    // Without threads the delay is counted on the main thread too.
    if (gameClock_ || !ThreadsAvailable()) {
        // pendingDone_ also marks that a check is waiting, so an empty callback is replaced by one
        // that does nothing.
        pendingDone_ = done ? std::move(done) : [](DependencyStatus) {};
        pendingStatus_ = checkResult_;
        // Milliseconds become seconds: 20 ms is 0.02, so steps of 0.016 leave 0.004 after the
        // first Advance and complete on the second.
        pendingSeconds_ = std::chrono::duration<double>(checkDelay_).count();
        return true;
    }
    // The thread gets its own copies: nothing of the SDK object is touched off the main thread.
    checkThread_ =
        std::thread([delay = checkDelay_, status = checkResult_, gate = gate_, done = std::move(done)] {
            std::this_thread::sleep_for(delay);
            {
                std::unique_lock lock(gate->mutex);
                gate->released.wait(lock, [&] { return !gate->held; });
            }
            // Called with the gate's mutex already released, so the callback may hold or release
            // the gate without deadlock.
            if (done) done(status);
        });
    return true;
}

void CloudAnalyticsSdk::Advance(double seconds) {
    if (!pendingDone_) return;
    pendingSeconds_ -= seconds;
    if (pendingSeconds_ > 0) return;
    {
        std::lock_guard lock(gate_->mutex);
        // The callback stays pending with its delay used up, so the first Advance after the
        // release completes it.
        if (gate_->held) return;
    }
    CheckDone done = std::move(pendingDone_);
    // Cleared before the call, so the callback can start another check without this one being
    // completed again.
    pendingDone_ = nullptr;
    done(pendingStatus_);
}

bool CloudAnalyticsSdk::LogEvent(std::string_view name) {
    if (log_) log_->Append("cloud", "event", name, nlohmann::ordered_json::object());
    return true;
}

bool CloudAnalyticsSdk::LogEvent(std::string_view name,
                                 std::span<const std::optional<CloudParameter>> parameters) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& p : parameters) {
        if (!p) continue;
        // Each value keeps its own JSON type (integer, double or text); a repeated name keeps the
        // last value.
        std::visit([&](const auto& v) { params[p->name] = v; }, p->value);
    }
    if (log_) log_->Append("cloud", "event", name, params);
    return true;
}

bool CloudAnalyticsSdk::SetUserProperty(std::string_view name, std::string_view value, std::string* why) {
    if (failUserProperties_) {
        if (why) *why = "user property refused (failure requested)";
        return false;
    }
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    params["value"] = value;
    if (log_) log_->Append("cloud", "user_property", name, params);
    return true;
}

}  // namespace engine::sdk
