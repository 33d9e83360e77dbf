#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/storage/Json.h"
#include "game/rules/SaveData.h"

using Item = SaveData::CannonLevels::Item;

TEST(SaveData, EquipSlots) {
    SaveData s;
    EXPECT_EQ(s.GetCannonEquipCount(), 1);
    // A JSON round trip with an empty list still has one slot.
    SaveData back;
    ASSERT_TRUE(engine::FromJson(engine::ToJson(s), back));
    EXPECT_EQ(back.GetCannonEquipCount(), 1);
    // Slot 2 on a record without additional names: an empty entry, then the name.
    s.TryUnveilCannon("B");
    s.TryUnlockCannon("B");  // also equips slot 0 (it was empty)
    EXPECT_EQ(s.GetUsingCannonName(0), "B");
    s.SetUsingCannonName(2, "B");
    EXPECT_EQ(s.additionalUsingCannonNames, (std::vector<std::string>{"", "B"}));
    EXPECT_EQ(s.GetCannonEquipCount(), 3);
    EXPECT_EQ(s.GetUsingCannonName(1), "");
    EXPECT_EQ(s.GetUsingCannonName(5), "");
}

TEST(SaveData, UnveilUnlockAndNews) {
    SaveData s;
    EXPECT_TRUE(s.TryUnveilCannon("A"));
    EXPECT_FALSE(s.TryUnveilCannon("A"));
    EXPECT_FALSE(s.TryUnlockCannon("Nope"));
    EXPECT_TRUE(s.HasSomethingNew());  // unveiled, not bought
    EXPECT_TRUE(s.TryUnlockCannon("A"));
    EXPECT_EQ(s.usingCannonName, "A");
    EXPECT_TRUE(s.cannons[0].onceUsed);
    EXPECT_FALSE(s.HasSomethingNew());
    s.TryUnveilCannon("B");
    // Unlocking again (or another one) leaves the equipped cannon alone.
    EXPECT_TRUE(s.TryUnlockCannon("A"));
    EXPECT_TRUE(s.TryUnlockCannon("B"));
    EXPECT_EQ(s.usingCannonName, "A");
    EXPECT_TRUE(s.HasSomethingNew());  // B never used
    s.SetUsingCannonName(1, "B");
    EXPECT_FALSE(s.HasSomethingNew());
    EXPECT_EQ(s.GetCannonLevels("Nope"), nullptr);
    s.UpgradeCannon("B", Item::Guide);
    EXPECT_EQ(s.GetCannonLevels("B")->Guide(), 1);
    EXPECT_TRUE(s.HasAnyCannonUpgraded());
}

