#pragma once
// The cloud analytics backend of the front end. Its SDK checks its dependencies on a thread of its
// own; that completion writes only the two flags (atomics), and the outcome is logged on the main
// thread the first time the flags are read afterwards, so no log callback ever runs off it.
#include <atomic>
#include <memory>
#include <optional>

#include "engine/sdk/CloudAnalyticsSdk.h"
#include "kit/services/Analytics.h"

namespace Orvell::HyperCasual {

class CloudAnalyticsWrapper final : public ICloudAnalyticsWrapper {
public:
    // With isDummy nothing starts and both flags stay false. sdk may be null only for a dummy.
    CloudAnalyticsWrapper(bool isDummy, engine::sdk::CloudAnalyticsSdk* sdk);
    CloudAnalyticsWrapper(const CloudAnalyticsWrapper&) = delete;
    CloudAnalyticsWrapper& operator=(const CloudAnalyticsWrapper&) = delete;

    bool Initializing() const override;
    bool Ready() const override;
    void SendEvent(const Analytics::Event& data) override;
    void SendUserProperty(const Analytics::UserProperty& data) override;

    // The SDK's parameter for one of ours; none for an unknown kind or a missing name.
    static std::optional<engine::sdk::CloudParameter> CreateCloudParameter(const Analytics::Param& src);

private:
    struct CheckState {
        std::atomic<bool> initializing{false};
        std::atomic<bool> ready{false};
        std::atomic<int> status{0};
        std::atomic<double> secondsTaken{0};
        bool completionLogged = false;  // main thread only
        double startedAt = 0;           // main thread only
    };
    void LogCompletionOnce() const;

    engine::sdk::CloudAnalyticsSdk* sdk_;
    // Shared with the SDK's completion, which may outlive this wrapper.
    std::shared_ptr<CheckState> state_;
};

}  // namespace Orvell::HyperCasual
