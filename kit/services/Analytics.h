#pragma once
// The kit's one reporting front end. Events queue here until the cloud backend has finished
// initializing; then each goes to the cloud analytics wrapper (when it is ready) and to the
// attribution wrapper, in order. Main thread only.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/Object.h"

namespace Orvell::HyperCasual {

class AttributionWrapper;
class ICloudAnalyticsWrapper;

// A purchased store item, as the store reports it.
struct PurchasedItem {
    std::string id;
    double localizedPrice = 0;
    std::string currencyCode;
    std::string priceString;
};

class Analytics {
public:
    enum class EventType : int32_t { AppOpen = 0, LevelStart = 1, LevelEnd = 2, Custom = 3 };
    enum class ParamType : int32_t { LevelName = 0, Index = 1, Custom = 2 };
    enum class ValueType : int32_t { Int = 0, Float = 1, String = 2 };

    // Longest text a parameter keeps, in characters.
    static constexpr size_t kMaxTextLength = 99;

    // One typed parameter. Texts keep at most their first 99 characters; a null text is empty.
    class Param {
    public:
        Param(Analytics::ParamType type, int64_t value);
        Param(Analytics::ParamType type, int32_t value) : Param(type, static_cast<int64_t>(value)) {}
        Param(Analytics::ParamType type, double value);
        Param(Analytics::ParamType type, std::string_view value);
        Param(Analytics::ParamType type, const char* value);
        Param(std::string customName, int64_t value);
        Param(std::string customName, int32_t value)
            : Param(std::move(customName), static_cast<int64_t>(value)) {}
        Param(std::string customName, double value);
        Param(std::string customName, std::string_view value);
        Param(std::string customName, const char* value);

        Analytics::ParamType Type() const { return type_; }
        Analytics::ValueType ValueType() const { return valueType_; }
        // Empty for the predefined parameter types.
        const std::string& CustomName() const { return customName_; }
        int64_t IntValue() const { return intValue_; }
        double FloatValue() const { return floatValue_; }
        const std::string& StringValue() const { return stringValue_; }

    private:
        Analytics::ParamType type_ = Analytics::ParamType::Custom;
        Analytics::ValueType valueType_ = Analytics::ValueType::Int;
        std::string customName_;
        int64_t intValue_ = 0;
        double floatValue_ = 0;
        std::string stringValue_;
    };

    class Event {
    public:
        Event(Analytics::EventType type, std::vector<Param> parameters)
            : type_(type), parameters_(std::move(parameters)) {}
        Event(std::string customName, std::vector<Param> parameters)
            : type_(Analytics::EventType::Custom),
              customName_(std::move(customName)),
              parameters_(std::move(parameters)) {}

        Analytics::EventType Type() const { return type_; }
        // Empty for the predefined event types.
        const std::string& CustomName() const { return customName_; }
        const std::vector<Param>& Parameters() const { return parameters_; }

    private:
        Analytics::EventType type_;
        std::string customName_;
        std::vector<Param> parameters_;
    };

    struct UserProperty {
        std::vector<std::pair<std::string, std::string>> Pairs;
    };

    // attributionWrapper may be empty: events then reach the cloud backend only.
    Analytics(AttributionWrapper* attributionWrapper, std::string applicationVersion);
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // Not owned; the owner keeps it alive while it is set.
    void SetCloudAnalytics(ICloudAnalyticsWrapper* wrapper) { cloudAnalytics_ = wrapper; }
    ICloudAnalyticsWrapper* CloudAnalytics() const { return cloudAnalytics_; }
    AttributionWrapper* GetAttributionWrapper() const { return attributionWrapper_.Get(); }

    // Start-of-run events: "ov_first_open" (first run only) and "ov_session_start", with "version".
    void Initialize(bool firstOpen);
    void ManualUpdate() { TrySend(); }

    void AddEvent(EventType eventType, std::vector<Param> parameters = {});
    void AddEvent(std::string customEventName, std::vector<Param> parameters = {});
    void AddErrorEvent(std::string_view message);
    void AddRevenueEvent(std::string_view userPlacement, double revenue, std::string_view networkName,
                         std::string_view adUnitId, std::string_view mediationPlacement);
    void AddPurchaseEvent(const PurchasedItem& item);
    // Replaces any pending set; only the first set of a run is ever sent.
    void SetUserProperty(std::vector<std::pair<std::string, std::string>> properties);

    size_t QueuedCount() const { return eventQueue_.size(); }
    bool UserPropertySent() const { return userPropertySent_; }

private:
    void AddEvent(EventType eventType, std::string customEventName, std::vector<Param> parameters);
    void TrySend();
    void SendEvent(const Event& ev);
    void SendUserProperty();

    std::deque<Event> eventQueue_;
    std::optional<UserProperty> userProperty_;
    bool userPropertySent_ = false;
    engine::Ref<AttributionWrapper> attributionWrapper_;
    ICloudAnalyticsWrapper* cloudAnalytics_ = nullptr;
    std::string applicationVersion_;
    bool sending_ = false;  // a send that logs a failure may queue an event; the running loop takes it
};

// A cloud analytics backend as the front end sees it.
class ICloudAnalyticsWrapper {
public:
    virtual ~ICloudAnalyticsWrapper() = default;
    virtual bool Initializing() const = 0;
    virtual bool Ready() const = 0;
    virtual void SendEvent(const Analytics::Event& data) = 0;
    virtual void SendUserProperty(const Analytics::UserProperty& data) = 0;
};

}  // namespace Orvell::HyperCasual
