/*
 * Asks the budget calculator for an offer, the advertisement's value first and a share of the
 * balance second, and computes the thresholds the next choice will use.
 */
#include "game/flow/UpgradeOffer.h"

#include <algorithm>

UpgradeOffer ChooseUpgradeOffer(const UpgradeLimits& limits, double rewardedValue, double money,
                                const UpgradeBudgetCalc& calc) {
    UpgradeOffer offer;
    double price = 0;
    SaveData::CannonLevels levels = calc(price, rewardedValue);
    if (price > limits.priceMinRewarded) {
        offer = {true, true, levels, price};
        return offer;
    }
    // The calculator writes the total through a reference, so the refused rewarded price is
    // cleared before the second call.
    price = 0;
    levels = calc(price, money * limits.moneyRatio);
    if (price > limits.priceMinMoney) offer = {true, false, levels, price};
    return offer;
}

UpgradeLimits CalcUpgradeLimitsAfterOffer(const UpgradeLimits& limits, bool byRewarded, bool accepted,
                                          double price) {
    UpgradeLimits next = limits;
    if (byRewarded) {
        next.priceMinRewarded = accepted ? price : price * 1.25;
    } else {
        next.priceMinMoney = price;
        // For a ratio of 0.8, acceptance gives 0.84 and refusal 0.6; the threshold becomes the
        // price either way.
        next.moneyRatio = accepted ? std::min(1.0, limits.moneyRatio * 1.05) : limits.moneyRatio * 0.75;
    }
    return next;
}

UpgradeLimits CalcUpgradeLimitsAfterFailure(const UpgradeLimits& limits) {
    return {limits.priceMinRewarded * 0.9, limits.priceMinMoney * 0.9,
            std::min(limits.moneyRatio * 1.1, 1.0)};
}
