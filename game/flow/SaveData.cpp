#include "game/flow/SaveData.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"

using Item = SaveData::CannonLevels::Item;

int32_t SaveData::CannonLevels::Get(Item item) const {
    switch (item) {
        case Item::Reload:
            return reload;
        case Item::Speed:
            return speed;
        case Item::Guide:
            return guide;
        case Item::Explosion:
            return explosion;
        default:
            return std::numeric_limits<int32_t>::min();
    }
}

void SaveData::CannonLevels::Upgrade(Item item) {
    switch (item) {
        case Item::Reload:
            ++reload;
            break;
        case Item::Speed:
            ++speed;
            break;
        case Item::Guide:
            ++guide;
            break;
        case Item::Explosion:
            ++explosion;
            break;
        default:
            break;
    }
}

std::string SaveData::CannonLevels::ToString() const {
    return "Reload:" + std::to_string(reload) + " Speed:" + std::to_string(speed) +
           " Explosion:" + std::to_string(explosion) + " Guide:" + std::to_string(guide);
}

SaveData::Cannon* SaveData::Find(const std::string& name) {
    for (auto& c : cannons)
        if (c.name == name) return &c;
    return nullptr;
}

const SaveData::Cannon* SaveData::Find(const std::string& name) const {
    for (auto& c : cannons)
        if (c.name == name) return &c;
    return nullptr;
}

std::string SaveData::GetUsingCannonName(int equipIndex) const {
    if (equipIndex == 0) return usingCannonName;
    if (equipIndex >= 1 && equipIndex - 1 < static_cast<int>(additionalUsingCannonNames.size()))
        return additionalUsingCannonNames[equipIndex - 1];
    return {};
}

void SaveData::SetUsingCannonName(int equipIndex, const std::string& name) {
    if (equipIndex < 0) return;
    if (equipIndex == 0) {
        usingCannonName = name;
    } else {
        if (static_cast<int>(additionalUsingCannonNames.size()) < equipIndex)
            additionalUsingCannonNames.resize(equipIndex);
        additionalUsingCannonNames[equipIndex - 1] = name;
    }
    for (auto& c : cannons)
        if (c.name == name && c.unlocked) {
            c.onceUsed = true;
            break;
        }
}

std::string SaveData::GetCannonName(int index) const {
    return index >= 0 && index < CannonCount() ? cannons[index].name : std::string();
}

const SaveData::CannonLevels* SaveData::GetCannonLevels(const std::string& name) const {
    const Cannon* c = Find(name);
    return c ? &c->levels : nullptr;
}

void SaveData::UpgradeCannon(const std::string& name, Item item) {
    if (Cannon* c = Find(name)) c->levels.Upgrade(item);
}

bool SaveData::IsUnlockedCannon(const std::string& name) const {
    const Cannon* c = Find(name);
    return c && c->unlocked;
}

std::vector<std::string> SaveData::GetUnveiledCannonNames() const {
    std::vector<std::string> out;
    for (auto& c : cannons) out.push_back(c.name);
    return out;
}

std::vector<std::string> SaveData::GetUnlockedCannonNames() const {
    std::vector<std::string> out;
    for (auto& c : cannons)
        if (c.unlocked) out.push_back(c.name);
    return out;
}

bool SaveData::HasAnyCannonUpgraded() const {
    return std::any_of(cannons.begin(), cannons.end(),
                       [](const Cannon& c) { return c.levels.HasAnyUpgraded(); });
}

bool SaveData::TryUnveilCannon(const std::string& name) {
    if (Find(name)) return false;
    cannons.push_back(Cannon{name, false, false, CannonLevels()});
    return true;
}

bool SaveData::TryUnlockCannon(const std::string& name) {
    Cannon* c = Find(name);
    if (!c) return false;
    c->unlocked = true;
    if (usingCannonName.empty()) {
        usingCannonName = name;
        c->onceUsed = true;
    }
    return true;
}

bool SaveData::HasSomethingNew() const {
    return std::any_of(cannons.begin(), cannons.end(),
                       [](const Cannon& c) { return !c.unlocked || !c.onceUsed; });
}

void SaveData::IncrementLevelIndex() {
    if (levelIndex == temporaryLevelIndex) ++levelIndex;
    ++temporaryLevelIndex;
}

void SaveData::OverrideLevelIndex(int32_t value) {
    temporaryLevelIndex = value;
    levelIndex = std::max(levelIndex, value);
}

void SaveData::SetTemporaryLevelIndex(int32_t value) {
    if (value >= 0 && value <= levelIndex) temporaryLevelIndex = value;
}

void SaveData::ModifyMoney(double value) {
    money = std::max(money + value, 0.0);
}

void SaveData::SetUpgradeLimit(double priceMinRewarded, double priceMinMoney, double moneyRatio) {
    upgradePriceMinRewarded = priceMinRewarded;
    upgradePriceMinMoney = priceMinMoney;
    upgradePriceMoneyRatio = moneyRatio;
}

bool SaveData::CareCompatibility(bool saveDataIsNew) {
    if (!saveDataIsNew && version > 18) return false;
    if (!saveDataIsNew && temporaryLevelIndex == 0) {
        engine::Log::Info("SaveData.CareCompatibility: upgrade " + std::to_string(version) + " -> " +
                          std::to_string(Version));
        temporaryLevelIndex = levelIndex;
    }
    version = Version;
    return true;
}
