/*
 * Turns tracking calls into log rows and hands out one attribution record per start. Start stores
 * the configuration and resets the clock; the tracking calls do nothing before it, and
 * DispatchCallbacks then counts frame time until the record is due, logs it and passes it to the
 * configured callback. Nothing here clears the started flag, so an object starts successfully at
 * most once.
 */
#include "engine/sdk/AttributionSdk.h"

#include "engine/sdk/EventLog.h"
#include "engine/storage/JsonFields.h"

namespace engine::sdk {

namespace {

nlohmann::ordered_json RecordJson(const AttributionRecord& r) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["adid"] = r.adid;
    j["network"] = r.network;
    j["adgroup"] = r.adgroup;
    j["campaign"] = r.campaign;
    j["creative"] = r.creative;
    j["click_label"] = r.clickLabel;
    j["tracker_name"] = r.trackerName;
    j["tracker_token"] = r.trackerToken;
    j["cost_type"] = r.costType;
    // An unknown cost becomes JSON null, which keeps it apart from a cost of 0.
    j["cost_amount"] = r.costAmount ? nlohmann::ordered_json(*r.costAmount) : nlohmann::ordered_json();
    j["cost_currency"] = r.costCurrency;
    j["fb_install_referrer"] = r.fbInstallReferrer;
    return j;
}

// Leaves adid empty on purpose of the flow: Start fills it in from the device id.
AttributionRecord OrganicRecord() {
    AttributionRecord r;
    r.network = "Organic";
    r.trackerName = "Organic";
    r.trackerToken = "organic";
    return r;
}

}  // namespace

AttributionSdk::AttributionSdk(EventLog* log) : log_(log), record_(OrganicRecord()) {}

std::string AttributionSdk::Mask(std::string_view secret) {
    if (secret.empty()) return "(none)";
    // A secret of 8 characters or fewer is hidden completely, since four shown characters would
    // give away half or more of it. One of 12 characters shows 4 and gets 8 stars, so the length
    // stays visible.
    size_t shown = secret.size() > 8 ? 4 : 0;
    return std::string(secret.substr(0, shown)) + std::string(secret.size() - shown, '*');
}

bool AttributionSdk::Start(const AttributionConfig& config, std::string* why) {
    if (failStart_) {
        if (why) *why = "attribution SDK start refused (failure requested)";
        return false;
    }
    if (started_) {
        if (why) *why = "attribution SDK already started";
        return false;
    }
    config_ = config;
    started_ = true;
    clock_ = 0;
    attributionDelivered_ = false;
    // Only an empty id is filled, so a record set beforehand with its own adid keeps it. A device
    // id changed after this point no longer reaches the record.
    if (record_.adid.empty()) record_.adid = adid_;
    if (log_) {
        nlohmann::ordered_json p = nlohmann::ordered_json::object();
        p["app_token"] = Mask(config.appToken);
        p["environment"] =
            config.environment == AttributionEnvironment::Production ? "production" : "sandbox";
        p["needs_cost"] = config.needsCost;
        p["callback_receiver"] = config.callbackReceiverName;
        log_->Append("attribution", "session", "start", p);
    }
    return true;
}

void AttributionSdk::TrackEvent(const AttributionEvent& event) {
    if (!started_ || !log_) return;
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    // Parameters share one JSON object with the revenue fields: a repeated name keeps its last
    // value, and a set revenue replaces a parameter of the same name.
    for (const auto& [name, value] : event.CallbackParameters()) p[name] = value;
    if (event.Revenue()) {
        p["revenue"] = *event.Revenue();
        p["currency"] = event.Currency();
    }
    log_->Append("attribution", "event", event.Token(), p);
}

void AttributionSdk::TrackAdRevenue(const AttributionAdRevenue& report) {
    if (!started_ || !log_) return;
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["revenue"] = report.revenue;
    p["currency"] = report.currency;
    p["network"] = report.network;
    p["ad_unit"] = report.adUnit;
    p["placement"] = report.placement;
    log_->Append("attribution", "ad_revenue", report.source, p);
}

std::string AttributionSdk::GetAdid() const {
    return started_ ? adid_ : std::string();
}

void AttributionSdk::CheckForNewAttStatus() {
    if (started_ && log_)
        log_->Append("attribution", "session", "att_status_check", nlohmann::ordered_json::object());
}

void AttributionSdk::DispatchCallbacks(float unscaledDeltaTime) {
    // While the record is withheld the clock stands still, so that time does not count towards the
    // delay.
    if (!started_ || attributionDelivered_ || withholdAttribution_) return;
    clock_ += unscaledDeltaTime;
    // With a delay of 1.5 and steps of 0.5, the third call reaches 1.5 and delivers.
    if (clock_ < attributionDelay_) return;
    // Set before the callback runs, so a nested call to DispatchCallbacks from inside it cannot
    // deliver the record twice.
    attributionDelivered_ = true;
    if (log_) log_->Append("attribution", "attribution", "attribution_changed", RecordJson(record_));
    if (config_.attributionChanged) config_.attributionChanged(record_);
}

}  // namespace engine::sdk
