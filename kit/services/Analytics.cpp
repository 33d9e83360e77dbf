/*
 * Collects events and user properties in memory and hands them on once a cloud wrapper is set and
 * has stopped initializing. The AddEvent overloads and the helpers built on them end in one queue,
 * which TrySend empties front to back on each add and on each ManualUpdate. Revenue and purchases
 * also take a second route, straight to the attribution wrapper without waiting for the queue.
 */
#include "kit/services/Analytics.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "kit/services/AttributionWrapper.h"

namespace Orvell::HyperCasual {

namespace {

// The first kMaxTextLength characters (UTF-8 code points; a cut never splits one).
std::string LimitText(std::string_view text) {
    // Counts only the bytes that start a character and cuts at the start of the 100th. For 100
    // two-byte characters that is byte 198, leaving 99 whole characters; a text of exactly 99 is
    // returned whole.
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (chars == Analytics::kMaxTextLength) return std::string(text.substr(0, i));
        ++chars;
    }
    return std::string(text);
}

}  // namespace

Analytics::Param::Param(Analytics::ParamType type, int64_t value)
    : type_(type), valueType_(Analytics::ValueType::Int), intValue_(value) {}
Analytics::Param::Param(Analytics::ParamType type, double value)
    : type_(type), valueType_(Analytics::ValueType::Float), floatValue_(value) {}
Analytics::Param::Param(Analytics::ParamType type, std::string_view value)
    : type_(type), valueType_(Analytics::ValueType::String), stringValue_(LimitText(value)) {}
// Building a string_view from a null pointer is undefined, so null becomes an empty view first.
Analytics::Param::Param(Analytics::ParamType type, const char* value)
    : Param(type, value ? std::string_view(value) : std::string_view()) {}

Analytics::Param::Param(std::string customName, int64_t value)
    : type_(Analytics::ParamType::Custom),
      valueType_(Analytics::ValueType::Int),
      customName_(std::move(customName)),
      intValue_(value) {}
Analytics::Param::Param(std::string customName, double value)
    : type_(Analytics::ParamType::Custom),
      valueType_(Analytics::ValueType::Float),
      customName_(std::move(customName)),
      floatValue_(value) {}
// Only the value is shortened; the custom name is kept at full length.
Analytics::Param::Param(std::string customName, std::string_view value)
    : type_(Analytics::ParamType::Custom),
      valueType_(Analytics::ValueType::String),
      customName_(std::move(customName)),
      stringValue_(LimitText(value)) {}
Analytics::Param::Param(std::string customName, const char* value)
    : Param(std::move(customName), value ? std::string_view(value) : std::string_view()) {}

Analytics::Analytics(AttributionWrapper* attributionWrapper, std::string applicationVersion)
    : attributionWrapper_(attributionWrapper), applicationVersion_(std::move(applicationVersion)) {}

Analytics::~Analytics() = default;

// The order matters on a first run, since the queue keeps it: ov_first_open goes out ahead of
// ov_session_start.
void Analytics::Initialize(bool firstOpen) {
    Param version("version", std::string_view(applicationVersion_));
    if (firstOpen) AddEvent("ov_first_open", {version});
    AddEvent("ov_session_start", {version});
}

void Analytics::AddEvent(EventType eventType, std::vector<Param> parameters) {
    AddEvent(eventType, std::string(), std::move(parameters));
}

void Analytics::AddEvent(std::string customEventName, std::vector<Param> parameters) {
    AddEvent(EventType::Custom, std::move(customEventName), std::move(parameters));
}

// The name is used only for Custom; for the predefined types it is dropped and the type alone
// identifies the event.
void Analytics::AddEvent(EventType eventType, std::string customEventName, std::vector<Param> parameters) {
    if (eventType == EventType::Custom)
        eventQueue_.emplace_back(std::move(customEventName), std::move(parameters));
    else
        eventQueue_.emplace_back(eventType, std::move(parameters));
    TrySend();
}

void Analytics::AddErrorEvent(std::string_view message) {
    AddEvent("ov_error", {Param("arg", message)});
}

// The attribution wrapper receives this twice in different forms: the generic ov_revenue event
// through the queue, and the ad revenue report at once. Network, ad unit and mediation placement
// travel only in the report.
void Analytics::AddRevenueEvent(std::string_view userPlacement, double revenue, std::string_view networkName,
                                std::string_view adUnitId, std::string_view mediationPlacement) {
    AddEvent("ov_revenue", {Param("placement", userPlacement), Param("revenue", revenue)});
    if (AttributionWrapper* w = attributionWrapper_.Get())
        w->SendMediationRevenueEvent(revenue, networkName, adUnitId, mediationPlacement);
}

// As with ad revenue, the queued event is separate from the direct purchase report, which is not
// held back while the cloud wrapper initializes.
void Analytics::AddPurchaseEvent(const PurchasedItem& item) {
    AddEvent("ov_purchase", {Param("id", std::string_view(item.id)), Param("price", item.localizedPrice),
                             Param("currency", std::string_view(item.currencyCode))});
    if (AttributionWrapper* w = attributionWrapper_.Get())
        w->SendPurchaseEvent(item.localizedPrice, item.currencyCode);
    engine::Log::Info("PurchaseEvent: " + item.id + " " + engine::Format::Str(item.localizedPrice) + " " +
                      item.currencyCode + " " + item.priceString);
}

void Analytics::SetUserProperty(std::vector<std::pair<std::string, std::string>> properties) {
    userProperty_ = UserProperty{std::move(properties)};
    TrySend();
}

void Analytics::TrySend() {
    // Without a cloud wrapper nothing leaves the queue, not even for attribution. The sending_
    // test turns away calls made from inside a send, so an event added there waits its turn
    // instead of overtaking.
    if (!cloudAnalytics_ || cloudAnalytics_->Initializing() || sending_) return;
    sending_ = true;
    // User properties go out before the queued events. A set that arrives during the loop below
    // waits for the next TrySend.
    if (userProperty_ && !userPropertySent_) SendUserProperty();
    while (!eventQueue_.empty()) {
        // The event is moved out and popped before sending, so the queue is already consistent if
        // the send adds another event.
        Event ev = std::move(eventQueue_.front());
        eventQueue_.pop_front();
        SendEvent(ev);
    }
    sending_ = false;
}

// The event has left the queue by now, so if the cloud wrapper finished initializing without
// becoming ready, attribution alone receives it.
void Analytics::SendEvent(const Event& ev) {
    if (cloudAnalytics_->Ready()) cloudAnalytics_->SendEvent(ev);
    if (AttributionWrapper* w = attributionWrapper_.Get()) w->SendEvent(ev);
}

void Analytics::SendUserProperty() {
    // Marked before the wrappers are called, so the set is not repeated even if the cloud wrapper
    // is not ready to take it.
    userPropertySent_ = true;
    if (cloudAnalytics_->Ready()) cloudAnalytics_->SendUserProperty(*userProperty_);
    if (AttributionWrapper* w = attributionWrapper_.Get()) w->SendUserProperty(*userProperty_);
}

}  // namespace Orvell::HyperCasual
