/*
 * Simulates an ad-mediation SDK in process, driven by a frame clock instead of a network. Calls
 * store state and set timers; Advance counts those timers down, in the order initialization,
 * full-screen loads, banner, advertisement on screen, and fires the handlers on its caller's
 * thread. The interstitial and rewarded units share the load and show code, and both put their
 * advertisement into the single shown_ slot, so one full-screen advertisement is up at a time. A
 * key must be set before initialization, and loads requested before initialization finishes are
 * recorded but not started.
 */
#include "engine/sdk/AdNetworkSdk.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/sdk/AttributionSdk.h"
#include "engine/sdk/EventLog.h"

namespace engine::sdk {

namespace {
constexpr const char* kNetworkName = "StandInNetwork";
// AdvanceLoad hands these to loadFailed and uses 0 for a load that succeeded, so none of them may
// be 0.
constexpr int kErrorNoFill = 204;
constexpr int kErrorNoNetwork = -1009;
constexpr int kErrorInternal = -1;
}  // namespace

const char* ToString(ConsentDialogState state) {
    switch (state) {
        case ConsentDialogState::Unknown:
            return "Unknown";
        case ConsentDialogState::Applies:
            return "Applies";
        case ConsentDialogState::DoesNotApply:
            return "DoesNotApply";
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets compilers
    // warn when a new state is not handled.
    return "Unknown";
}

// These words become part of recorded names: "rewarded" gives "load_rewarded" for the call and
// "rewarded_loaded" for the event. They also fill AdInfo::placement, so changing one changes the
// log and what handlers receive.
const char* ToString(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::Banner:
            return "banner";
    }
    return "interstitial";
}

const char* ToString(AdFault fault) {
    switch (fault) {
        case AdFault::None:
            return "none";
        case AdFault::FailLoads:
            return "fail";
        case AdFault::NeverClose:
            return "never-close";
        case AdFault::Offline:
            return "offline";
    }
    return "none";
}

// Compares against ToString, so the two cannot drift apart, but a new fault must also be added to
// this list to be parseable. The match is exact, including case, and fault keeps its old value
// when nothing matches.
bool ParseAdFault(std::string_view text, AdFault& fault) {
    for (AdFault f : {AdFault::None, AdFault::FailLoads, AdFault::NeverClose, AdFault::Offline}) {
        if (text == ToString(f)) {
            fault = f;
            return true;
        }
    }
    return false;
}

// Members are initialized in declaration order, so settings_ is already filled when fillDraw_
// reads its seed. Changing the seed later through Settings() does not restart the draw.
AdNetworkSdk::AdNetworkSdk(EventLog* log, AdNetworkSettings settings)
    : log_(log), settings_(std::move(settings)), fillDraw_(settings_.seed) {}

void AdNetworkSdk::Record(std::string_view kind, std::string_view name, nlohmann::ordered_json params) {
    if (log_) log_->Append("ads", kind, name, params);
}

// Consulted when a load completes and while the banner clock runs, not when a load is requested,
// so a connection that returns during the latency still lets the load succeed.
bool AdNetworkSdk::NetworkUp() const {
    return fault_ != AdFault::Offline && Device::IsNetworkReachable();
}

void AdNetworkSdk::SetSdkKey(std::string_view key) {
    sdkKey_ = std::string(key);
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["sdk_key"] = AttributionSdk::Mask(key);
    Record("call", "set_sdk_key", p);
}

bool AdNetworkSdk::InitializeSdk(std::string* why) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    if (sdkKey_.empty()) {
        if (why) *why = "no SDK key set";
        p["error"] = "no SDK key set";
        Record("call", "initialize", p);
        return false;
    }
    Record("call", "initialize", p);
    // A repeated call after initialization is only recorded; one made while still initializing
    // starts the wait again from the full time.
    if (!initialized_) {
        initializing_ = true;
        initializeTimer_ = settings_.initializeSeconds;
        // With no wait configured, a zero-length step finishes initialization here, so
        // IsInitialized is already true when this call returns.
        if (initializeTimer_ <= 0) Advance(0);
    }
    return true;
}