TEST(SaveData, LevelsItemsAndText) {
    SaveData::CannonLevels l(1, 2, 3, 4);
    EXPECT_EQ(l.Get(Item::Reload), 1);
    EXPECT_EQ(l.Get(Item::Speed), 2);
    EXPECT_EQ(l.Get(Item::Guide), 4);
    EXPECT_EQ(l.Get(Item::Explosion), 3);
    EXPECT_EQ(l.Get(Item::End), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(l.Get(Item::Unknown), std::numeric_limits<int32_t>::min());
    l.Upgrade(Item::End);
    EXPECT_EQ(l, SaveData::CannonLevels(1, 2, 3, 4));
    l.Upgrade(Item::Explosion);
    EXPECT_EQ(l.ToString(), "Reload:1 Speed:2 Explosion:4 Guide:4");
    EXPECT_FALSE(SaveData::CannonLevels().HasAnyUpgraded());
}

TEST(SaveData, ProgressAndMoney) {
    SaveData s;
    s.levelIndex = 7;
    s.temporaryLevelIndex = 3;
    s.IncrementLevelIndex();
    EXPECT_EQ(s.temporaryLevelIndex, 4);
    EXPECT_EQ(s.levelIndex, 7);
    s.temporaryLevelIndex = 7;
    s.IncrementLevelIndex();
    EXPECT_EQ(s.levelIndex, 8);
    EXPECT_EQ(s.temporaryLevelIndex, 8);
    s.OverrideLevelIndex(-1);
    EXPECT_EQ(s.temporaryLevelIndex, -1);
    EXPECT_EQ(s.levelIndex, 8);
    s.OverrideLevelIndex(12);
    EXPECT_EQ(s.levelIndex, 12);
    s.SetTemporaryLevelIndex(13);
    EXPECT_EQ(s.temporaryLevelIndex, 12);
    s.SetTemporaryLevelIndex(0);
    EXPECT_EQ(s.temporaryLevelIndex, 0);
    s.money = 300;
    s.ModifyMoney(-1000);
    EXPECT_EQ(s.money, 0);
}

TEST(SaveData, JsonKeysInDeclaredOrder) {
    SaveData s;
    s.TryUnveilCannon("CannonDefault");
    EXPECT_EQ(
        engine::ToJson(s),
        R"({"cannons":[{"name":"CannonDefault","unlocked":false,"onceUsed":false,"levels":{"reload":0,"speed":0,"explosion":0,"guide":0}}],)"
        R"("usingCannonName":"","additionalUsingCannonNames":[],"levelIndex":0,"temporaryLevelIndex":0,"money":0.0,)"
        R"("doubleCannonUnlocked":false,"doubleCannonUnveiled":false,"upgradePriceMinRewarded":0.0,"upgradePriceMinMoney":0.0,)"
        R"("upgradePriceMoneyRatio":1.0,"version":0})");
}

TEST(SaveData, CareCompatibility) {
    engine::Log::SetConsoleEcho(false);
    struct Case {
        bool isNew;
        int version, level, temporary;
        bool changed;
        int wantTemporary;
        bool logs;
    } cases[] = {
        {true, 0, 5, 0, true, 0, false},     // fresh record: stamped, nothing copied
        {false, 19, 5, 0, false, 0, false},  // current format: untouched
        {false, 18, 5, 0, true, 5, true},    // old format without the field: copies progress
        {false, 18, 5, 2, true, 2, false},   // old format that had it: keeps it
        {false, 0, 0, 0, true, 0, true},     // unreadable text treated as version 0
    };
    for (const auto& c : cases) {
        engine::LogCapture capture;
        SaveData s;
        s.version = c.version;
        s.levelIndex = c.level;
        s.temporaryLevelIndex = c.temporary;
        EXPECT_EQ(s.CareCompatibility(c.isNew), c.changed);
        EXPECT_EQ(s.temporaryLevelIndex, c.wantTemporary);
        EXPECT_EQ(s.version, c.changed ? 19 : c.version);
        EXPECT_EQ(
            capture.Contains("SaveData.CareCompatibility: upgrade " + std::to_string(c.version) + " -> 19"),
            c.logs);
    }
    engine::Log::SetConsoleEcho(true);
}

// Stored values that would break arithmetic later are made safe as they are read, each with a warning.
TEST(SaveData, OutOfRangeStoredValuesAreClampedWithAWarning) {
    const struct {
        const char* text;
        int32_t levelIndex, temporaryLevelIndex;
        double money;
    } cases[] = {
        {R"({"levelIndex":2147483647,"temporaryLevelIndex":2147483647})", SaveData::MaxLevelIndex,
         SaveData::MaxLevelIndex, 0},
        {R"({"levelIndex":-5,"temporaryLevelIndex":-2147483648})", 0, -SaveData::MaxLevelIndex, 0},
        {R"({"levelIndex":3,"money":null})", 3, 0, 0},
        {R"({"money":-20})", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        engine::LogCapture log;
        SaveData d;
        ASSERT_NE(engine::FromJsonLenient(c.text, d), engine::ReadOutcome::Unreadable);
        EXPECT_EQ(d.levelIndex, c.levelIndex);
        EXPECT_EQ(d.temporaryLevelIndex, c.temporaryLevelIndex);
        EXPECT_EQ(d.money, c.money);
        EXPECT_TRUE(log.Contains(engine::LogType::Warning, "out of range"));
        // Play goes on from there without overflow or a stuck NaN.
        d.IncrementLevelIndex();
        d.ModifyMoney(10);
        EXPECT_GE(d.levelIndex, 0);
        EXPECT_FALSE(std::isnan(d.money));
    }

    SaveData levels;
    ASSERT_EQ(engine::FromJsonLenient(
                  R"({"cannons":[{"name":"C","levels":{"reload":-3,"speed":2147483647}}]})", levels),
              engine::ReadOutcome::Ok);
    EXPECT_EQ(levels.cannons[0].levels.Reload(), 0);
    EXPECT_EQ(levels.cannons[0].levels.Speed(), SaveData::MaxCannonLevel);
    levels.UpgradeCannon("C", SaveData::CannonLevels::Item::Speed);
    EXPECT_EQ(levels.cannons[0].levels.Speed(), SaveData::MaxCannonLevel);
}

TEST(SaveData, ProgressSaturatesAndNaNMoneyChangesNothing) {
    SaveData d;
    d.OverrideLevelIndex(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(d.levelIndex, SaveData::MaxLevelIndex);
    d.IncrementLevelIndex();
    EXPECT_EQ(d.levelIndex, SaveData::MaxLevelIndex);
    EXPECT_EQ(d.temporaryLevelIndex, SaveData::MaxLevelIndex);

    d.ModifyMoney(300);
    engine::LogCapture log;
    d.ModifyMoney(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(d.money, 300);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "not a number"));
    d.ModifyMoney(std::numeric_limits<double>::infinity());
    EXPECT_EQ(d.money, std::numeric_limits<double>::max());
}
