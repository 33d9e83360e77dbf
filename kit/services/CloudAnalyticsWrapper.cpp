/*
 * Forwards the kit's events and user properties to the cloud analytics SDK, after starting that
 * SDK's asynchronous dependency check in the constructor. The check's callback writes its outcome
 * into a shared CheckState, and Initializing() and Ready() read it from there; the first such read
 * after the check has ended also logs the result. Sending does not wait for the check: SendEvent()
 * and SendUserProperty() go to the SDK whenever its pointer is not null, so a caller that wants to
 * wait asks Ready() first.
 */
#include "kit/services/CloudAnalyticsWrapper.h"

#include <chrono>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Orvell::HyperCasual {

using engine::sdk::CloudAnalyticsSdk;
using engine::sdk::CloudParameter;
using engine::sdk::DependencyStatus;

CloudAnalyticsWrapper::CloudAnalyticsWrapper(bool isDummy, CloudAnalyticsSdk* sdk)
    : sdk_(sdk), state_(std::make_shared<CheckState>()) {
    if (isDummy) {
        state_->completionLogged = true;  // nothing starts, so nothing ends
        return;
    }
    // Set before the check starts, because the callback may run on its own thread before the call
    // below returns, and its false must be the last write.
    state_->initializing = true;
    state_->startedAt = engine::Time::unscaledTime();
    if (!sdk_) {
        engine::Log::Exception("CloudAnalyticsWrapper: no cloud analytics SDK to start");
        state_->initializing = false;
        state_->completionLogged = true;
        return;
    }
    auto start = std::chrono::steady_clock::now();
    std::string why;
    bool started = sdk_->CheckAndFixDependenciesAsync(
        [state = state_, start](DependencyStatus status) {
            std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
            state->secondsTaken.store(taken.count(), std::memory_order_relaxed);
            state->status.store(static_cast<int>(status), std::memory_order_relaxed);
            state->ready.store(status == DependencyStatus::Available, std::memory_order_release);
            // Stored last with release order: a reader that sees false through an acquire load
            // also sees the status, the duration and the ready flag written above. Stored earlier,
            // it could let Ready() return false for a check that had succeeded.
            state->initializing.store(false, std::memory_order_release);
        },
        &why);
    if (!started) {
        engine::Log::Exception("CloudAnalyticsWrapper: dependency check failed to start: " + why);
        // No completion is expected now, so the check counts as ended and ready stays false.
        state_->initializing = false;
        state_->completionLogged = true;
    }
}

bool CloudAnalyticsWrapper::Initializing() const {
    bool initializing = state_->initializing.load(std::memory_order_acquire);
    if (!initializing) LogCompletionOnce();
    return initializing;
}

bool CloudAnalyticsWrapper::Ready() const {
    if (state_->initializing.load(std::memory_order_acquire)) return false;
    LogCompletionOnce();
    return state_->ready.load(std::memory_order_acquire);
}

void CloudAnalyticsWrapper::LogCompletionOnce() const {
    CheckState& s = *state_;
    if (s.completionLogged) return;
    s.completionLogged = true;
    auto status = static_cast<DependencyStatus>(s.status.load(std::memory_order_relaxed));
    // End time on the engine's unscaled clock, rebuilt from the start and the measured duration: a
    // start at 2.5 s and a check of 0.75 s give 3.25.
    double t = s.startedAt + s.secondsTaken.load(std::memory_order_relaxed);
    engine::Log::Info("CloudAnalyticsWrapper: CheckAndFixDependenciesAsync ended: realtime=" +
                      engine::Format::F(t, 3) + " status=" + engine::sdk::ToString(status));
    if (status != DependencyStatus::Available)
        engine::Log::Error(std::string("CloudAnalyticsWrapper: dependencies are in error: status=") +
                           engine::sdk::ToString(status));
}

std::optional<CloudParameter> CloudAnalyticsWrapper::CreateCloudParameter(const Analytics::Param& src) {
    std::string name;
    switch (src.Type()) {
        case Analytics::ParamType::LevelName:
            name = CloudAnalyticsSdk::kParameterLevelName;
            break;
        case Analytics::ParamType::Index:
            name = CloudAnalyticsSdk::kParameterIndex;
            break;
        case Analytics::ParamType::Custom:
            name = src.CustomName();
            break;
        default:
            return std::nullopt;
    }
    if (name.empty()) return std::nullopt;
    switch (src.ValueType()) {
        case Analytics::ValueType::Int:
            return CloudParameter{std::move(name), src.IntValue()};
        case Analytics::ValueType::Float:
            return CloudParameter{std::move(name), src.FloatValue()};
        case Analytics::ValueType::String:
            return CloudParameter{std::move(name), src.StringValue()};
    }
    return std::nullopt;
}

void CloudAnalyticsWrapper::SendEvent(const Analytics::Event& data) {
    if (!sdk_) return;
    std::string name;
    switch (data.Type()) {
        case Analytics::EventType::AppOpen:
            name = CloudAnalyticsSdk::kEventAppOpen;
            break;
        case Analytics::EventType::LevelStart:
            name = CloudAnalyticsSdk::kEventLevelStart;
            break;
        case Analytics::EventType::LevelEnd:
            name = CloudAnalyticsSdk::kEventLevelEnd;
            break;
        case Analytics::EventType::Custom:
            name = data.CustomName();
            break;
    }
    // A custom event without a name ends here and is not sent.
    if (name.empty()) return;
    const auto& params = data.Parameters();
    if (params.empty()) {
        sdk_->LogEvent(name);
        return;
    }
    // A parameter that cannot be converted stays in the list as an empty entry: three parameters
    // with one of unknown kind give three entries, one of them empty, and the event still goes
    // out.
    std::vector<std::optional<CloudParameter>> converted;
    converted.reserve(params.size());
    for (const auto& p : params) converted.push_back(CreateCloudParameter(p));
    sdk_->LogEvent(name, converted);
}

void CloudAnalyticsWrapper::SendUserProperty(const Analytics::UserProperty& data) {
    if (!sdk_) return;
    for (const auto& [key, value] : data.Pairs) {
        std::string why;
        // A refused pair is logged and the loop goes on, so one bad property does not hold back
        // the rest.
        if (!sdk_->SetUserProperty(key, value, &why))
            engine::Log::Exception("CloudAnalyticsWrapper.SendUserProperty: " + key + ": " + why);
    }
}

}  // namespace Orvell::HyperCasual
