#pragma once
#include <functional>
// Advertising through the ad-mediation SDK: one bottom-centre banner, an interstitial kept loaded
// between levels and a rewarded advertisement loaded on demand, each load retried with a back-off;
// show routines that end when the advertisement closes (or when the player takes the emergency next
// button of an advertisement that never reports closing); revenue, clicks and failures reported
// through analytics. Also derives from the SDK's configuration whether the player is in China and
// whether the consent dialog must be shown.
//
// Driven by the system service: CoStart once, ManualUpdate every frame. The SDK's events arrive on
// the main thread (the SDK stand-in delivers them from its per-frame Advance or from a tap).
#include <string>

#include "engine/loop/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Button.h"
#include "kit/services/IAdService.h"

namespace engine {
namespace sdk {
class AdNetworkSdk;
struct AdInfo;
}  // namespace sdk
}  // namespace engine

namespace Orvell::HyperCasual {

class AdService final : public engine::Component, public IAdService {
    ENGINE_COMPONENT(AdService)
public:
    // Load timer bounds and states (see LoadTimer* below).
    static constexpr float kBound = 1e10f;
    static constexpr float kReady = 3.4028235e38f;
    static constexpr float kIdle = -3.4028235e38f;
    static constexpr float kSoon = 0.001f;

    AdService() = default;
    AdService(const AdService& o);
    ~AdService() override;

    void Fields(engine::FieldVisitor& v) override;
    // The SDK to use; without one (or before CoStart) the service has no advertisements.
    void SetSdk(engine::sdk::AdNetworkSdk* sdk) { sdk_ = sdk; }

    // IAdService
    engine::Routine CoStart(SystemService& systemService, Analytics& analytics,
                            Orvell::AdKeys& adKeys) override;
    void ManualUpdate() override;
    bool Playing() const override { return playing_; }
    bool LastAdShown() const override { return lastAdShown_; }
    bool LastRewardedReceived() const override { return lastRewardedReceived_; }
    bool RewardedReady() const override { return rewardedLoadTimer_ > kBound; }
    bool InterstitialReady() const override { return interstitialLoadTimer_ > kBound; }
    bool IsInChina() const override { return isInChina_; }
    bool NeedGdprDialog() const override { return needGdprDialog_; }
    bool AnyVisible() const override;
    engine::Routine CoShowInterstitial() override;
    engine::Routine CoShowRewarded() override;
    void PayLateReward(std::function<void()> pay) override;
    void LoadRewarded() override;
    void HideBanner() override { bannerDisableRequested_ = true; }
    void ShowMediationDebugger() override;
    void SetHasUserConsent(bool consent) override;
    bool HasUserConsent() const override;

    bool InterstitialReadyInternal();
    bool RewardedReadyInternal();

    // For tests and tools.
    bool Ready() const { return ready_; }
    float InterstitialLoadTimer() const { return interstitialLoadTimer_; }
    float RewardedLoadTimer() const { return rewardedLoadTimer_; }
    int InterstitialLoadFailCount() const { return interstitialLoadFailCount_; }
    int RewardedLoadFailCount() const { return rewardedLoadFailCount_; }
    // Takes the emergency next button (as the player's tap would).
    void PressEmergencyNextButton();
    // The delay after the n-th consecutive load failure: 2^min(n, 6) seconds.
    static float BackOffSeconds(int failCount);
    // True when the SDK's country code names China.
    static bool CountryCodeIsChina(const std::string& countryCode);

    // --- scene settings ---
    float emergencyNextButtonWaitTime = 5;
    float checkLoadStateInterval = 1;
    engine::Ref<engine::Button> emergencyNextButton;

private:
    engine::Routine CoInitializeMediation();
    engine::Routine CoWaitAd();
    void SetupMediationCallbacks();
    void ProcessMediationConfiguration();
    void LoadInterstitialInternal();
    void LoadRewardedInternal();
    void OnInterstitialLoadFailed();
    void OnRewardedLoadFailed();
    void OnRevenuePaid(const char* placement, const engine::sdk::AdInfo& info);
    void OnClicked(const char* placement);
    void SetEmergencyButtonActive(bool active);
    void OnClickEmergencyNextButton();
    const std::string& InterstitialUnit() const { return interstitialUnit_; }
    const std::string& RewardedUnit() const { return rewardedUnit_; }
    const std::string& BannerUnit() const { return bannerUnit_; }

    static bool Queued(float t) { return t > -kBound && t < kBound; }
    static bool Loading(float t) { return t > -kBound && t <= 0; }

    engine::sdk::AdNetworkSdk* sdk_ = nullptr;
    SystemService* systemService_ = nullptr;
    Analytics* analytics_ = nullptr;
    Orvell::AdKeys* adKeys_ = nullptr;
    // The keys' ad units, read once: the per-frame work reads them without copying.
    std::string interstitialUnit_;
    std::string rewardedUnit_;
    std::string bannerUnit_;
    bool playing_ = false;
    bool lastAdShown_ = false;
    bool lastRewardedReceived_ = false;
    // The emergency button closed the rewarded view that is showing; its reward may still come.
    bool rewardedCutShort_ = false;
    bool showingRewarded_ = false;
    std::function<void()> lateReward_;
    bool isInChina_ = false;
    bool needGdprDialog_ = false;
    bool ready_ = false;
    int interstitialLoadFailCount_ = 0;
    int rewardedLoadFailCount_ = 0;
    float interstitialLoadTimer_ = kIdle;
    float rewardedLoadTimer_ = kIdle;
    float loadStateCheckTimer_ = 0;
    bool bannerDisableRequested_ = false;
    bool currentBannerClicked_ = false;
    bool currentFullScreenAdClicked_ = false;
    bool callbacksSet_ = false;
};

}  // namespace Orvell::HyperCasual
