#include "game/rules/LevelTable.h"

#include <cmath>
#include <filesystem>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Template.h"
#include "engine/storage/Json.h"
#include "engine/storage/JsonFields.h"
#include "kit/math/MathUtility.h"

using Orvell::MathUtility;
using Item = SaveData::CannonLevels::Item;

std::unique_ptr<LevelTable> LevelTable::Load(const std::string& name, engine::Resources& resources,
                                             std::string* why) {
    const std::string path = "LevelTables/" + name;
    std::optional<std::string> text = resources.LoadText(path);
    if (!text) {
        if (why) *why = "no file " + path + " in " + resources.Root().string();
        return nullptr;
    }
    // The file that was read, so that an error says which one to mend.
    std::string file = path;
    std::error_code ec;
    for (const std::string& extension : resources.TextExtensions())
        if (std::filesystem::is_regular_file(resources.Root() / (path + extension), ec)) {
            file = (resources.Root() / (path + extension)).string();
            break;
        }
    std::unique_ptr<LevelTable> table = Parse(*text, file, why);
    // A misspelt key would silently keep its default: named, and the table plays on.
    nlohmann::ordered_json doc;
    if (table && engine::ParseJson(*text, doc)) {
        LevelTable probe;
        engine::JsonReader reader(doc);
        probe.Fields(reader);
        reader.NoteUnknownKeys({engine::kGeneratedByKey});
        for (const std::string& w : reader.UnknownKeys()) engine::Log::Warning(file + ": " + w);
    }
    return table;
}

std::unique_ptr<LevelTable> LevelTable::Parse(const std::string& text, const std::string& file,
                                              std::string* why) {
    const std::string source = file.empty() ? std::string() : " " + file;
    if (text.empty()) {
        if (why) *why = "LevelTable" + source + " is empty";
        engine::Log::Exception("LevelTable json is empty." + source);
        return nullptr;
    }
    auto table = std::make_unique<LevelTable>();
    std::string error;
    if (!engine::FromJson(text, *table, &error)) {
        if (why) *why = "LevelTable" + source + ": " + error;
        engine::Log::Exception("ArgumentException: LevelTable JSON parse error" +
                               (file.empty() ? "" : " in " + file) + ": " + error);
        return nullptr;
    }
    return table;
}

bool LevelTable::CheckForced(const std::vector<std::pair<std::string, std::string>>& abForced,
                             engine::Resources& resources, std::string& why) {
    for (const auto& [name, value] : abForced) {
        if (name != "LevelTable") continue;
        if (!Load(value, resources, &why)) return false;
    }
    return true;
}

int LevelTable::WrapIndex(int index) const {
    int n = Count();
    if (n == 0) return index;
    int r = index % n;
    return r < 0 ? r + n : r;
}

std::string LevelTable::LevelPath(int index) const {
    std::string path = "Levels/" + rootPath;
    if (path.empty() || path.back() != '/') path += "/";
    int wrapped = WrapIndex(index);
    if (wrapped >= 0 && wrapped < Count()) path += levelNames[wrapped];
    return path;
}

bool LevelTable::ApplyCannonsToSaveData(SaveData& saveData, const std::string& defaultCannonName) const {
    bool changed = false;
    // A record may name cannons this table has never heard of (another table, an edited file): each
    // would become a showroom entry. Only known ones stay, each once.
    if (!cannons.empty()) {
        std::unordered_set<std::string> known{defaultCannonName};
        for (const Cannon& c : cannons) known.insert(c.name);
        changed |= saveData.KeepOnlyCannons(known);
    }
    for (const std::string& name : GetUnveiledCannonNames(saveData.levelIndex, saveData.money))
        changed |= saveData.TryUnveilCannon(name);
    for (const std::string& name : GetUnlockedCannonNames(saveData.levelIndex))
        changed |= saveData.TryUnlockCannon(name);
    for (int i = 0; i < saveData.GetCannonEquipCount(); ++i)
        if (!saveData.GetUsingCannonName(i).empty()) return changed;
    std::string starting = moneyEnabled && !cannons.empty() ? cannons[0].name : defaultCannonName;
    saveData.TryUnveilCannon(starting);
    saveData.TryUnlockCannon(starting);
    return true;
}

const LevelTable::Cannon* LevelTable::Find(const std::string& name) const {
    for (auto& c : cannons)
        if (c.name == name) return &c;
    return nullptr;
}

bool LevelTable::IsUnveiled(const Cannon& c, int levelIndex, double money) const {
    if (!moneyEnabled) return levelIndex >= c.unveilLevel;
    double price = PriceAt(c.unveilLevel);
    return money >= price || price <= CalcRewardedValue(levelIndex);
}

std::vector<std::string> LevelTable::GetUnveiledCannonNames(int levelIndex, double money) const {
    std::vector<std::string> out;
    for (auto& c : cannons)
        if (IsUnveiled(c, levelIndex, money)) out.push_back(c.name);
    return out;
}

std::vector<std::string> LevelTable::GetUnlockedCannonNames(int levelIndex) const {
    std::vector<std::string> out;
    if (moneyEnabled) return out;
    for (auto& c : cannons)
        if (levelIndex >= c.unlockLevel) out.push_back(c.name);
    return out;
}

