#include "kit/services/AdService.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Device.h"
#include "engine/scene/Node.h"
#include "engine/sdk/AdNetworkSdk.h"
#include "engine/ui/Button.h"
#include "kit/services/AdKeys.h"
#include "kit/services/Analytics.h"

namespace Orvell::HyperCasual {

using engine::Log;

// Settings and the SDK pointer are taken over, but not the run state such as timers, unit ids and
// callbacksSet_; a copy needs its own CoStart.
AdService::AdService(const AdService& o)
    : Component(o),
      IAdService(o),
      emergencyNextButtonWaitTime(o.emergencyNextButtonWaitTime),
      checkLoadStateInterval(o.checkLoadStateInterval),
      emergencyNextButton(o.emergencyNextButton),
      sdk_(o.sdk_) {}

AdService::~AdService() {
    // A service that registered nothing must leave the events alone, as they may belong to another
    // one.
    if (!sdk_ || !callbacksSet_) return;
    // The SDK outlives the scene: it must not call into a freed service.
    sdk_->InterstitialEvents() = {};
    sdk_->RewardedEvents() = {};
    sdk_->BannerEvents() = {};
}

void AdService::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    Visit(v, "emergencyNextButtonWaitTime", emergencyNextButtonWaitTime);
    Visit(v, "checkLoadStateInterval", checkLoadStateInterval);
    Visit(v, "emergencyNextButton", emergencyNextButton);
}

float AdService::BackOffSeconds(int failCount) {
    // Two to the power of the count, limited to 64 seconds: 1 failure gives 2, 3 give 8, and 6 or
    // more give 64.
    return std::ldexp(1.0f, std::clamp(failCount, 0, 6));
}

bool AdService::CountryCodeIsChina(const std::string& countryCode) {
    std::string code;
    for (char c : countryCode) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A substring is enough, so "zh-CN" matches as well.
    return code.find("CN") != std::string::npos || code.find("CHN") != std::string::npos ||
           code.find("CHINA") != std::string::npos;
}

void AdService::SetEmergencyButtonActive(bool active) {
    if (engine::Button* b = emergencyNextButton.Get()) b->node().SetActive(active);
}

bool AdService::AnyVisible() const {
    engine::Button* b = emergencyNextButton.Get();
    return b && b->node().ActiveSelf();
}

engine::Routine AdService::CoStart(SystemService& systemService, Analytics& analytics,
                                   Orvell::AdKeys& adKeys) {
    systemService_ = &systemService;
    analytics_ = &analytics;
    adKeys_ = &adKeys;
    interstitialUnit_ = adKeys.InterstitialAdUnitId();
    rewardedUnit_ = adKeys.RewardedAdUnitId();
    bannerUnit_ = adKeys.BannerAdUnitId();
    // Rewarded ads wait for a call to LoadRewarded, while the first interstitial load is queued by
    // SetupMediationCallbacks.
    rewardedLoadTimer_ = kIdle;
    loadStateCheckTimer_ = checkLoadStateInterval;
    if (engine::Button* b = emergencyNextButton.Get()) {
        // The button may still hold this listener after the service is gone, so the token is
        // tested before the service is touched.
        b->AddClickListener([this, alive = Watch()] {
            if (alive.Alive()) OnClickEmergencyNextButton();
        });
    }
    SetEmergencyButtonActive(false);
    co_await CoInitializeMediation();
    // Set even when initialization gave up early, so it means that the start has finished, not
    // that the SDK works; later code still checks sdk_.
    ready_ = true;
}

engine::Routine AdService::CoInitializeMediation() {
    const std::string key = adKeys_->MediationSdkKey();
    if (key.empty()) {
        Log::Error("AdService: no mediation SDK key; the mediation SDK is not initialized");
        co_return;
    }
    if (!sdk_) {
        Log::Exception("AdService: no mediation SDK to initialize");
        co_return;
    }
    sdk_->SetSdkKey(key);
    std::string why;
    // A refused start ends here with its reason. An accepted one is polled once a frame without a
    // time limit, so CoStart lasts as long as the SDK needs.
    if (!sdk_->InitializeSdk(&why)) {
        Log::Exception("AdService: mediation SDK initialization failed: " + why);
        co_return;
    }
    while (!sdk_->IsInitialized()) co_await engine::NextFrame();
    // Callbacks and the first load requests wait until the SDK reports that it is initialized.
    SetupMediationCallbacks();
    ProcessMediationConfiguration();
}

