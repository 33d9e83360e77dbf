#pragma once
// Local stand-in for the ad-mediation SDK: initialization with an SDK key, a configuration (country
// code, consent-dialog state), the user's consent, one banner, and interstitial and rewarded
// advertisements for ad units, with load, ready, show, hidden, revenue, click and reward events.
//
// Loads take a configurable latency and fill at a configurable rate (a seeded draw, so the same run
// fills the same way). A shown advertisement is a full-screen placeholder with a countdown and a
// close control (drawn by an attached IAdDisplay); an interstitial can be closed once its countdown
// is over, a rewarded one at any time, and only a rewarded one watched to the end of its countdown
// pays its reward. Revenue is reported when an advertisement is shown and on each banner impression.
//
// The clock is the frame clock: Advance is called once per frame with the unscaled frame step, so
// headless runs repeat exactly. Every call and event is appended to the EventLog (source "ads");
// the SDK key is recorded masked.
//
// Fault switches (for tests and the app's fault-injection options): every load fails, shown
// advertisements never report closing, or the network is gone (loads fail). Main thread only.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>

namespace engine::sdk {

class EventLog;

enum class ConsentDialogState { Unknown, Applies, DoesNotApply };
const char* ToString(ConsentDialogState state);

struct AdNetworkConfiguration {
    std::string countryCode;
    ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
};

// What an advertisement event carries.
struct AdInfo {
    std::string adUnitId;
    std::string networkName;
    std::string placement;
    double revenue = 0;  // US dollars
};

enum class AdFormat { Interstitial, Rewarded, Banner };
const char* ToString(AdFormat format);

struct AdNetworkSettings {
    float initializeSeconds = 0;  // from Initialize to IsInitialized; 0: at once
    float loadLatencySeconds = 1.5f;
    float fillRate = 1;             // share of loads that fill, 0..1
    float interstitialSeconds = 5;  // countdown before an interstitial may be closed
    float rewardedSeconds = 8;      // watching time that earns the reward
    double interstitialRevenue = 0.012;
    double rewardedRevenue = 0.025;
    double bannerRevenue = 0.0004;    // per impression; 0 reports impressions without revenue
    float bannerRefreshSeconds = 30;  // a new banner impression
    std::string countryCode = "JP";
    ConsentDialogState consentDialogState = ConsentDialogState::DoesNotApply;
    uint32_t seed = 1;
};

enum class AdFault { None, FailLoads, NeverClose, Offline };
const char* ToString(AdFault fault);
// "none", "fail", "never-close", "offline"; false for anything else.
bool ParseAdFault(std::string_view text, AdFault& fault);

// Event handlers of one full-screen format; empty members are not called.
struct FullScreenAdEvents {
    std::function<void(const std::string& adUnitId, const AdInfo&)> loaded;
    std::function<void(const std::string& adUnitId, int errorCode)> loadFailed;
    std::function<void(const std::string& adUnitId, const AdInfo&)> displayed;
    std::function<void(const std::string& adUnitId, const AdInfo&)> displayFailed;
    std::function<void(const std::string& adUnitId, const AdInfo&)> hidden;
    std::function<void(const std::string& adUnitId, const AdInfo&)> revenuePaid;
    std::function<void(const std::string& adUnitId, const AdInfo&)> clicked;
    std::function<void(const std::string& adUnitId, const AdInfo&)> rewardReceived;  // rewarded only
};

struct BannerAdEvents {
    std::function<void(const std::string& adUnitId, const AdInfo&)> loaded;
    std::function<void(const std::string& adUnitId, const AdInfo&)> revenuePaid;
    std::function<void(const std::string& adUnitId, const AdInfo&)> clicked;
};

// The advertisement on screen, for whoever draws it.
struct ShownAd {
    bool visible = false;
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    float elapsed = 0;
    float length = 0;        // countdown length
    bool closeable = false;  // the close control works now
    bool rewardEarned = false;
};

// Draws the placeholder advertisement and reports its controls; the SDK calls it.
class IAdDisplay {
public:
    virtual ~IAdDisplay() = default;
    virtual void ShowAd(const ShownAd& ad) = 0;  // every frame while one is shown
    virtual void HideAd() = 0;
    virtual void SetBannerVisible(bool visible) = 0;
};

class AdNetworkSdk {
public:
    // log may be null: calls are then accepted and not recorded.
    explicit AdNetworkSdk(EventLog* log, AdNetworkSettings settings = {});
    AdNetworkSdk(const AdNetworkSdk&) = delete;
    AdNetworkSdk& operator=(const AdNetworkSdk&) = delete;

