// The offer choice after a level and the threshold rule that follows the player's answers.
#include <gtest/gtest.h>

#include <vector>

#include "game/flow/UpgradeOffer.h"

namespace {

using Levels = SaveData::CannonLevels;

TEST(UpgradeLimitsAfterOffer, EachAnswerMovesOnlyItsOwnThreshold) {
    // A rewarded answer moves priceMinRewarded alone: to the price when taken (100), to a quarter
    // more when refused (125). A money answer sets priceMinMoney to the price either way (90), and
    // the difference shows in the share, which goes from 0.8 to 0.84 when taken and to 0.6 when
    // refused.
    const UpgradeLimits before{40, 60, 0.8};
    struct Case {
        const char* name;
        bool byRewarded, accepted;
        double price;
        UpgradeLimits after;
    } cases[] = {
        {"rewarded taken", true, true, 100, {100, 60, 0.8}},
        {"rewarded refused", true, false, 100, {125, 60, 0.8}},
        {"money taken", false, true, 90, {40, 90, 0.8 * 1.05}},
        {"money refused", false, false, 90, {40, 90, 0.8 * 0.75}},
        // A taken threshold may fall below the old one: the bar is the last price, not a maximum.
        {"rewarded taken cheaper", true, true, 10, {10, 60, 0.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeLimits after = CalcUpgradeLimitsAfterOffer(before, c.byRewarded, c.accepted, c.price);
        EXPECT_DOUBLE_EQ(after.priceMinRewarded, c.after.priceMinRewarded);
        EXPECT_DOUBLE_EQ(after.priceMinMoney, c.after.priceMinMoney);
        EXPECT_DOUBLE_EQ(after.moneyRatio, c.after.moneyRatio);
    }
}

TEST(UpgradeLimitsAfterOffer, MoneyShareNeverPassesTheWholeBalance) {
    UpgradeLimits limits{0, 0, 0.98};
    // 0.98 * 1.05 would be 1.029, so the cap applies on the first call; the second starts from the
    // cap itself.
    limits = CalcUpgradeLimitsAfterOffer(limits, false, true, 5);
    EXPECT_DOUBLE_EQ(limits.moneyRatio, 1);
    limits = CalcUpgradeLimitsAfterOffer(limits, false, true, 5);
    EXPECT_DOUBLE_EQ(limits.moneyRatio, 1);

    // Refusals shrink it without end; taken offers grow it back by 5 % each.
    limits = CalcUpgradeLimitsAfterOffer(limits, false, false, 5);
    // The capped value is what was stored: 1 * 0.75 gives 0.75, where an uncapped share would have
    // come to about 0.81.
    EXPECT_DOUBLE_EQ(limits.moneyRatio, 0.75);
}

// Each failure lowers both bars by a tenth and raises the share by a tenth, so repeated failures
// bring an offer within reach. The cap holds here too: 0.95 * 1.1 = 1.045 becomes 1.
TEST(UpgradeLimitsAfterFailure, RelaxesBothThresholdsAndGrowsTheShareToOne) {
    struct Case {
        UpgradeLimits before, after;
    } cases[] = {
        {{100, 200, 0.5}, {90, 180, 0.55}},
        {{0, 0, 0.95}, {0, 0, 1}},
        {{125, 50, 1}, {112.5, 45, 1}},
    };
    for (const Case& c : cases) {
        UpgradeLimits after = CalcUpgradeLimitsAfterFailure(c.before);
        EXPECT_DOUBLE_EQ(after.priceMinRewarded, c.after.priceMinRewarded);
        EXPECT_DOUBLE_EQ(after.priceMinMoney, c.after.priceMinMoney);
        EXPECT_DOUBLE_EQ(after.moneyRatio, c.after.moneyRatio);
    }
}

// A stand-in budget rule: one reload level per 50 of budget, priced 50 each.
struct Budget {
    std::vector<double> limits;  // every budget asked for, in order
    Levels operator()(double& price, double limit) {
        limits.push_back(limit);
        // The cast drops the remainder, so a limit of 125 buys two steps for 100 and a limit of 40
        // buys none, at price 0.
        int steps = static_cast<int>(limit / 50);
        price = steps * 50.0;
        return Levels(steps, 0, 0, 0);
    }
};

TEST(ChooseUpgradeOffer, RewardedFirstThenMoneyThenNone) {
    struct Case {
        const char* name;
        UpgradeLimits limits;
        double rewardedValue, money;
        bool offered, byRewarded;
        double price;
        // A single entry shows that money is not priced once the rewarded offer stands. The second
        // entry is the balance times the share, as in 400 * 0.5 = 200. A price has to exceed its
        // bar: 100 passes 99 but not 100.
        std::vector<double> budgets;
    } cases[] = {
        {"rewarded covers more than its bar", {99, 0, 1}, 100, 0, true, true, 100, {100}},
        {"rewarded at its bar falls to money", {100, 0, 1}, 100, 200, true, false, 200, {100, 200}},
        {"money share bounds the budget", {1000, 0, 0.5}, 100, 400, true, false, 200, {100, 200}},
        {"money at its bar is no offer", {1000, 200, 0.5}, 100, 400, false, false, 0, {100, 200}},
        {"nothing affordable", {0, 0, 1}, 40, 40, false, false, 0, {40, 40}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Budget budget;
        // The lambda refers to the local budget, so the limits it records can be read after the
        // call even if the callable is copied.
        UpgradeOffer offer = ChooseUpgradeOffer(c.limits, c.rewardedValue, c.money,
                                                [&](double& p, double l) { return budget(p, l); });
        EXPECT_EQ(offer.offered, c.offered);
        EXPECT_EQ(offer.byRewarded, c.byRewarded);
        EXPECT_DOUBLE_EQ(offer.price, c.price);
        if (c.offered) {
            EXPECT_EQ(offer.upgradeTo.Reload(), static_cast<int>(c.price / 50));
        }
        EXPECT_EQ(budget.limits, c.budgets);
    }
}

// A refused rewarded offer of 100 sets the bar to 125: a next offer of 125 is not made, 150 is.
TEST(ChooseUpgradeOffer, RefusedRewardedOfferMustBeBeatenByAQuarter) {
    // A money bar of 1e9 and a balance of 0 shut the money path, so the results below depend on
    // the rewarded bar alone.
    UpgradeLimits limits = CalcUpgradeLimitsAfterOffer({0, 1e9, 1}, true, false, 100);
    ASSERT_DOUBLE_EQ(limits.priceMinRewarded, 125);
    Budget budget;
    auto calc = [&](double& p, double l) { return budget(p, l); };
    // With this budget rule 125 buys two steps priced 100, which is under the bar, while 150 buys
    // three priced 150, which is over it.
    EXPECT_FALSE(ChooseUpgradeOffer(limits, 125, 0, calc).offered);
    UpgradeOffer next = ChooseUpgradeOffer(limits, 150, 0, calc);
    EXPECT_TRUE(next.offered && next.byRewarded);
    EXPECT_DOUBLE_EQ(next.price, 150);
}

}  // namespace