void AdService::SetupMediationCallbacks() {
    auto alive = Watch();
    callbacksSet_ = true;
    if (const std::string& unit = BannerUnit(); !unit.empty()) {
        engine::sdk::BannerAdEvents& e = sdk_->BannerEvents();
        e.revenuePaid = [this, alive](const std::string&, const engine::sdk::AdInfo& info) {
            if (!alive.Alive()) return;
            currentBannerClicked_ = false;  // a new impression
            OnRevenuePaid("banner", info);
        };
        e.clicked = [this, alive](const std::string&, const engine::sdk::AdInfo&) {
            if (!alive.Alive() || currentBannerClicked_) return;
            currentBannerClicked_ = true;
            OnClicked("banner");
        };
        e.loaded = [this, alive](const std::string& adUnitId, const engine::sdk::AdInfo&) {
            if (!alive.Alive()) return;
            sdk_->ShowBanner(adUnitId);
            sdk_->BannerEvents().loaded = nullptr;  // shown once, on the first load
        };
        sdk_->CreateBanner(unit);
        sdk_->SetBannerBackgroundColor(0.75f, 0.75f, 0.75f, 0.75f);
    }
    if (!InterstitialUnit().empty()) {
        engine::sdk::FullScreenAdEvents& e = sdk_->InterstitialEvents();
        e.displayFailed = [this, alive](const std::string&, const engine::sdk::AdInfo&) {
            if (!alive.Alive()) return;
            analytics_->AddErrorEvent("AddService.InterstitialDisplayFailed");
            playing_ = false;
            interstitialLoadTimer_ = kSoon;
        };
        e.hidden = [this, alive](const std::string&, const engine::sdk::AdInfo&) {
            if (!alive.Alive()) return;
            playing_ = false;
            lastAdShown_ = true;
            interstitialLoadTimer_ = kSoon;
        };
        e.revenuePaid = [this, alive](const std::string&, const engine::sdk::AdInfo& info) {
            if (alive.Alive()) OnRevenuePaid("interstitial", info);
        };
        e.loadFailed = [this, alive](const std::string&, int) {
            if (alive.Alive()) OnInterstitialLoadFailed();
        };
        e.clicked = [this, alive](const std::string&, const engine::sdk::AdInfo&) {
            if (!alive.Alive() || currentFullScreenAdClicked_) return;
            currentFullScreenAdClicked_ = true;
            OnClicked("interstitial");
        };
        interstitialLoadTimer_ = kSoon;
    }
    if (!RewardedUnit().empty()) {
        engine::sdk::FullScreenAdEvents& e = sdk_->RewardedEvents();
        e.displayFailed = [this, alive](const std::string&, const engine::sdk::AdInfo&) {
            if (!alive.Alive()) return;
            analytics_->AddErrorEvent("AddService.RewardedDisplayFailed");
            playing_ = false;
            rewardedLoadTimer_ = lastRewardedReceived_ ? kIdle : kSoon;
        };
        e.hidden = [this, alive](const std::string&, const engine::sdk::AdInfo&) {
            if (!alive.Alive()) return;
            playing_ = false;
            lastAdShown_ = true;
            rewardedLoadTimer_ = lastRewardedReceived_ ? kIdle : kSoon;
        };
        e.revenuePaid = [this, alive](const std::string&, const engine::sdk::AdInfo& info) {
            if (alive.Alive()) OnRevenuePaid("rewarded", info);
        };
        e.rewardReceived = [this, alive](const std::string&, const engine::sdk::AdInfo&) {
            if (!alive.Alive()) return;
            lastRewardedReceived_ = true;
            if (!lateReward_) return;
            Log::Info("AdService: the reward arrived after the emergency button closed the view; paid now");
            std::function<void()> pay = std::move(lateReward_);
            lateReward_ = {};
            pay();
        };
        e.loadFailed = [this, alive](const std::string&, int) {
            if (alive.Alive()) OnRewardedLoadFailed();
        };
        e.clicked = [this, alive](const std::string&, const engine::sdk::AdInfo&) {
            if (!alive.Alive() || currentFullScreenAdClicked_) return;
            currentFullScreenAdClicked_ = true;
            OnClicked("rewarded");
        };
    }
}