AdNetworkConfiguration AdNetworkSdk::GetConfiguration() const {
    return {settings_.countryCode, settings_.consentDialogState};
}

void AdNetworkSdk::SetHasUserConsent(bool consent) {
    consent_ = consent;
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["consent"] = consent;
    Record("call", "set_has_user_consent", p);
}

// Creating again replaces the unit and makes the banner load afresh, but leaves bannerShown_ as it
// was. The timer first serves as load latency; Advance then reuses it as the refresh interval.
void AdNetworkSdk::CreateBanner(std::string_view adUnitId) {
    bannerUnit_ = std::string(adUnitId);
    bannerCreated_ = true;
    bannerLoaded_ = false;
    bannerTimer_ = settings_.loadLatencySeconds;
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["ad_unit"] = bannerUnit_;
    p["position"] = "bottom_center";
    Record("call", "create_banner", p);
}

void AdNetworkSdk::SetBannerBackgroundColor(float r, float g, float b, float a) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["color"] = {r, g, b, a};
    Record("call", "set_banner_background_color", p);
}

// May come before the banner has loaded: the display is told at once, while revenue waits for the
// next banner tick in Advance.
void AdNetworkSdk::ShowBanner(std::string_view adUnitId) {
    if (adUnitId != bannerUnit_ || !bannerCreated_) return;
    bannerShown_ = true;
    if (display_) display_->SetBannerVisible(true);
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["ad_unit"] = bannerUnit_;
    Record("call", "show_banner", p);
}

void AdNetworkSdk::HideBanner(std::string_view adUnitId) {
    if (adUnitId != bannerUnit_) return;
    bannerShown_ = false;
    if (display_) display_->SetBannerVisible(false);
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["ad_unit"] = bannerUnit_;
    Record("call", "hide_banner", p);
}

void AdNetworkSdk::ShowMediationDebugger() {
    Log::Info("AdNetworkSdk: mediation debugger: network=" + std::string(kNetworkName) +
              " initialized=" + (initialized_ ? "True" : "False") + " country=" + settings_.countryCode);
    Record("call", "show_mediation_debugger", nlohmann::ordered_json::object());
}

// Built from the current settings at each event, so a revenue changed between load and show is the
// one reported.
AdInfo AdNetworkSdk::Info(AdFormat format, const std::string& adUnitId) const {
    AdInfo info;
    info.adUnitId = adUnitId;
    info.networkName = kNetworkName;
    info.placement = ToString(format);
    switch (format) {
        case AdFormat::Interstitial:
            info.revenue = settings_.interstitialRevenue;
            break;
        case AdFormat::Rewarded:
            info.revenue = settings_.rewardedRevenue;
            break;
        case AdFormat::Banner:
            info.revenue = settings_.bannerRevenue;
            break;
    }
    return info;
}

void AdNetworkSdk::Load(Unit& unit, std::string_view adUnitId) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["ad_unit"] = std::string(adUnitId);
    Record("call", std::string("load_") + ToString(unit.format), p);
    // A request during a running load is dropped, leaving that load's unit id, timer and draw
    // intact.
    if (!initialized_ || unit.state == LoadState::Loading) return;
    unit.adUnitId = std::string(adUnitId);
    unit.state = LoadState::Loading;
    unit.loadTimer = settings_.loadLatencySeconds;
    std::uniform_real_distribution<float> draw(0.0f, 1.0f);
    // Drawn at the request rather than at completion, so results depend on the order of accepted
    // loads, not on frame lengths or faults. With a rate of 0.25, a draw of 0.1 fills and 0.6 does
    // not.
    unit.willFill = draw(fillDraw_) < settings_.fillRate;
}

// While an advertisement of the same format is on screen, a freshly loaded one reports not ready
// until that one closes.
bool AdNetworkSdk::IsReady(const Unit& unit, std::string_view adUnitId) const {
    return unit.state == LoadState::Ready && unit.adUnitId == adUnitId &&
           !(shown_.visible && shown_.format == unit.format);
}

