#pragma once
// The parsed level table (JSON text "LevelTables/<name>") and the pure economy formulas over it.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Fields.h"
#include "game/flow/SaveData.h"

namespace engine {
class Node;
class Resources;
}  // namespace engine
class Level;

class LevelTable {
public:
    struct Cannon {
        std::string name;
        // With money off, the level at which the cannon is shown; with money on, the level whose
        // rewarded value is its price and the base of its upgrade prices.
        int32_t unveilLevel = 0;
        // Read only while moneyEnabled is off.
        int32_t unlockLevel = 0;
        // Phrased as a negative so that the default false means the cannon does have explosions;
        // noGuide works the same way.
        bool noExplosion = false;
        bool noGuide = false;
        void Fields(engine::FieldVisitor& v) {
            Visit(v, "name", name);
            Visit(v, "unveilLevel", unveilLevel);
            Visit(v, "unlockLevel", unlockLevel);
            Visit(v, "noExplosion", noExplosion);
            Visit(v, "noGuide", noGuide);
        }
    };

    // The price of an unknown cannon: the largest double, which ordinary amounts of money don't
    // reach, so callers can compare without a special case.
    static constexpr double NotForSale = std::numeric_limits<double>::max();

    std::string rootPath;
    std::vector<std::string> levelNames;
    bool manualFire = false;
    bool lockOnPoint = false;
    bool upgradeDialog = false;
    // What the enemy multiplier gains from level 0 to level 1; later levels add less.
    float enemyUpgradeFactor = 0;
    bool moneyEnabled = false;
    // Multiplies the level inside Growth, so it sets how steeply all prices and incomes climb.
    double moneyFactor = 0;
    double levelClearValue = 0;
    double interstitialValue = 0;
    // Both the payment for a rewarded view and the base of every price; raising it makes things
    // dearer by the same factor.
    double rewardedValue = 0;
    int32_t cannonUpgradeLevelStep = 0;
    // An index within one pass of the table. The default lies beyond any list, which keeps
    // enemyMultiplierForOld switched off.
    int32_t enemyMultiplierForOldBegin = std::numeric_limits<int32_t>::max();
    float enemyMultiplierForOld = 1;
    // With money off, the default keeps the double cannon out of reach of ordinary level indices.
    int32_t doubleCannonUnveilLevel = std::numeric_limits<int32_t>::max();
    std::vector<Cannon> cannons;

    void Fields(engine::FieldVisitor& v) {
        Visit(v, "rootPath", rootPath);
        Visit(v, "levelNames", levelNames);
        Visit(v, "manualFire", manualFire);
        Visit(v, "lockOnPoint", lockOnPoint);
        Visit(v, "upgradeDialog", upgradeDialog);
        Visit(v, "enemyUpgradeFactor", enemyUpgradeFactor);
        Visit(v, "moneyEnabled", moneyEnabled);
        Visit(v, "moneyFactor", moneyFactor);
        Visit(v, "levelClearValue", levelClearValue);
        Visit(v, "interstitialValue", interstitialValue);
        Visit(v, "rewardedValue", rewardedValue);
        Visit(v, "cannonUpgradeLevelStep", cannonUpgradeLevelStep);
        Visit(v, "enemyMultiplierForOldBegin", enemyMultiplierForOldBegin);
        Visit(v, "enemyMultiplierForOld", enemyMultiplierForOld);
        Visit(v, "doubleCannonUnveilLevel", doubleCannonUnveilLevel);
        Visit(v, "cannons", cannons);
    }

    // None when the table is missing (no log), empty or unreadable (both logged as exceptions naming
    // the file); *why says which.
    static std::unique_ptr<LevelTable> Load(const std::string& name, engine::Resources& resources,
                                            std::string* why = nullptr);
    // From text, for tests and tools; the same logs as Load for empty or unreadable text.
    static std::unique_ptr<LevelTable> Parse(const std::string& text, const std::string& file = {},
                                             std::string* why = nullptr);
    // False (why set) when a table forced with --ab LevelTable=NAME cannot be loaded.
    static bool CheckForced(const std::vector<std::pair<std::string, std::string>>& abForced,
                            engine::Resources& resources, std::string& why);

    int Count() const { return static_cast<int>(levelNames.size()); }
    bool ManualFire() const { return manualFire; }
    bool LockOnPoint() const { return lockOnPoint; }
    bool MoneyEnabled() const { return moneyEnabled; }
    bool UpgradeDialogEnabled() const { return upgradeDialog; }

    // index wrapped into [0, Count); unwrapped when there are no levels.
    int WrapIndex(int index) const;
    // "Levels/" + rootPath + "/" + the level's name.
    std::string LevelPath(int index) const;
    // A copy of the level template under parent, or none (logged) when it is missing.
    Level* InstantiateLevel(int index, engine::Node* parent, engine::Resources& resources) const;

    // Returns true when the caller should save. Safe to repeat: it tries to grant names and takes
    // none away.
    bool ApplyCannonsToSaveData(SaveData& saveData, const std::string& defaultCannonName) const;

    std::vector<std::string> GetUnveiledCannonNames(int levelIndex, double money) const;
    std::vector<std::string> GetUnlockedCannonNames(int levelIndex) const;
    // The names that the table would show at this level but the save data has not recorded yet;
    // nothing is marked here.
    std::vector<std::string> GetJustUnveiledCannonNames(int levelIndex, const SaveData& saveData) const;
    std::vector<std::string> GetJustUnlockedCannonNames(int levelIndex, const SaveData& saveData) const;
    bool HasExplosion(const std::string& cannonName) const;
    bool HasGuide(const std::string& cannonName) const;

    // NotForSale for a name the table doesn't list.
    double GetCannonPrice(const std::string& cannonName) const;
    double GetCannonUpgradePrice(const std::string& cannonName, int cannonLevel) const;
    double GetDoubleCannonPrice() const;

    // Asks whether a rewarded view is worth loading, over all recorded cannons and the double
    // cannon.
    bool NeedsRewarded(const SaveData& saveData) const;
    bool NeedsRewarded(const std::string& cannonName, const SaveData& saveData) const;
    bool IsAnyUpgradable(const SaveData& saveData) const;
    bool IsAnyUpgradable(const std::string& cannonName, const SaveData& saveData) const;
    bool DoubleCannonUnveiled(int levelIndex, double money) const;

    double CalcLevelClearValue(int levelIndex) const;
    double CalcInterstitialValue(int levelIndex) const;
    double CalcRewardedValue(int levelIndex) const;
    // baseValue is the enemy's own worth, before growth and rounding.
    double CalcEnemyKillValue(int levelIndex, float baseValue) const;
    // 1 for a negative index; the index is not wrapped for the growth itself, so enemies keep
    // getting stronger on later passes.
    float CalcEnemyMultiplier(int levelIndex) const;
    static float CalcCannonLevelFactor(float x);

private:
    double Growth(double level) const;
    double PriceAt(int32_t level) const;
    // Null when absent; the first match wins if a name is listed twice. The pointer goes into
    // cannons and dies when that list changes.
    const Cannon* Find(const std::string& name) const;
    bool IsUnveiled(const Cannon& c, int levelIndex, double money) const;
};
