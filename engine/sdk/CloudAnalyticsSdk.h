#pragma once
// Local stand-in for the cloud analytics and crash-reporting SDK: a dependency check that completes
// on the SDK's own thread, events with typed parameters, and user properties. Every accepted call
// is appended to the EventLog (source "cloud").
//
// Calls other than the check's completion come from the main thread. Failure switches are for
// tests; set them before the call they affect.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

namespace engine::sdk {

class EventLog;

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};
const char* ToString(DependencyStatus status);

// One event parameter: a name with a 64-bit integer, a double or a text.
struct CloudParameter {
    std::string name;
    std::variant<int64_t, double, std::string> value;
};

class CloudAnalyticsSdk {
public:
    // The SDK's own names for the predefined events and parameters.
    static constexpr const char* kEventAppOpen = "app_open";
    static constexpr const char* kEventLevelStart = "level_start";
    static constexpr const char* kEventLevelEnd = "level_end";
    static constexpr const char* kParameterLevelName = "level_name";
    static constexpr const char* kParameterIndex = "index";

    using CheckDone = std::function<void(DependencyStatus)>;

    // log may be null: calls are then accepted and not recorded.
    explicit CloudAnalyticsSdk(EventLog* log);
    // Waits for a dependency check still running.
    ~CloudAnalyticsSdk();
    CloudAnalyticsSdk(const CloudAnalyticsSdk&) = delete;
    CloudAnalyticsSdk& operator=(const CloudAnalyticsSdk&) = delete;

    // Starts the dependency check; `done` is called once, on the SDK's thread, after the check
    // delay (with the game clock, or in a build without threads: on the main thread, from Advance,
    // once that much game time has passed). False (with the reason in *why) when the check could not be
    // started.
    bool CheckAndFixDependenciesAsync(CheckDone done, std::string* why = nullptr);
    // Blocks until a running check has called back (releasing a held one). For tests and shutdown.
    void WaitForDependencyCheck();

    // Headless runs count the check delay in game time, so the same run completes it on the same frame.
    // Set before the check starts.
    void UseGameClock(bool on) { gameClock_ = on; }
    // Game time passed (main thread); completes a game-clock check whose delay is over and not held.
    void Advance(double seconds);

    // An event by name alone, or with parameters; an empty slot in the list is skipped.
    bool LogEvent(std::string_view name);
    bool LogEvent(std::string_view name, std::span<const std::optional<CloudParameter>> parameters);
    // False (with the reason in *why) when the property was refused.
    bool SetUserProperty(std::string_view name, std::string_view value, std::string* why = nullptr);

    // For tests.
    void SetCheckDelay(std::chrono::milliseconds delay) { checkDelay_ = delay; }
    void SetCheckResult(DependencyStatus status) { checkResult_ = status; }
    // A held check does not complete until ReleaseDependencyCheck (or the SDK's end).
    void HoldDependencyCheck();
    void ReleaseDependencyCheck();
    void FailCheckStart(bool fail) { failCheckStart_ = fail; }
    void FailUserProperties(bool fail) { failUserProperties_ = fail; }
    int DependencyChecksStarted() const { return checksStarted_; }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable released;
        bool held = false;
    };

    EventLog* log_;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    std::thread checkThread_;
    std::chrono::milliseconds checkDelay_{20};
    DependencyStatus checkResult_ = DependencyStatus::Available;
    bool failCheckStart_ = false;
    bool failUserProperties_ = false;
    int checksStarted_ = 0;
    bool gameClock_ = false;
    // A game-clock check waiting for its delay.
    CheckDone pendingDone_;
    DependencyStatus pendingStatus_ = DependencyStatus::Available;
    double pendingSeconds_ = 0;
};

}  // namespace engine::sdk