std::vector<std::string> LevelTable::GetJustUnveiledCannonNames(int levelIndex,
                                                                const SaveData& saveData) const {
    std::vector<std::string> out;
    for (auto& name : GetUnveiledCannonNames(levelIndex, saveData.money))
        if (!saveData.IsUnveiledCannon(name)) out.push_back(name);
    return out;
}

std::vector<std::string> LevelTable::GetJustUnlockedCannonNames(int levelIndex,
                                                                const SaveData& saveData) const {
    std::vector<std::string> out;
    for (auto& name : GetUnlockedCannonNames(levelIndex))
        if (!saveData.IsUnlockedCannon(name)) out.push_back(name);
    return out;
}

bool LevelTable::HasExplosion(const std::string& cannonName) const {
    const Cannon* c = Find(cannonName);
    return !c || !c->noExplosion;
}

bool LevelTable::HasGuide(const std::string& cannonName) const {
    const Cannon* c = Find(cannonName);
    return !c || !c->noGuide;
}

double LevelTable::Growth(double level) const {
    return MathUtility::ApproxExp3(moneyFactor * level);
}

double LevelTable::PriceAt(int32_t level) const {
    return MathUtility::RoundForMoney(rewardedValue * Growth(level));
}

double LevelTable::GetCannonPrice(const std::string& cannonName) const {
    const Cannon* c = Find(cannonName);
    return c ? PriceAt(c->unveilLevel) : NotForSale;
}

double LevelTable::GetCannonUpgradePrice(const std::string& cannonName, int cannonLevel) const {
    const Cannon* c = Find(cannonName);
    if (!c) return NotForSale;
    // 32-bit arithmetic that wraps instead of overflowing.
    auto sum = static_cast<int32_t>(static_cast<uint32_t>(c->unveilLevel) +
                                    static_cast<uint32_t>(cannonLevel) *
                                        static_cast<uint32_t>(cannonUpgradeLevelStep));
    return PriceAt(sum);
}

double LevelTable::GetDoubleCannonPrice() const {
    return PriceAt(doubleCannonUnveilLevel);
}

bool LevelTable::NeedsRewarded(const std::string& cannonName, const SaveData& saveData) const {
    double r = CalcRewardedValue(saveData.levelIndex);
    if (!saveData.IsUnlockedCannon(cannonName)) return r >= GetCannonPrice(cannonName);
    const SaveData::CannonLevels* levels = saveData.GetCannonLevels(cannonName);
    for (int i = static_cast<int>(Item::Start); i < static_cast<int>(Item::End); ++i)
        if (r >= GetCannonUpgradePrice(cannonName, levels->Get(static_cast<Item>(i)))) return true;
    return false;
}

bool LevelTable::NeedsRewarded(const SaveData& saveData) const {
    bool any = false;
    for (auto& c : saveData.cannons) any |= NeedsRewarded(c.name, saveData);  // every record is evaluated
    if (saveData.doubleCannonUnlocked) return any;
    double r = CalcRewardedValue(saveData.levelIndex);
    double price = GetDoubleCannonPrice();
    return any || r >= price || price <= saveData.money;
}

bool LevelTable::IsAnyUpgradable(const std::string& cannonName, const SaveData& saveData) const {
    const SaveData::CannonLevels* levels = saveData.GetCannonLevels(cannonName);
    if (!levels) return false;
    double r = CalcRewardedValue(saveData.levelIndex);
    double m = saveData.money;
    for (int i = static_cast<int>(Item::Start); i < static_cast<int>(Item::End); ++i) {
        double price = GetCannonUpgradePrice(cannonName, levels->Get(static_cast<Item>(i)));
        if (price <= r || price <= m) return true;
    }
    return false;
}

bool LevelTable::IsAnyUpgradable(const SaveData& saveData) const {
    for (auto& c : saveData.cannons)
        if (IsAnyUpgradable(c.name, saveData)) return true;
    return false;
}

bool LevelTable::DoubleCannonUnveiled(int levelIndex, double money) const {
    if (!moneyEnabled) return levelIndex >= doubleCannonUnveilLevel;
    double price = GetDoubleCannonPrice();
    return money >= price || price <= CalcRewardedValue(levelIndex);
}

double LevelTable::CalcLevelClearValue(int levelIndex) const {
    return MathUtility::RoundForMoney(levelClearValue * Growth(levelIndex));
}
double LevelTable::CalcInterstitialValue(int levelIndex) const {
    return MathUtility::RoundForMoney(interstitialValue * Growth(levelIndex));
}
double LevelTable::CalcRewardedValue(int levelIndex) const {
    return MathUtility::RoundForMoney(rewardedValue * Growth(levelIndex));
}
double LevelTable::CalcEnemyKillValue(int levelIndex, float baseValue) const {
    return MathUtility::RoundForMoney(Growth(levelIndex) * static_cast<double>(baseValue));
}

float LevelTable::CalcEnemyMultiplier(int levelIndex) const {
    if (levelIndex < 0) return 1.0f;
    float f = enemyUpgradeFactor / 0.04987526f *
                  (std::sqrt(static_cast<float>(int64_t{levelIndex} + 100)) - 10.0f) +
              1.0f;
    return WrapIndex(levelIndex) < enemyMultiplierForOldBegin ? f : f * enemyMultiplierForOld;
}

float LevelTable::CalcCannonLevelFactor(float x) {
    return (std::sqrt(x + 16.0f) - 4.0f) * 1.6246225f + 1.0f;
}
