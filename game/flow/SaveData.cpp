#include "game/flow/SaveData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Format.h"
#include "engine/core/Log.h"

using Item = SaveData::CannonLevels::Item;

namespace {
int32_t ClampInt(const char* name, int32_t value, int32_t low, int32_t high);
int32_t ClampLevelIndex(const char* name, int32_t value) {
    return ClampInt(name, value, 0, SaveData::MaxLevelIndex);
}
}  // namespace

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

// A counter at MaxCannonLevel stays there, and a value that is not an item changes nothing.
void SaveData::CannonLevels::Upgrade(Item item) {
    switch (item) {
        case Item::Reload:
            if (reload < MaxCannonLevel) ++reload;
            break;
        case Item::Speed:
            if (speed < MaxCannonLevel) ++speed;
            break;
        case Item::Guide:
            if (guide < MaxCannonLevel) ++guide;
            break;
        case Item::Explosion:
            if (explosion < MaxCannonLevel) ++explosion;
            break;
        default:
            break;
    }
}

std::string SaveData::CannonLevels::ToString() const {
    return "Reload:" + std::to_string(reload) + " Speed:" + std::to_string(speed) +
           " Explosion:" + std::to_string(explosion) + " Guide:" + std::to_string(guide);
}

// Points into the cannons vector, so the result must not be kept across TryUnveilCannon, which may
// move the elements.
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

// Slot 0 is usingCannonName and slot n is element n - 1 of the additional names, so slot 2 reads
// element 1. A negative or missing slot gives an empty name.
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
        // Grows the list up to the slot asked for, leaving the ones between empty. With one
        // additional name, setting slot 3 makes three: slot 2 is empty and GetCannonEquipCount
        // becomes 4.
        if (static_cast<int>(additionalUsingCannonNames.size()) < equipIndex)
            additionalUsingCannonNames.resize(equipIndex);
        additionalUsingCannonNames[equipIndex - 1] = name;
    }
    // Equipping an unlocked cannon also marks it as used, which stops HasSomethingNew from
    // counting it. A locked or unknown name is still put in the slot but marks nothing.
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

// An unknown name is ignored.
void SaveData::UpgradeCannon(const std::string& name, Item item) {
    if (Cannon* c = Find(name)) c->levels.Upgrade(item);
}

bool SaveData::IsUnlockedCannon(const std::string& name) const {
    const Cannon* c = Find(name);
    return c && c->unlocked;
}

// Includes locked cannons, since being in the list is what unveiled means.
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

// False means the name was already there, and its levels and flags are kept. A new entry starts
// locked, unused and with all levels at 0.
bool SaveData::TryUnveilCannon(const std::string& name) {
    if (Find(name)) return false;
    cannons.push_back(Cannon{name, false, false, CannonLevels()});
    return true;
}

// Fails when the cannon has not been unveiled; unlocking one that is already unlocked still
// returns true. The first cannon unlocked while slot 0 is empty is equipped at once and counts as
// used.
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

// An entry counts as new while it is locked or has not yet been equipped.
bool SaveData::HasSomethingNew() const {
    return std::any_of(cannons.begin(), cannons.end(),
                       [](const Cannon& c) { return !c.unlocked || !c.onceUsed; });
}

// Progress grows only when the newest level was the one played: 7 and 7 become 8 and 8, but a
// replay of 3 with progress 7 becomes 4 and 7. The comparison must come before the played index
// moves, or the two would no longer match.
void SaveData::IncrementLevelIndex() {
    // Saturates: progress at the limit stays there instead of wrapping to a negative level.
    if (levelIndex == temporaryLevelIndex && levelIndex < MaxLevelIndex) ++levelIndex;
    if (temporaryLevelIndex < MaxLevelIndex) ++temporaryLevelIndex;
}

// Moves the played level anywhere within the limits but does not lower progress: with progress 7,
// a value of 20 sets both to 20, while -3 sets the played level alone.
void SaveData::OverrideLevelIndex(int32_t value) {
    value = std::clamp(value, -MaxLevelIndex, MaxLevelIndex);
    temporaryLevelIndex = value;
    levelIndex = std::max(levelIndex, value);
}

