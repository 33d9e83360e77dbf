/*
 * Translates the kit's events, purchases and ad revenue into calls on the attribution SDK, and
 * keeps the latest attribution the SDK reports. ManualStart must come first: it loads the keys
 * that supply the event tokens and starts the SDK. Until the SDK has started, Sdk() returns null
 * and whatever is sent is dropped, not queued. Fixed moments such as a level start have tokens of
 * their own, while Analytics events share one generic token and carry their name as a parameter.
 */
#include "kit/services/AttributionWrapper.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/sdk/AttributionSdk.h"
#include "kit/services/ServiceContext.h"

namespace Orvell::HyperCasual {

using engine::sdk::AttributionEvent;

std::string AttributionWrapperInfo::ToString() const {
    std::string s = "[AttributeionInfo]\n";
    s += "\tAdId: " + AdId + "\n";
    s += "\tNetwork: " + Network + "\n";
    s += "\tAdGroup: " + AdGroup + "\n";
    s += "\tCampaign: " + Campaign + "\n";
    s += "\tCreative: " + Creative + "\n";
    s += "\tClickLabel: " + ClickLabel + "\n";
    s += "\tTrackerName: " + TrackerName + "\n";
    s += "\tTrackerToken: " + TrackerToken + "\n";
    s += "\tCostType: " + CostType + "\n";
    // A missing cost amount prints as an empty value, which keeps it distinct from a cost of zero.
    s += "\tCostAmount: " + (CostAmount ? engine::Format::Str(*CostAmount) : std::string()) + "\n";
    s += "\tCostCurrency: " + CostCurrency + "\n";
    s += "\tFbInstallReferrer: " + FbInstallReferrer + "\n";
    return s;
}

void AttributionWrapper::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "engagementEventInterval", engagementEventInterval);
}

// The gate that the sending methods pass through: null without a context, without an SDK, or
// before the SDK has started.
engine::sdk::AttributionSdk* AttributionWrapper::Sdk() const {
    auto* sdk = context_ ? context_->attributionSdk : nullptr;
    return sdk && sdk->Started() ? sdk : nullptr;
}

void AttributionWrapper::ManualStart() {
    // The keys are created before the SDK check, so adKeys_ is set even when the start fails;
    // without a context they come from a default Factory.
    adKeys_ = Orvell::AdKeys::Instantiate(context_ ? context_->adKeys : Orvell::AdKeys::Factory());
    // Read directly from the context, because Sdk() would return null for an SDK that has not
    // started yet.
    engine::sdk::AttributionSdk* sdk = context_ ? context_->attributionSdk : nullptr;
    if (!sdk) {
        engine::Log::Exception("AttributionWrapper.ManualStart: no attribution SDK");
        return;
    }
    engine::sdk::AttributionConfig config;
    config.appToken = adKeys_->AttributionAppToken();
    config.environment = engine::sdk::AttributionEnvironment::Production;
    config.needsCost = true;
    // The SDK keeps this callback and may call it after the component is gone; the captured watch
    // is tested before any member is touched.
    config.attributionChanged = [this, alive = Watch()](const engine::sdk::AttributionRecord& record) {
        if (alive.Alive()) OnAttributionChanged(record);
    };
    config.callbackReceiverName = GetNode() ? GetNode()->name : std::string();
    std::string why;
    if (!sdk->Start(config, &why)) {
        // The token goes through Mask so that the log does not take the raw value.
        engine::Log::Exception("AttributionWrapper.ManualStart: attribution SDK did not start (app token " +
                               Orvell::AdKeys::Mask(config.appToken) + "): " + why);
        return;
    }
    // Has to follow a successful Start, as Track would drop the event before that.
    SendEvent(adKeys_->AttributionSessionStartEventToken());
}

// Sends at most one engagement event per call.
void AttributionWrapper::ManualUpdate() {
    time_ += engine::Time::deltaTime();
    if (time_ >= engagementEventInterval) {
        SendEvent(adKeys_ ? adKeys_->AttributionEngagementEventToken() : std::string());
        // Subtracting, rather than resetting to zero, carries the excess over. With an interval of
        // 60 and time_ at 130, this call sends and leaves 70, and the next call sends again.
        time_ -= engagementEventInterval;
    }
}

void AttributionWrapper::OnMediationInitialized() {
    if (auto* sdk = Sdk()) sdk->CheckForNewAttStatus();
}

void AttributionWrapper::OnLevelStart() {
    if (adKeys_) SendEvent(adKeys_->AttributionLevelStartEventToken());
}

// A level that completes a loop sends two events, the level end first and then the loop.
void AttributionWrapper::OnLevelEnd(bool justLooped) {
    if (!adKeys_) return;
    SendEvent(adKeys_->AttributionLevelEndEventToken());
    if (justLooped) SendEvent(adKeys_->AttributionLevelLoopEventToken());
}

// An empty token means no event, so leaving a token blank in the keys switches that one event off.
void AttributionWrapper::SendEvent(const std::string& token) {
    if (token.empty()) return;
    Track(AttributionEvent(token));
}