void AdNetworkSdk::AdvanceLoad(Unit& unit, float dt) {
    if (unit.state != LoadState::Loading) return;
    unit.loadTimer -= dt;
    // With a latency of 1.5 and steps of 0.5 the timer goes 1.0, 0.5, 0, and the third step
    // completes the load.
    if (unit.loadTimer > 0) return;
    int error = 0;
    // The first matching cause wins: a missing network hides the load fault, which in turn hides
    // an unlucky draw.
    if (!NetworkUp())
        error = kErrorNoNetwork;
    else if (fault_ == AdFault::FailLoads)
        error = kErrorInternal;
    else if (!unit.willFill)
        error = kErrorNoFill;
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["ad_unit"] = unit.adUnitId;
    if (error != 0) {
        // Cleared before the handler runs, so loadFailed may request a new load straight away;
        // Load would ignore it in the Loading state.
        unit.state = LoadState::None;
        p["error_code"] = error;
        Record("event", std::string(ToString(unit.format)) + "_load_failed", p);
        if (unit.events.loadFailed) unit.events.loadFailed(unit.adUnitId, error);
        return;
    }
    unit.state = LoadState::Ready;
    Record("event", std::string(ToString(unit.format)) + "_loaded", p);
    if (unit.events.loaded) unit.events.loaded(unit.adUnitId, Info(unit.format, unit.adUnitId));
}

void AdNetworkSdk::Show(Unit& unit, std::string_view adUnitId) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["ad_unit"] = std::string(adUnitId);
    Record("call", std::string("show_") + ToString(unit.format), p);
    AdInfo info = Info(unit.format, std::string(adUnitId));
    // Either format on screen blocks a show, even if the other unit is ready. A refused show
    // leaves the unit's state alone, so a loaded advertisement can still be shown later.
    if (shown_.visible || !IsReady(unit, adUnitId)) {
        Record("event", std::string(ToString(unit.format)) + "_display_failed", p);
        if (unit.events.displayFailed) unit.events.displayFailed(std::string(adUnitId), info);
        return;
    }
    // Showing uses up the load; the next show needs another one.
    unit.state = LoadState::None;
    // A fresh value clears the previous advertisement's elapsed time and earned reward.
    shown_ = ShownAd{};
    shown_.visible = true;
    shown_.format = unit.format;
    shown_.adUnitId = std::string(adUnitId);
    shown_.length =
        unit.format == AdFormat::Rewarded ? settings_.rewardedSeconds : settings_.interstitialSeconds;
    shown_.closeable = unit.format == AdFormat::Rewarded;
    if (display_) display_->ShowAd(shown_);
    Record("event", std::string(ToString(unit.format)) + "_displayed", p);
    if (unit.events.displayed) unit.events.displayed(shown_.adUnitId, info);
    nlohmann::ordered_json r = p;
    r["revenue"] = info.revenue;
    r["network"] = info.networkName;
    Record("event", std::string(ToString(unit.format)) + "_revenue_paid", r);
    if (unit.events.revenuePaid) unit.events.revenuePaid(shown_.adUnitId, info);
}

void AdNetworkSdk::PressClose() {
    if (!shown_.visible || !shown_.closeable) return;
    CloseShown();
}

void AdNetworkSdk::CloseShown() {
    Unit& unit = ShownUnit();
    // Copied, along with the info, because the hidden handler may show another advertisement and
    // overwrite shown_. For the same reason visible is cleared before the handler runs.
    std::string adUnit = shown_.adUnitId;
    AdInfo info = Info(shown_.format, adUnit);
    shown_.visible = false;
    if (display_) display_->HideAd();
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["ad_unit"] = adUnit;
    p["watched_seconds"] = shown_.elapsed;
    if (fault_ == AdFault::NeverClose) {
        // The view goes, the event is lost: the app is never told.
        p["reported"] = false;
        Record("event", std::string(ToString(unit.format)) + "_hidden", p);
        return;
    }
    Record("event", std::string(ToString(unit.format)) + "_hidden", p);
    if (unit.events.hidden) unit.events.hidden(adUnit, info);
}

