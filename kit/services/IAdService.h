#pragma once
#include <functional>
// What the services hub asks of the ad service: start, per-frame work, readiness, the show routines
// and the mediation SDK's consent flag. The ad service component implements it; until one is
// attached, NoAdService stands in (nothing loads, nothing shows).
#include "engine/loop/Routine.h"

namespace Orvell {
class AdKeys;
}

namespace Orvell::HyperCasual {

class Analytics;
class SystemService;

class IAdService {
public:
    virtual ~IAdService() = default;

    // Ends once the mediation SDK is initialized or its start was skipped.
    virtual engine::Routine CoStart(SystemService& systemService, Analytics& analytics,
                                    Orvell::AdKeys& adKeys) = 0;
    virtual void ManualUpdate() = 0;

    virtual bool Playing() const = 0;
    virtual bool LastAdShown() const = 0;
    virtual bool LastRewardedReceived() const = 0;
    virtual bool RewardedReady() const = 0;
    virtual bool InterstitialReady() const = 0;
    virtual bool IsInChina() const = 0;
    virtual bool NeedGdprDialog() const = 0;
    // An overlay of the ad service (the emergency next button) is showing.
    virtual bool AnyVisible() const = 0;

    virtual engine::Routine CoShowInterstitial() = 0;
    virtual engine::Routine CoShowRewarded() = 0;
    // After CoShowRewarded ended without the reward because the emergency button closed the view: a
    // reward the view still sends calls pay once (the player watched it, so it is paid).
    virtual void PayLateReward(std::function<void()> pay) { (void)pay; }
    virtual void LoadRewarded() = 0;
    virtual void HideBanner() = 0;
    virtual void ShowMediationDebugger() = 0;

    // The mediation SDK's record of the user's consent.
    virtual void SetHasUserConsent(bool consent) = 0;
    virtual bool HasUserConsent() const = 0;
};

// No advertising at all: every request ends at once with nothing shown and nothing ready.
class NoAdService final : public IAdService {
public:
    engine::Routine CoStart(SystemService&, Analytics&, Orvell::AdKeys&) override;
    void ManualUpdate() override {}
    bool Playing() const override { return false; }
    bool LastAdShown() const override { return false; }
    bool LastRewardedReceived() const override { return false; }
    bool RewardedReady() const override { return false; }
    bool InterstitialReady() const override { return false; }
    bool IsInChina() const override { return false; }
    bool NeedGdprDialog() const override { return false; }
    bool AnyVisible() const override { return false; }
    engine::Routine CoShowInterstitial() override;
    engine::Routine CoShowRewarded() override;
    void LoadRewarded() override {}
    void HideBanner() override {}
    void ShowMediationDebugger() override {}
    void SetHasUserConsent(bool consent) override { consent_ = consent; }
    bool HasUserConsent() const override { return consent_; }

private:
    bool consent_ = false;
};

}  // namespace Orvell::HyperCasual