void AttributionWrapper::Track(const AttributionEvent& ev) {
    if (auto* sdk = Sdk()) sdk->TrackEvent(ev);
}

// Builds the event that all Analytics data shares: the generic token, the real name under
// "event_name", and the SDK's adid, which is empty while the SDK is not started.
AttributionEvent AttributionWrapper::GenerateGenericEvent(const std::string& eventName) const {
    AttributionEvent ev(adKeys_ ? adKeys_->AttributionGenericEventToken() : std::string());
    ev.AddCallbackParameter("event_name", eventName);
    auto* sdk = Sdk();
    ev.AddCallbackParameter("adid", sdk ? sdk->GetAdid() : std::string());
    return ev;
}

// Converts one typed parameter to a pair of texts, since callback parameters are passed as
// strings.
void AttributionWrapper::AddParameter(AttributionEvent& ev, const Analytics::Param& p) {
    std::string name;
    switch (p.Type()) {
        case Analytics::ParamType::LevelName:
            name = "level_name";
            break;
        case Analytics::ParamType::Index:
            name = "index";
            break;
        case Analytics::ParamType::Custom:
            name = p.CustomName();
            break;
    }
    // Drops custom parameters without a name. A new ParamType without a case above would also end
    // here and vanish silently.
    if (name.empty()) return;
    std::string value;
    switch (p.ValueType()) {
        case Analytics::ValueType::String:
            value = p.StringValue();
            break;
        case Analytics::ValueType::Float:
            value = engine::Format::F(p.FloatValue(), 18);
            break;
        case Analytics::ValueType::Int:
            value = std::to_string(p.IntValue());
            break;
    }
    ev.AddCallbackParameter(std::move(name), std::move(value));
}

// An ov_revenue event, for example, becomes a generic event with event_name=ov_revenue, the adid,
// and then placement and revenue in their original order. A new EventType needs a case here, or
// its event_name is empty.
void AttributionWrapper::SendEvent(const Analytics::Event& data) {
    std::string name;
    switch (data.Type()) {
        case Analytics::EventType::AppOpen:
            name = "app_open";
            break;
        case Analytics::EventType::LevelStart:
            name = "level_start";
            break;
        case Analytics::EventType::LevelEnd:
            name = "level_end";
            break;
        case Analytics::EventType::Custom:
            name = data.CustomName();
            break;
    }
    AttributionEvent ev = GenerateGenericEvent(name);
    for (const auto& p : data.Parameters()) AddParameter(ev, p);
    Track(ev);
}

// The whole set travels as one event, with each pair as a callback parameter.
void AttributionWrapper::SendUserProperty(const Analytics::UserProperty& data) {
    AttributionEvent ev = GenerateGenericEvent("user_properties");
    for (const auto& [key, value] : data.Pairs) ev.AddCallbackParameter(key, value);
    Track(ev);
}

// Uses the purchase token and attaches the amount as revenue, unlike the generic ov_purchase
// event, where the price is only a text parameter. Without a purchase token nothing is sent.
void AttributionWrapper::SendPurchaseEvent(double revenue, std::string_view currencyCode) {
    std::string token = adKeys_ ? adKeys_->AttributionPurchaseEventToken() : std::string();
    if (token.empty()) return;
    AttributionEvent ev(token);
    ev.SetRevenue(revenue, std::string(currencyCode));
    Track(ev);
}

// Goes through the SDK's ad revenue call, so it needs no event token and works whatever the keys
// contain.
void AttributionWrapper::SendMediationRevenueEvent(double revenue, std::string_view networkName,
                                                   std::string_view adUnitId, std::string_view placement) {
    auto* sdk = Sdk();
    if (!sdk) return;
    engine::sdk::AttributionAdRevenue report(engine::sdk::AttributionSdk::kAdRevenueSourceMediation);
    // The currency is fixed, so callers must pass the amount in US dollars.
    report.SetRevenue(revenue, "USD");
    report.network = networkName;
    report.adUnit = adUnitId;
    report.placement = placement;
    sdk->TrackAdRevenue(report);
}

// Reached through the callback set in ManualStart. Each report replaces the previous attribution
// as a whole, so fields absent from the new record do not keep old values.
void AttributionWrapper::OnAttributionChanged(const engine::sdk::AttributionRecord& a) {
    AttributionInfo info;
    info.AdId = a.adid;
    info.Network = a.network;
    info.AdGroup = a.adgroup;
    info.Campaign = a.campaign;
    info.Creative = a.creative;
    info.ClickLabel = a.clickLabel;
    info.TrackerName = a.trackerName;
    info.TrackerToken = a.trackerToken;
    info.CostType = a.costType;
    info.CostAmount = a.costAmount;
    info.CostCurrency = a.costCurrency;
    info.FbInstallReferrer = a.fbInstallReferrer;
    attribution_ = std::move(info);
    // Reads the stored copy, because info has just been moved from.
    engine::Log::Info(attribution_->ToString());
}

}  // namespace Orvell::HyperCasual
