#include "game/ui/CannonLevelsView.h"

#include "game/rules/LevelTable.h"

namespace {

using Item = SaveData::CannonLevels::Item;

// Click priority and display order.
constexpr Item kOrder[] = {Item::Reload, Item::Speed, Item::Guide, Item::Explosion};

}  // namespace

CannonLevelItem* CannonLevelsView::ItemFor(Item item) const {
    switch (item) {
        case Item::Reload:
            return reload.Get();
        case Item::Speed:
            return speed.Get();
        case Item::Guide:
            return guide.Get();
        case Item::Explosion:
            return explosion.Get();
        default:
            return nullptr;
    }
}

void CannonLevelsView::ManualStart() {
    clickedItem = Item::Unknown;
    for (Item item : kOrder)
        if (CannonLevelItem* it = ItemFor(item)) it->ManualStart();
    Hide();
}

void CannonLevelsView::Show(const SaveData& saveData, const LevelTable& levelTable,
                            const std::string& cannonName) {
    Reset();
    node().SetActive(true);

    const double rewardedValue = levelTable.CalcRewardedValue(saveData.levelIndex);
    const SaveData::CannonLevels* found = saveData.GetCannonLevels(cannonName);
    // A cannon without a saved entry is shown with default levels.
    const SaveData::CannonLevels levels = found ? *found : SaveData::CannonLevels{};
    const double money = saveData.money;

    for (Item item : kOrder) {
        CannonLevelItem* it = ItemFor(item);
        if (!it) continue;
        // Reload and speed are offered for every cannon; guide and explosion depend on the table.
        const bool offered = (item != Item::Guide || levelTable.HasGuide(cannonName)) &&
                             (item != Item::Explosion || levelTable.HasExplosion(cannonName));
        if (!offered) {
            it->Hide();
            continue;
        }
        const int32_t level = levels.Get(item);
        // With money 50 and an advertisement worth 100, a price of 80 shows the advertisement
        // face, 120 a greyed money face and 30 a normal money face.
        const double price = levelTable.GetCannonUpgradePrice(cannonName, level);
        // One advertisement covers what the balance cannot; what neither covers shows greyed.
        it->Show(level, rewardedValue >= price && price > money, price, price > money);
    }
}

void CannonLevelsView::ManualUpdate(float deltaTime, bool rewardedReady) {
    for (Item item : kOrder)
        if (CannonLevelItem* it = ItemFor(item)) it->ManualUpdate(deltaTime, rewardedReady);
    // An item's own flag stays set until Reset, so each update finds it again; a click on an
    // earlier item in the order replaces the latched one.
    for (Item item : kOrder) {
        CannonLevelItem* it = ItemFor(item);
        if (it && it->Clicked()) {
            clickedItem = item;
            break;
        }
    }
}

void CannonLevelsView::Hide() {
    node().SetActive(false);
}

void CannonLevelsView::Reset() {
    clickedItem = Item::Unknown;
    for (Item item : kOrder)
        if (CannonLevelItem* it = ItemFor(item)) it->Reset();
}

DualPurchaseButton* CannonLevelsView::GetClickedButton() const {
    // Unknown falls to the default case of ItemFor, which gives the nullptr for "nothing clicked".
    CannonLevelItem* it = ItemFor(clickedItem);
    return it ? it->Button() : nullptr;
}
