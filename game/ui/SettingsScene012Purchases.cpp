// Purchases: a clicked button is paid with money or a watched advertisement, then the record
// changes and is saved in one go, so a save never holds the payment without the goods.
#include <limits>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "game/combat/DummyPlayer.h"
#include "game/flow/LevelTable.h"
#include "game/ui/CannonLevelsView.h"
#include "game/ui/DualPurchaseButton.h"
#include "game/ui/MoneyView.h"
#include "game/ui/SettingsScene012.h"
#include "game/ui/ToggleButtons.h"
#include "kit/services/SystemService.h"

namespace {

// One line per purchase: what, how it was paid, and the balance before and after.
void LogBought(const std::string& what, bool rewarded, double price, double moneyAfter) {
    std::string how = rewarded ? "rewarded" : engine::Format::Str(price);
    // moneyAfter already lacks the price, so adding it back gives the earlier balance: 70 left
    // after a price of 30 logs 100->70. An advertisement takes no money, so both numbers are the
    // same.
    double before = rewarded ? moneyAfter : moneyAfter + price;
    engine::Log::Info("SettingsScene012: bought " + what + " for " + how +
                      " money=" + engine::Format::Str(before) + "->" + engine::Format::Str(moneyAfter));
}

}  // namespace

engine::Routine SettingsScene012::CoCheckButton(DualPurchaseButton* button) {
    std::function<void()> payLate = std::move(payLate_);
    payLate_ = {};
    if (!button || !button->Clicked()) co_return;
    button->Reset();
    lastPaidByRewarded_ = button->UseRewarded();
    lastPrice_ = lastPaidByRewarded_ ? 0 : button->Price();
    if (lastPaidByRewarded_) {
        if (!systemService_) co_return;
        co_await systemService_->CoShowRewarded();
        if (systemService_->LastRewardedReceived())
            offerAccepted_ = true;
        else if (payLate)
            systemService_->PayLateReward(std::move(payLate));
        co_return;
    }
    double price = button->Price();
    saveData_->ModifyMoney(-price);
    if (money) money->Modify(-price);
    moneyDiff_ -= price;
    offerAccepted_ = true;
}

engine::Routine SettingsScene012::CoSettingsPurchases() {
    offerAccepted_ = false;
    if (CannonLevelsView* panel = cannonLevelsView.Get()) {
        SaveData::CannonLevels::Item item = panel->ClickedItem();
        if (item != SaveData::CannonLevels::Item::Unknown) {
            if (DualPurchaseButton* clicked = panel->GetClickedButton(); clicked && clicked->Clicked())
                payLate_ = [this, watch = Watch(), name = ActiveCannonName(), item] {
                    if (watch.Alive()) PayLate(Mode::Upgrade, name, std::nullopt, item);
                };
            co_await CoCheckButton(panel->GetClickedButton());
            if (offerAccepted_) {
                offerAccepted_ = false;
                std::string name = ActiveCannonName();
                const SaveData::CannonLevels* now = saveData_->GetCannonLevels(name);
                const int32_t from = now ? now->Get(item) : 0;
                saveData_->UpgradeCannon(name, item);
                Save();
                LogBought(name + " " + ItemName(item) + " " + std::to_string(from) + "->" +
                              std::to_string(from + 1),
                          lastPaidByRewarded_, lastPrice_, saveData_->money);
                panel->Show(*saveData_, *levelTable_, name);
            }
        }
        panel->Reset();
    }
    if (DualPurchaseButton* b = doubleCannonButton.Get()) {
        if (b->Clicked())
            payLate_ = [this, watch = Watch()] {
                if (watch.Alive()) PayLate(Mode::DoubleCannon, {}, std::nullopt, std::nullopt);
            };
        co_await CoCheckButton(b);
        if (offerAccepted_) {
            offerAccepted_ = false;
            saveData_->UnlockDoubleCannon();
            Save();
            LogBought(kDoubleCannonName, lastPaidByRewarded_, lastPrice_, saveData_->money);
            b->Hide();
            if (leftRightToggle) leftRightToggle->node().SetActive(true);
        }
    }
}

void SettingsScene012::PayLate(Mode mode, const std::string& cannonName,
                               const std::optional<SaveData::CannonLevels>& upgradeTo,
                               std::optional<SaveData::CannonLevels::Item> item) {
    std::string what = cannonName;
    switch (mode) {
        case Mode::Upgrade:
            if (item) {
                saveData_->UpgradeCannon(cannonName, *item);
                what += " " + ItemName(*item);
            } else if (upgradeTo) {
                for (SaveData::Cannon& c : saveData_->cannons)
                    if (c.name == cannonName) {
                        c.levels.UpgradeTo(*upgradeTo);
                        break;
                    }
                what += " " + upgradeTo->ToString();
            }
            break;
        case Mode::DoubleCannon:
            saveData_->UnlockDoubleCannon();
            what = kDoubleCannonName;
            break;
        case Mode::Settings:
        case Mode::Unveil:
            if (!saveData_->TryUnlockCannon(cannonName)) return;
            break;
        case Mode::Unlock:
            return;
    }
    Save();
    LogBought(what + " (reward after the emergency button)", true, 0, saveData_->money);
}

