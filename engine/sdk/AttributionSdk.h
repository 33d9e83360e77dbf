#pragma once
// Local stand-in for the attribution SDK: start with an app token, token events with callback
// parameters and revenue, ad-revenue reports, the device attribution id, and an attribution record
// delivered a short while after the start. Every accepted call is appended to the EventLog
// (source "attribution"); the app token is recorded masked, never in full.
//
// Main thread only. The SDK's callbacks are delivered from DispatchCallbacks, which the app calls
// once per frame with the unscaled frame step, so the record arrives on the main thread after a
// fixed amount of run time (the same frame in every run of the same inputs).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::sdk {

class EventLog;

// The attribution record as the SDK reports it.
struct AttributionRecord {
    std::string adid;
    std::string network;
    std::string adgroup;
    std::string campaign;
    std::string creative;
    std::string clickLabel;
    std::string trackerName;
    std::string trackerToken;
    std::string costType;
    std::optional<double> costAmount;
    std::string costCurrency;
    std::string fbInstallReferrer;
};

enum class AttributionEnvironment { Sandbox, Production };

struct AttributionConfig {
    std::string appToken;
    AttributionEnvironment environment = AttributionEnvironment::Sandbox;
    bool needsCost = false;
    std::function<void(const AttributionRecord&)> attributionChanged;
    std::string callbackReceiverName;  // the scene object the SDK reports to
};

// A token event with callback parameters and an optional revenue.
class AttributionEvent {
public:
    explicit AttributionEvent(std::string token) : token_(std::move(token)) {}
    void AddCallbackParameter(std::string name, std::string value) {
        callbackParameters_.emplace_back(std::move(name), std::move(value));
    }
    void SetRevenue(double amount, std::string currency) {
        revenue_ = amount;
        currency_ = std::move(currency);
    }
    const std::string& Token() const { return token_; }
    const std::vector<std::pair<std::string, std::string>>& CallbackParameters() const {
        return callbackParameters_;
    }
    const std::optional<double>& Revenue() const { return revenue_; }
    const std::string& Currency() const { return currency_; }

private:
    std::string token_;
    std::vector<std::pair<std::string, std::string>> callbackParameters_;
    std::optional<double> revenue_;
    std::string currency_;
};

// An ad-revenue report from a named revenue source.
struct AttributionAdRevenue {
    explicit AttributionAdRevenue(std::string sourceId) : source(std::move(sourceId)) {}
    void SetRevenue(double amount, std::string currencyCode) {
        revenue = amount;
        currency = std::move(currencyCode);
    }
    std::string source;
    double revenue = 0;
    std::string currency;
    std::string network;
    std::string adUnit;
    std::string placement;
};

class AttributionSdk {
public:
    // Revenue source identifier for reports that come from the ad-mediation SDK.
    static constexpr const char* kAdRevenueSourceMediation = "mediation_sdk";

    // log may be null: calls are then accepted and not recorded.
    explicit AttributionSdk(EventLog* log);
    AttributionSdk(const AttributionSdk&) = delete;
    AttributionSdk& operator=(const AttributionSdk&) = delete;

    // False (with the reason in *why) when the SDK refused to start; it then tracks nothing.
    bool Start(const AttributionConfig& config, std::string* why = nullptr);
    bool Started() const { return started_; }

    void TrackEvent(const AttributionEvent& event);
    void TrackAdRevenue(const AttributionAdRevenue& report);
    // The device's attribution id; empty before the start.
    std::string GetAdid() const;
    void CheckForNewAttStatus();

    // Delivers due callbacks on the calling thread; unscaledDeltaTime advances the SDK's clock.
    void DispatchCallbacks(float unscaledDeltaTime);

    // For tests.
    void SetAttributionDelay(float seconds) { attributionDelay_ = seconds; }
    void SetAttributionRecord(AttributionRecord record) { record_ = std::move(record); }
    void SetDeviceAdid(std::string adid) { adid_ = std::move(adid); }
    void FailStart(bool fail) { failStart_ = fail; }
    void WithholdAttribution(bool withhold) { withholdAttribution_ = withhold; }

    // Keeps the first four characters of a secret and hides the rest, for logs and records.
    static std::string Mask(std::string_view secret);

private:
    EventLog* log_;
    AttributionConfig config_;
    AttributionRecord record_;
    std::string adid_ = "0123456789abcdef0123456789abcdef";
    float attributionDelay_ = 1.5f;
    float clock_ = 0;
    bool started_ = false;
    bool attributionDelivered_ = false;
    bool failStart_ = false;
    bool withholdAttribution_ = false;
};

}  // namespace engine::sdk