void AdService::ProcessMediationConfiguration() {
    engine::sdk::AdNetworkConfiguration config = sdk_->GetConfiguration();
    std::string code;
    for (char c : config.countryCode) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    isInChina_ = CountryCodeIsChina(code);
    Log::Info("CountryCode: " + code + " isInChina=" + engine::Format::Bool(isInChina_));
    needGdprDialog_ = false;
    // Consent already given makes the dialog unnecessary; otherwise it is needed only if the SDK
    // says that the consent rules apply.
    if (sdk_->HasUserConsent()) return;
    needGdprDialog_ = config.consentDialogState == engine::sdk::ConsentDialogState::Applies;
    Log::Info(std::string("ConsentDialogState: ") + engine::sdk::ToString(config.consentDialogState));
}

void AdService::ManualUpdate() {
    if (!ready_) return;
    // Unscaled time keeps load retries running while the game's time scale is 0.
    const float dt = engine::Time::unscaledDeltaTime();
    // A pending rewarded load holds back interstitial loading.
    if (Queued(rewardedLoadTimer_)) {
        // A timer at 0 is left alone: its request has been sent, and the answer comes through the
        // failure callback or the check below.
        if (rewardedLoadTimer_ > 0) {
            rewardedLoadTimer_ -= dt;
            if (rewardedLoadTimer_ <= 0) LoadRewardedInternal();
        }
    } else if (interstitialLoadTimer_ > 0 && interstitialLoadTimer_ < kBound) {
        interstitialLoadTimer_ -= dt;
        if (interstitialLoadTimer_ <= 0) LoadInterstitialInternal();
    }

    // No handler is registered for a successful full-screen load, so it is found by asking the SDK
    // every checkLoadStateInterval seconds. The results are ignored here because the calls
    // themselves move the timer to kReady.
    loadStateCheckTimer_ -= dt;
    if (loadStateCheckTimer_ <= 0) {
        if (Loading(rewardedLoadTimer_)) RewardedReadyInternal();
        if (Loading(interstitialLoadTimer_)) InterstitialReadyInternal();
        loadStateCheckTimer_ = checkLoadStateInterval;
    }

    // The request stays pending until a banner unit id is known.
    if (bannerDisableRequested_) {
        if (const std::string& unit = BannerUnit(); !unit.empty()) {
            if (sdk_) sdk_->HideBanner(unit);
            bannerDisableRequested_ = false;
        }
    }
}

void AdService::LoadRewarded() {
    // A ready ad or a running request is kept; any other state, idle included, is replaced by a
    // load that starts soon.
    if (RewardedReady() || Loading(rewardedLoadTimer_)) return;
    rewardedLoadTimer_ = kSoon;
}

void AdService::LoadInterstitialInternal() {
    if (sdk_ && engine::Device::IsNetworkReachable()) {
        sdk_->LoadInterstitial(InterstitialUnit());
        interstitialLoadTimer_ = 0;
        return;
    }
    // Being offline does not lengthen the wait: the count goes back to 0 and the failure handler
    // raises it to 1, so the next try follows after 2 seconds each time.
    interstitialLoadFailCount_ = 0;
    OnInterstitialLoadFailed();
}

void AdService::LoadRewardedInternal() {
    if (sdk_ && engine::Device::IsNetworkReachable()) {
        sdk_->LoadRewarded(RewardedUnit());
        rewardedLoadTimer_ = 0;
        Log::Info("LoadRewarded");
        return;
    }
    // As for interstitials, an offline try resets the count and is repeated after 2 seconds.
    rewardedLoadFailCount_ = 0;
    OnRewardedLoadFailed();
}

void AdService::OnInterstitialLoadFailed() {
    // Raised before the delay is computed, so the first failure waits 2 seconds and the fourth 16.
    ++interstitialLoadFailCount_;
    interstitialLoadTimer_ = BackOffSeconds(interstitialLoadFailCount_);
    Log::Info("Interstitial Load Failed: " + std::to_string(interstitialLoadFailCount_) +
              " t=" + engine::Format::Str(interstitialLoadTimer_));
}

void AdService::OnRewardedLoadFailed() {
    // Counted apart from interstitials, so failures of one kind do not slow the other down.
    ++rewardedLoadFailCount_;
    rewardedLoadTimer_ = BackOffSeconds(rewardedLoadFailCount_);
    Log::Info("Rewarded Load Failed: " + std::to_string(rewardedLoadFailCount_) +
              " t=" + engine::Format::Str(rewardedLoadTimer_));
}