// Hands over what the accept button was paid for. The price is already gone from the record when
// this runs, so a case that changes the record saves right after. Every mode but Settings ends the
// showing; Settings stays open for further purchases.
void SettingsScene012::ApplyAccepted() {
    if (acceptButton) acceptButton->Hide();
    switch (mode_) {
        case Mode::Unlock:
            // This mode changes no record here; the showing ends and the result is read through
            // OfferAccepted.
            end_ = true;
            break;
        case Mode::Upgrade: {
            std::string name = ActiveCannonName();
            for (SaveData::Cannon& c : saveData_->cannons)
                if (c.name == name) {
                    // Only the first cannon with the active name is raised, to the levels handed
                    // in with the offer.
                    if (upgradeTo_) c.levels.UpgradeTo(*upgradeTo_);
                    break;
                }
            Save();
            LogBought(name + " " + (upgradeTo_ ? upgradeTo_->ToString() : std::string()), lastPaidByRewarded_,
                      lastPrice_, saveData_->money);
            end_ = true;
            break;
        }
        case Mode::DoubleCannon:
            saveData_->UnlockDoubleCannon();
            Save();
            LogBought(kDoubleCannonName, lastPaidByRewarded_, lastPrice_, saveData_->money);
            end_ = true;
            break;
        case Mode::Settings:
        case Mode::Unveil: {
            std::string name = ActiveCannonName();
            // The unlock reports whether it changed anything, and only then is it saved and
            // logged.
            if (saveData_->TryUnlockCannon(name)) {
                Save();
                LogBought(name, lastPaidByRewarded_, lastPrice_, saveData_->money);
                if (mode_ == Mode::Settings && UpgradePanelUnlocked()) ShowUpgradePanelFor(name);
            } else {
                engine::Log::Exception("SettingsScene012.CoShow: already unlocked");
                // Nothing was bought: the price the button took goes back.
                if (!lastPaidByRewarded_) {
                    // Mirrors the three changes in CoCheckButton: a price of 50 took moneyDiff_ to
                    // -50, and this brings it back to 0.
                    saveData_->ModifyMoney(lastPrice_);
                    if (money) money->Modify(lastPrice_);
                    moneyDiff_ += lastPrice_;
                }
            }
            if (mode_ == Mode::Unveil) end_ = true;
            break;
        }
    }
}

// Buys one level at a time, always the cheapest, and returns the raised copy with its cost in
// priceTotal, whose incoming value is ignored. With a limit of 100, Reload at 30 and Speed at 40
// are bought for 70; if the next steps cost 60 and 80, the cheaper would make 130, so it stops at
// 70.
SaveData::CannonLevels SettingsScene012::CalcUpgradableLevels(double& priceTotal,
                                                              const SaveData::CannonLevels& origCannonLevels,
                                                              const std::string& cannonName,
                                                              const LevelTable& levelTable,
                                                              double moneyLimit) {
    using Item = SaveData::CannonLevels::Item;
    SaveData::CannonLevels result = origCannonLevels;
    priceTotal = 0;
    const bool explosion = levelTable.HasExplosion(cannonName);
    const bool guide = levelTable.HasGuide(cannonName);
    for (;;) {
        Item best = Item::Unknown;
        double bestPrice = std::numeric_limits<double>::max();
        for (Item item : {Item::Reload, Item::Speed, Item::Guide, Item::Explosion}) {
            // Guide and Explosion compete only for cannons that have them in the table; Reload and
            // Speed always do.
            if (item == Item::Guide && !guide) continue;
            if (item == Item::Explosion && !explosion) continue;
            double price = levelTable.GetCannonUpgradePrice(cannonName, result.Get(item));
            // The strict comparison gives a tie to the item listed first, so Reload wins over
            // Speed at equal prices.
            if (price < bestPrice) {
                bestPrice = price;
                best = item;
            }
        }
        // Reached when no item has a price below the starting maximum; the levels gathered so far
        // are returned.
        if (best == Item::Unknown) {
            engine::Log::Exception("CannonName=" + cannonName + " is not found in levelTable");
            return result;
        }
        // Free steps would otherwise never end: the record keeps no level beyond its cap anyway.
        if (priceTotal + bestPrice > moneyLimit || result.Get(best) >= SaveData::MaxCannonLevel)
            return result;
        result.Upgrade(best);
        priceTotal += bestPrice;
    }
}

std::string SettingsScene012::ItemName(SaveData::CannonLevels::Item item) {
    switch (item) {
        case SaveData::CannonLevels::Item::Reload:
            return "Reload";
        case SaveData::CannonLevels::Item::Speed:
            return "Speed";
        case SaveData::CannonLevels::Item::Guide:
            return "Guide";
        case SaveData::CannonLevels::Item::Explosion:
            return "Explosion";
        // Takes Item::Unknown and any value not listed above, so a log line still gets a word.
        default:
            return "Unknown";
    }
}