bool SaveData::KeepOnlyCannons(const std::unordered_set<std::string>& known) {
    std::unordered_set<std::string> seen;
    std::vector<std::string> dropped;
    size_t kept = 0;
    for (size_t i = 0; i < cannons.size(); ++i) {
        const bool keep = known.count(cannons[i].name) && seen.insert(cannons[i].name).second;
        if (!keep) {
            dropped.push_back(cannons[i].name);
            continue;
        }
        if (kept != i) cannons[kept] = std::move(cannons[i]);
        ++kept;
    }
    cannons.resize(kept);
    auto unknown = [&](const std::string& name) { return !name.empty() && !known.count(name); };
    bool slots = false;
    if (unknown(usingCannonName)) {
        usingCannonName.clear();
        slots = true;
    }
    for (std::string& name : additionalUsingCannonNames)
        if (unknown(name)) {
            name.clear();
            slots = true;
        }
    if (dropped.empty()) return slots;
    constexpr size_t kNamesShown = 10;
    std::string list;
    for (size_t i = 0; i < dropped.size() && i < kNamesShown; ++i) list += (i ? ", " : "") + dropped[i];
    if (dropped.size() > kNamesShown)
        list += " and " + std::to_string(dropped.size() - kNamesShown) + " more";
    engine::Log::Warning("SaveData: dropped " + std::to_string(dropped.size()) +
                         " cannon records the level table does not know or that repeat a name: " + list);
    return true;
}

bool SaveData::AdoptEarlierLevelIndex(int32_t stored) {
    stored = ClampLevelIndex("levelIndex (earlier format)", stored);
    if (stored <= levelIndex) return false;
    levelIndex = temporaryLevelIndex = stored;
    return true;
}

// A value outside 0 to levelIndex is ignored, not clamped, so the played level stays where it was.
void SaveData::SetTemporaryLevelIndex(int32_t value) {
    if (value >= 0 && value <= levelIndex) temporaryLevelIndex = value;
}

// The balance stops at zero: 50 with an amount of -80 leaves 0, not -30. Callers that must refuse
// a purchase have to compare the price first.
void SaveData::ModifyMoney(double value) {
    // A NaN amount would stick for good (max(NaN, 0) is NaN); it changes nothing instead.
    double next = money + value;
    if (std::isnan(next)) {
        engine::Log::Warning("SaveData.ModifyMoney: ignored an amount that is not a number");
        return;
    }
    // The largest finite balance, not infinity: infinity would be stored as null and come back as nothing.
    money = std::clamp(next, 0.0, std::numeric_limits<double>::max());
}

void SaveData::SetUpgradeLimit(double priceMinRewarded, double priceMinMoney, double moneyRatio) {
    upgradePriceMinRewarded = priceMinRewarded;
    upgradePriceMinMoney = priceMinMoney;
    upgradePriceMoneyRatio = moneyRatio;
}

// A record of version 19 or later is left alone. An older one whose played level is 0 continues at
// its progress: version 18 with levelIndex 12 gets temporaryLevelIndex 12. A new record just
// receives the version number, and true makes the caller store it.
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

namespace {

// Values in range pass without a log entry; the name serves the warning text.
int32_t ClampInt(const char* name, int32_t value, int32_t low, int32_t high) {
    if (value >= low && value <= high) return value;
    int32_t clamped = std::clamp(value, low, high);
    engine::Log::Warning(std::string("SaveData: stored ") + name + " " + std::to_string(value) +
                         " is out of range; using " + std::to_string(clamped));
    return clamped;
}

double ClampMoney(const char* name, double value, double fallback) {
    if (std::isfinite(value) && value >= 0) return value;
    // Not a number and negative values, minus infinity included, become the fallback. What remains
    // is plus infinity, which becomes the largest finite double and so stays a huge balance.
    double safe = std::isnan(value) || value < 0 ? fallback : std::numeric_limits<double>::max();
    engine::Log::Warning(std::string("SaveData: stored ") + name + " " + engine::Format::Str(value) +
                         " is out of range; using " + engine::Format::Str(safe));
    return safe;
}

}  // namespace

// Called from Fields while reading, so each cannon's levels are in range before the enclosing
// record checks its own values.
void SaveData::CannonLevels::ClampLoaded() {
    reload = ClampInt("cannon level reload", reload, 0, MaxCannonLevel);
    speed = ClampInt("cannon level speed", speed, 0, MaxCannonLevel);
    explosion = ClampInt("cannon level explosion", explosion, 0, MaxCannonLevel);
    guide = ClampInt("cannon level guide", guide, 0, MaxCannonLevel);
}

void SaveData::ClampLoaded() {
    levelIndex = ClampLevelIndex("levelIndex", levelIndex);
    temporaryLevelIndex = ClampInt("temporaryLevelIndex", temporaryLevelIndex, -MaxLevelIndex, MaxLevelIndex);
    money = ClampMoney("money", money, 0);
    upgradePriceMinRewarded = ClampMoney("upgradePriceMinRewarded", upgradePriceMinRewarded, 0);
    upgradePriceMinMoney = ClampMoney("upgradePriceMinMoney", upgradePriceMinMoney, 0);
    if (!std::isfinite(upgradePriceMoneyRatio)) {
        engine::Log::Warning("SaveData: stored upgradePriceMoneyRatio is not a finite number; using 1");
        upgradePriceMoneyRatio = 1;
    }
}