    // --- the SDK's operations ---
    void SetSdkKey(std::string_view key);
    // False (with the reason) when the SDK refuses to start: no key.
    bool InitializeSdk(std::string* why = nullptr);
    bool IsInitialized() const { return initialized_; }
    AdNetworkConfiguration GetConfiguration() const;
    bool HasUserConsent() const { return consent_; }
    void SetHasUserConsent(bool consent);

    void CreateBanner(std::string_view adUnitId);
    void SetBannerBackgroundColor(float r, float g, float b, float a);
    void ShowBanner(std::string_view adUnitId);
    void HideBanner(std::string_view adUnitId);

    void LoadInterstitial(std::string_view adUnitId) { Load(interstitial_, adUnitId); }
    bool IsInterstitialReady(std::string_view adUnitId) const { return IsReady(interstitial_, adUnitId); }
    void ShowInterstitial(std::string_view adUnitId) { Show(interstitial_, adUnitId); }
    void LoadRewarded(std::string_view adUnitId) { Load(rewarded_, adUnitId); }
    bool IsRewardedReady(std::string_view adUnitId) const { return IsReady(rewarded_, adUnitId); }
    void ShowRewarded(std::string_view adUnitId) { Show(rewarded_, adUnitId); }
    void ShowMediationDebugger();

    FullScreenAdEvents& InterstitialEvents() { return interstitial_.events; }
    FullScreenAdEvents& RewardedEvents() { return rewarded_.events; }
    BannerAdEvents& BannerEvents() { return bannerEvents_; }

    // Advances the SDK's clock and delivers due events on the calling thread.
    void Advance(float unscaledDeltaTime);

    // --- the placeholder's controls (a person's taps, or a simulated viewer) ---
    void PressClose();
    void PressAd();  // a click on the advertisement
    void PressBanner();
    const ShownAd& Shown() const { return shown_; }
    bool BannerShown() const { return bannerShown_; }

    // A viewer who closes every advertisement as soon as it may (rewarded ones after the reward,
    // or at once when watchRewarded is false). For runs nobody watches.
    void SetSimulatedViewer(bool on, bool watchRewarded = true) {
        simulatedViewer_ = on;
        viewerWatchesRewarded_ = watchRewarded;
    }
    void AttachDisplay(IAdDisplay* display) { display_ = display; }

    // --- faults and settings ---
    void SetFault(AdFault fault);
    AdFault Fault() const { return fault_; }
    AdNetworkSettings& Settings() { return settings_; }

private:
    enum class LoadState { None, Loading, Ready };
    struct Unit {
        AdFormat format;
        FullScreenAdEvents events;
        std::string adUnitId;
        LoadState state = LoadState::None;
        float loadTimer = 0;
        bool willFill = false;
    };

    void Load(Unit& unit, std::string_view adUnitId);
    bool IsReady(const Unit& unit, std::string_view adUnitId) const;
    void Show(Unit& unit, std::string_view adUnitId);
    void AdvanceLoad(Unit& unit, float dt);
    void CloseShown();
    AdInfo Info(AdFormat format, const std::string& adUnitId) const;
    bool NetworkUp() const;
    void Record(std::string_view kind, std::string_view name, nlohmann::ordered_json params);
    Unit& ShownUnit() { return shown_.format == AdFormat::Rewarded ? rewarded_ : interstitial_; }

    EventLog* log_;
    AdNetworkSettings settings_;
    std::mt19937 fillDraw_;
    std::string sdkKey_;
    bool initializing_ = false;
    bool initialized_ = false;
    float initializeTimer_ = 0;
    bool consent_ = false;
    AdFault fault_ = AdFault::None;

    Unit interstitial_{AdFormat::Interstitial, {}, {}, LoadState::None, 0, false};
    Unit rewarded_{AdFormat::Rewarded, {}, {}, LoadState::None, 0, false};
    BannerAdEvents bannerEvents_;
    std::string bannerUnit_;
    bool bannerCreated_ = false;
    bool bannerLoaded_ = false;
    bool bannerShown_ = false;
    float bannerTimer_ = 0;

    ShownAd shown_;
    bool simulatedViewer_ = false;
    bool viewerWatchesRewarded_ = true;
    IAdDisplay* display_ = nullptr;
};

}  // namespace engine::sdk