bool AdService::InterstitialReadyInternal() {
    const std::string& unit = InterstitialUnit();
    if (unit.empty() || !sdk_ || !sdk_->IsInterstitialReady(unit)) return false;
    // Success ends the back-off, so a later failure starts again at 2 seconds.
    interstitialLoadFailCount_ = 0;
    interstitialLoadTimer_ = kReady;
    return true;
}

bool AdService::RewardedReadyInternal() {
    const std::string& unit = RewardedUnit();
    // Besides answering, a positive check changes state: it clears the failure count and marks the
    // timer as ready.
    if (unit.empty() || !sdk_ || !sdk_->IsRewardedReady(unit)) return false;
    rewardedLoadFailCount_ = 0;
    rewardedLoadTimer_ = kReady;
    return true;
}

engine::Routine AdService::CoShowInterstitial() {
    // Both full-screen kinds share playing_, so a second request during an ad returns at once and
    // leaves the results of the running one untouched.
    if (playing_) co_return;
    playing_ = false;
    lastAdShown_ = false;
    if (adKeys_ && !InterstitialUnit().empty()) {
        if (InterstitialReady() && sdk_) {
            // Set before the SDK call, because a callback arriving during that call clears it;
            // setting it afterwards would leave CoWaitAd waiting for an ad that has already ended.
            playing_ = true;
            currentFullScreenAdClicked_ = false;
            sdk_->ShowInterstitial(InterstitialUnit());
            co_await CoWaitAd();
        } else if (analytics_) {
            // Reported only when a unit id is configured, so a game without interstitials sends no
            // such event.
            analytics_->AddEvent("ov_interstitial_not_ready");
        }
    }
    // CoWaitAd may have brought the button up, and the ad may have ended without a press.
    SetEmergencyButtonActive(false);
}

engine::Routine AdService::CoShowRewarded() {
    if (playing_) co_return;
    playing_ = false;
    lastAdShown_ = false;
    lastRewardedReceived_ = false;
    rewardedCutShort_ = false;
    lateReward_ = {};
    if (adKeys_ && !RewardedUnit().empty() && RewardedReady() && sdk_) {
        playing_ = true;
        showingRewarded_ = true;
        currentFullScreenAdClicked_ = false;
        sdk_->ShowRewarded(RewardedUnit());
        co_await CoWaitAd();
        showingRewarded_ = false;
    }
    SetEmergencyButtonActive(false);
}

void AdService::PayLateReward(std::function<void()> pay) {
    if (rewardedCutShort_ && !lastRewardedReceived_) lateReward_ = std::move(pay);
}

engine::Routine AdService::CoWaitAd() {
    float elapsed = 0;
    while (playing_) {
        co_await engine::NextFrame();
        // The ad may have ended during the frame; without this second test the button could still
        // appear after it.
        if (!playing_) break;
        elapsed += engine::Time::unscaledDeltaTime();
        // The way out when the SDK reports neither hidden nor display failed: pressing the button
        // clears playing_ and ends this loop.
        if (elapsed >= emergencyNextButtonWaitTime) SetEmergencyButtonActive(true);
    }
}

void AdService::OnRevenuePaid(const char* placement, const engine::sdk::AdInfo& info) {
    // Written as a negated comparison so that NaN is dropped along with zero and negative revenue.
    if (!(info.revenue > 0) || !analytics_) return;
    analytics_->AddRevenueEvent(placement, info.revenue, info.networkName, info.adUnitId, info.placement);
}

void AdService::OnClicked(const char* placement) {
    if (analytics_) analytics_->AddEvent("ov_ad_click", {Analytics::Param("placement", placement)});
}

void AdService::OnClickEmergencyNextButton() {
    if (showingRewarded_) rewardedCutShort_ = true;
    playing_ = false;
    lastAdShown_ = true;
    SetEmergencyButtonActive(false);
}

void AdService::PressEmergencyNextButton() {
    // Goes through the button itself, so its registered listeners run as for a real press, and
    // does nothing while it is inactive.
    if (engine::Button* b = emergencyNextButton.Get(); b && b->node().ActiveSelf()) b->Press();
}

void AdService::ShowMediationDebugger() {
    if (sdk_) sdk_->ShowMediationDebugger();
}

void AdService::SetHasUserConsent(bool consent) {
    if (sdk_) sdk_->SetHasUserConsent(consent);
}

bool AdService::HasUserConsent() const {
    // Without an SDK the answer is no consent.
    return sdk_ && sdk_->HasUserConsent();
}

}  // namespace Orvell::HyperCasual