void AdNetworkSdk::PressAd() {
    if (!shown_.visible) return;
    Unit& unit = ShownUnit();
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["ad_unit"] = shown_.adUnitId;
    Record("event", std::string(ToString(unit.format)) + "_clicked", p);
    if (unit.events.clicked) unit.events.clicked(shown_.adUnitId, Info(unit.format, shown_.adUnitId));
}

void AdNetworkSdk::PressBanner() {
    if (!bannerShown_ || !bannerLoaded_) return;
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["ad_unit"] = bannerUnit_;
    Record("event", "banner_clicked", p);
    if (bannerEvents_.clicked) bannerEvents_.clicked(bannerUnit_, Info(AdFormat::Banner, bannerUnit_));
}

void AdNetworkSdk::SetFault(AdFault fault) {
    fault_ = fault;
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    p["fault"] = ToString(fault);
    Record("call", "set_fault", p);
}

void AdNetworkSdk::Advance(float dt) {
    // Written as a negation so that NaN, like a negative step, becomes 0 and cannot spoil the
    // timers.
    if (!(dt > 0)) dt = 0;
    if (initializing_) {
        initializeTimer_ -= dt;
        if (initializeTimer_ <= 0) {
            initializing_ = false;
            initialized_ = true;
            nlohmann::ordered_json p = nlohmann::ordered_json::object();
            p["country_code"] = settings_.countryCode;
            p["consent_dialog_state"] = ToString(settings_.consentDialogState);
            Record("event", "initialized", p);
        }
    }
    AdvanceLoad(interstitial_, dt);
    AdvanceLoad(rewarded_, dt);

    // The banner clock stands still before initialization and while the network is down, then
    // resumes from the time left.
    if (bannerCreated_ && initialized_ && NetworkUp()) {
        bannerTimer_ -= dt;
        if (bannerTimer_ <= 0) {
            // Runs on whether or not the banner is visible. With a latency of 1.5 and a refresh of
            // 30, ticks fall at about 1.5 and 31.5 seconds; a banner first shown at 10 pays at
            // 31.5.
            bannerTimer_ = settings_.bannerRefreshSeconds;
            bool first = !bannerLoaded_;
            bannerLoaded_ = true;
            AdInfo info = Info(AdFormat::Banner, bannerUnit_);
            nlohmann::ordered_json p = nlohmann::ordered_json::object();
            p["ad_unit"] = bannerUnit_;
            if (first) {
                Record("event", "banner_loaded", p);
                if (bannerEvents_.loaded) bannerEvents_.loaded(bannerUnit_, info);
            }
            if (bannerShown_) {
                p["revenue"] = info.revenue;
                Record("event", "banner_revenue_paid", p);
                if (bannerEvents_.revenuePaid) bannerEvents_.revenuePaid(bannerUnit_, info);
            }
        }
    }

    if (shown_.visible) {
        shown_.elapsed += dt;
        if (shown_.elapsed >= shown_.length) {
            shown_.closeable = true;
            // The flag keeps the reward to one payment, since this branch is entered on each later
            // step while the advertisement stays open.
            if (shown_.format == AdFormat::Rewarded && !shown_.rewardEarned) {
                shown_.rewardEarned = true;
                nlohmann::ordered_json p = nlohmann::ordered_json::object();
                p["ad_unit"] = shown_.adUnitId;
                Record("event", "rewarded_reward_received", p);
                if (rewarded_.events.rewardReceived)
                    rewarded_.events.rewardReceived(shown_.adUnitId,
                                                    Info(AdFormat::Rewarded, shown_.adUnitId));
            }
        }
        // Visibility is tested again because the reward handler may have closed the advertisement.
        if (display_ && shown_.visible) display_->ShowAd(shown_);
        // Runs after the reward step, so a simulated viewer who watches to the end gets the reward
        // before the hidden event. With an 8 second countdown that viewer closes on the step
        // reaching 8; one who does not watch closes on the first step.
        if (simulatedViewer_ && shown_.visible) {
            bool watch = shown_.format != AdFormat::Rewarded || viewerWatchesRewarded_;
            if (!watch || shown_.elapsed >= shown_.length) PressClose();
        }
    }
}

}  // namespace engine::sdk
