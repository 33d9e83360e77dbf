#pragma once
// The game's whole persistent progress. A plain record: no I/O here; the system service stores it
// as JSON (keys are the field names, in declared order).
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Fields.h"

class SaveData {
public:
    static constexpr int32_t Version = 19;
    // Largest level index and upgrade level kept: far beyond any real play, and far enough below the
    // int32 limit that level moves and table arithmetic on them cannot overflow.
    static constexpr int32_t MaxLevelIndex = 1'000'000'000;
    static constexpr int32_t MaxCannonLevel = 1'000'000;

    // One cannon's four upgrade counters, shared with cannons, bullets and explosions.
    class CannonLevels {
    public:
        // Loop order (Start..End-1) is Reload, Speed, Guide, Explosion; stored order differs.
        enum class Item : int32_t {
            Unknown = -1,
            Start = 0,
            Reload = 0,
            Speed = 1,
            Guide = 2,
            Explosion = 3,
            End = 4
        };

        CannonLevels() = default;
        CannonLevels(int32_t reload_, int32_t speed_, int32_t explosion_, int32_t guide_)
            : reload(reload_), speed(speed_), explosion(explosion_), guide(guide_) {}

        int32_t Reload() const { return reload; }
        int32_t Speed() const { return speed; }
        int32_t Explosion() const { return explosion; }
        int32_t Guide() const { return guide; }

        // The item's counter; the smallest int32 for anything that is not an item.
        int32_t Get(Item item) const;
        void Upgrade(Item item);
        void UpgradeTo(const CannonLevels& after) { *this = after; }
        bool HasAnyUpgraded() const { return reload > 0 || speed > 0 || explosion > 0 || guide > 0; }
        // "Reload:{0} Speed:{1} Explosion:{2} Guide:{3}"
        std::string ToString() const;

        void Fields(engine::FieldVisitor& v) {
            Visit(v, "reload", reload);
            Visit(v, "speed", speed);
            Visit(v, "explosion", explosion);
            Visit(v, "guide", guide);
            if (v.IsReading()) ClampLoaded();
        }
        bool operator==(const CannonLevels&) const = default;

    private:
        void ClampLoaded();

        int32_t reload = 0;
        int32_t speed = 0;
        int32_t explosion = 0;
        int32_t guide = 0;
    };

    struct Cannon {
        std::string name;
        bool unlocked = false;
        bool onceUsed = false;
        CannonLevels levels;

        void Fields(engine::FieldVisitor& v) {
            Visit(v, "name", name);
            Visit(v, "unlocked", unlocked);
            Visit(v, "onceUsed", onceUsed);
            Visit(v, "levels", levels);
        }
    };

    std::vector<Cannon> cannons;
    std::string usingCannonName;
    std::vector<std::string> additionalUsingCannonNames;
    int32_t levelIndex = 0;
    int32_t temporaryLevelIndex = 0;
    double money = 0;
    bool doubleCannonUnlocked = false;
    bool doubleCannonUnveiled = false;
    double upgradePriceMinRewarded = 0;
    double upgradePriceMinMoney = 0;
    double upgradePriceMoneyRatio = 1;
    int32_t version = 0;

    void Fields(engine::FieldVisitor& v) {
        Visit(v, "cannons", cannons);
        Visit(v, "usingCannonName", usingCannonName);
        Visit(v, "additionalUsingCannonNames", additionalUsingCannonNames);
        Visit(v, "levelIndex", levelIndex);
        Visit(v, "temporaryLevelIndex", temporaryLevelIndex);
        Visit(v, "money", money);
        Visit(v, "doubleCannonUnlocked", doubleCannonUnlocked);
        Visit(v, "doubleCannonUnveiled", doubleCannonUnveiled);
        Visit(v, "upgradePriceMinRewarded", upgradePriceMinRewarded);
        Visit(v, "upgradePriceMinMoney", upgradePriceMinMoney);
        Visit(v, "upgradePriceMoneyRatio", upgradePriceMoneyRatio);
        Visit(v, "version", version);
        if (v.IsReading()) ClampLoaded();
    }

    // --- read-only views ---
    int CannonCount() const { return static_cast<int>(cannons.size()); }
    int32_t LevelIndex() const { return levelIndex; }
    int32_t TemporaryLevelIndex() const { return temporaryLevelIndex; }
    bool AtLatestLevel() const { return levelIndex == temporaryLevelIndex; }
    double Money() const { return money; }
    double UpgradePriceMinRewarded() const { return upgradePriceMinRewarded; }
    double UpgradePriceMinMoney() const { return upgradePriceMinMoney; }
    double UpgradePriceMoneyRatio() const { return upgradePriceMoneyRatio; }
    bool DoubleCannonUnlocked() const { return doubleCannonUnlocked; }
    bool DoubleCannonUnveiled() const { return doubleCannonUnveiled; }

    // --- equip slots ---
    int GetCannonEquipCount() const { return 1 + static_cast<int>(additionalUsingCannonNames.size()); }
    // Empty when the slot holds nothing.
    std::string GetUsingCannonName(int equipIndex) const;
    void SetUsingCannonName(int equipIndex, const std::string& name);

    // --- cannon records (first record with the name) ---
    std::string GetCannonName(int index) const;
    // nullptr when there is no such record.
    const CannonLevels* GetCannonLevels(const std::string& name) const;
    void UpgradeCannon(const std::string& name, CannonLevels::Item item);
    bool IsUnveiledCannon(const std::string& name) const { return Find(name) != nullptr; }
    bool IsUnlockedCannon(const std::string& name) const;
    std::vector<std::string> GetUnveiledCannonNames() const;
    std::vector<std::string> GetUnlockedCannonNames() const;
    bool HasAnyCannonUpgraded() const;
    bool TryUnveilCannon(const std::string& name);
    bool TryUnlockCannon(const std::string& name);
    // Drops cannon records whose name is not in known, and repeated ones, and empties equip slots
    // that held a dropped name; a warning names what went (the first few). True when anything changed.
    bool KeepOnlyCannons(const std::unordered_set<std::string>& known);
    bool HasSomethingNew() const;

    // --- progress ---
    void IncrementLevelIndex();
    void OverrideLevelIndex(int32_t value);
    // The index kept under the store's own key by the earlier record format: adopted when ahead of
    // the record's, clamped as a stored index is. True when it was adopted.
    bool AdoptEarlierLevelIndex(int32_t stored);
    void SetTemporaryLevelIndex(int32_t value);
    void ModifyMoney(double value);
    void SetUpgradeLimit(double priceMinRewarded, double priceMinMoney, double moneyRatio);
    void UnveilDoubleCannon() { doubleCannonUnveiled = true; }
    void UnlockDoubleCannon() { doubleCannonUnlocked = doubleCannonUnveiled = true; }
    // Brings an older stored format up to Version; true when the record changed (the caller saves).
    bool CareCompatibility(bool saveDataIsNew);
    // Tool: makes the next start repeat the format upgrade.
    void DegradeTo0() { version = temporaryLevelIndex = 0; }

private:
    // Stored values out of range become safe ones (each logged as a warning): indexes within
    // [0, MaxLevelIndex] (a replayed index may be negative down to -MaxLevelIndex), money finite and
    // not negative, offer tuning finite.
    void ClampLoaded();
    Cannon* Find(const std::string& name);
    const Cannon* Find(const std::string& name) const;
};
