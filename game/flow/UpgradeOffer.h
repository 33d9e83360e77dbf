#pragma once
// The upgrade offer made after a level, and how the player's answer moves the offer thresholds kept
// in the save record. Pure functions; the flow shows the offer and applies the result.
#include <functional>

#include "game/rules/SaveData.h"

struct UpgradeLimits {
    double priceMinRewarded = 0;  // a rewarded offer must cost more than this
    double priceMinMoney = 0;     // a money offer must cost more than this
    double moneyRatio = 1;        // share of the balance a money offer may cost

    static UpgradeLimits Of(const SaveData& saveData) {
        return {saveData.upgradePriceMinRewarded, saveData.upgradePriceMinMoney,
                saveData.upgradePriceMoneyRatio};
    }
    bool operator==(const UpgradeLimits&) const = default;
};

struct UpgradeOffer {
    bool offered = false;
    bool byRewarded = false;
    SaveData::CannonLevels upgradeTo;
    double price = 0;
};

// The upgrade a budget buys for one cannon: levels after it, and its total price.
using UpgradeBudgetCalc = std::function<SaveData::CannonLevels(double& priceTotal, double moneyLimit)>;

// A rewarded offer when what one advertisement covers is worth more than the rewarded threshold;
// else a money offer when the balance share buys more than the money threshold; else none.
UpgradeOffer ChooseUpgradeOffer(const UpgradeLimits& limits, double rewardedValue, double money,
                                const UpgradeBudgetCalc& calc);

// Taken offers set the bar at their price; a refused rewarded offer raises it by a quarter, a
// refused money offer shrinks the balance share. A money acceptance lets the share grow, up to 1.
UpgradeLimits CalcUpgradeLimitsAfterOffer(const UpgradeLimits& limits, bool byRewarded, bool accepted,
                                          double price);

// After a failed level every offer gets easier: both thresholds down a tenth, the share up, to 1.
UpgradeLimits CalcUpgradeLimitsAfterFailure(const UpgradeLimits& limits);
