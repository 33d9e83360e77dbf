#pragma once
// The advertising and attribution keys of a game. Each game supplies exactly one subclass whose
// values are build settings (read from the game's configuration, never written in code).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Orvell {

class AdKeys {
public:
    using Factory = std::function<std::unique_ptr<AdKeys>()>;

    virtual ~AdKeys() = default;

    // Empty means "none" for every value.
    virtual std::string MediationSdkKey() const { return {}; }
    virtual std::string InterstitialAdUnitId() const { return {}; }
    virtual std::string RewardedAdUnitId() const { return {}; }
    virtual std::string BannerAdUnitId() const { return {}; }
    virtual std::string AttributionAppToken() const { return {}; }
    virtual std::string AttributionEngagementEventToken() const { return {}; }
    virtual std::string AttributionGenericEventToken() const { return {}; }
    virtual std::string AttributionLevelEndEventToken() const { return {}; }
    virtual std::string AttributionLevelLoopEventToken() const { return {}; }
    virtual std::string AttributionLevelStartEventToken() const { return {}; }
    virtual std::string AttributionPurchaseEventToken() const { return {}; }
    virtual std::string AttributionSessionStartEventToken() const { return {}; }

    // The game's subclass from its factory; without one, logs an error and gives the base (all empty).
    static std::unique_ptr<AdKeys> Instantiate(const Factory& derivative);

    // A key or token as it may appear in a log line: a short prefix, the rest hidden.
    static std::string Mask(std::string_view secret);
};

}  // namespace Orvell
