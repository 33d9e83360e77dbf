#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/rules/LevelTable.h"

namespace {

std::unique_ptr<LevelTable> Table(const std::string& json) {
    auto t = LevelTable::Parse(json);
    EXPECT_NE(t, nullptr) << json;
    return t;
}

const char* kMoneyOff = R"({
  "rootPath": "Main", "levelNames": ["a", "b", "c"],
  "moneyFactor": 0.1, "levelClearValue": 50, "interstitialValue": 20, "rewardedValue": 100,
  "cannonUpgradeLevelStep": 2, "doubleCannonUnveilLevel": 4, "enemyUpgradeFactor": 0.5,
  "cannons": [
    {"name": "CannonDefault", "unveilLevel": 0, "unlockLevel": 0},
    {"name": "Twin", "unveilLevel": 2, "unlockLevel": 3, "noGuide": true},
    {"name": "Mortar", "unveilLevel": 5, "unlockLevel": 6, "noExplosion": true}
  ]})";

TEST(LevelTable, MoneyCurveAndPrices) {
    auto t = Table(kMoneyOff);
    // g(L) = 1 + x + x^2/2 + x^3/6, x = 0.1 L; two significant digits, half up.
    struct Case {
        double got, want;
    } cases[] = {
        {t->CalcRewardedValue(0), 100},
        {t->CalcRewardedValue(5), 160},              // 164.58
        {t->CalcRewardedValue(10), 270},             // 266.67
        {t->CalcLevelClearValue(10), 130},           // 133.33
        {t->CalcInterstitialValue(3), 27},           // 26.99
        {t->CalcEnemyKillValue(10, 3.0f), 8},        // 8.0
        {t->GetCannonPrice("Twin"), 120},            // g(2) = 1.2213
        {t->GetCannonUpgradePrice("Twin", 1), 150},  // g(2 + 1*2) = 1.4907
        {t->GetDoubleCannonPrice(), 150},
        {t->GetCannonPrice("Unknown"), std::numeric_limits<double>::max()},
        {t->GetCannonUpgradePrice("Unknown", 0), 1.7976931348623157e308},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_DOUBLE_EQ(cases[i].got, cases[i].want) << "case " << i;
    EXPECT_TRUE(t->HasExplosion("Twin"));
    EXPECT_FALSE(t->HasGuide("Twin"));
    EXPECT_FALSE(t->HasExplosion("Mortar"));
    EXPECT_TRUE(t->HasGuide("Unknown"));
}

TEST(LevelTable, WrappingAndPaths) {
    auto t = Table(kMoneyOff);
    EXPECT_EQ(t->WrapIndex(-1), 2);
    EXPECT_EQ(t->WrapIndex(3), 0);
    EXPECT_EQ(t->WrapIndex(7), 1);
    EXPECT_EQ(t->LevelPath(-1), "Levels/Main/c");
    EXPECT_EQ(t->LevelPath(3), "Levels/Main/a");
    auto slash = Table(R"({"rootPath": "Main/", "levelNames": ["a"]})");
    EXPECT_EQ(slash->LevelPath(0), "Levels/Main/a");
    auto none = Table(R"({"levelNames": ["a"]})");
    EXPECT_EQ(none->LevelPath(0), "Levels/a");
}

TEST(LevelTable, EnemyMultiplier) {
    auto t =
        Table(R"({"enemyUpgradeFactor": 0.5, "enemyMultiplierForOldBegin": 10, "enemyMultiplierForOld": 2,
                       "levelNames": ["0","1","2","3","4","5","6","7","8","9","10","11","12","13","14","15","16","17","18","19"]})");
    EXPECT_EQ(t->CalcEnemyMultiplier(0), 1.0f);
    EXPECT_EQ(t->CalcEnemyMultiplier(-5), 1.0f);
    EXPECT_NEAR(t->CalcEnemyMultiplier(1), 1.5f, 1e-5f);
    float f25 = 0.5f / 0.04987526f * (std::sqrt(125.0f) - 10.0f) + 1.0f;
    float f15 = 0.5f / 0.04987526f * (std::sqrt(115.0f) - 10.0f) + 1.0f;
    EXPECT_EQ(t->CalcEnemyMultiplier(25), f25);      // position 5: below the old begin
    EXPECT_EQ(t->CalcEnemyMultiplier(15), f15 * 2);  // position 15: old
    EXPECT_NEAR(LevelTable::CalcCannonLevelFactor(0), 1.0f, 1e-6f);
    EXPECT_NEAR(LevelTable::CalcCannonLevelFactor(1), 1.2f, 1e-4f);
    EXPECT_NEAR(LevelTable::CalcCannonLevelFactor(2), 1.3942f, 1e-4f);
    EXPECT_NEAR(LevelTable::CalcCannonLevelFactor(4), 1.767f, 1e-3f);
    EXPECT_NEAR(LevelTable::CalcCannonLevelFactor(9), 2.6246f, 1e-4f);
}

TEST(LevelTable, UnveilAndUnlockWithMoneyOffAndOn) {
    auto off = Table(kMoneyOff);
    EXPECT_EQ(off->GetUnveiledCannonNames(2, 0), (std::vector<std::string>{"CannonDefault", "Twin"}));
    EXPECT_EQ(off->GetUnlockedCannonNames(2), (std::vector<std::string>{"CannonDefault"}));
    EXPECT_FALSE(off->DoubleCannonUnveiled(3, 1e9));
    EXPECT_TRUE(off->DoubleCannonUnveiled(4, 0));
    // Without the key the double cannon never appears with money off.
    EXPECT_FALSE(Table(R"({"levelNames": ["a"]})")->DoubleCannonUnveiled(1000000, 0));

    std::string on = kMoneyOff;
    on.replace(on.find("\"rootPath\""), 0, "\"moneyEnabled\": true, ");
    auto money = Table(on);
    EXPECT_TRUE(money->GetUnlockedCannonNames(100).empty());
    // Twin costs 120: one rewarded ad at level 2 pays 120, at level 1 only 110.
    EXPECT_EQ(money->GetUnveiledCannonNames(1, 0), (std::vector<std::string>{"CannonDefault"}));
    EXPECT_EQ(money->GetUnveiledCannonNames(2, 0), (std::vector<std::string>{"CannonDefault", "Twin"}));
    EXPECT_EQ(money->GetUnveiledCannonNames(0, 121), (std::vector<std::string>{"CannonDefault", "Twin"}));

    SaveData s;
    EXPECT_TRUE(money->ApplyCannonsToSaveData(s, "CannonDefault"));
    EXPECT_EQ(s.usingCannonName, "CannonDefault");  // the first table cannon when money is on
    EXPECT_FALSE(money->ApplyCannonsToSaveData(s, "CannonDefault"));
    s.money = 121;  // the price carries a little double rounding above 120
    EXPECT_TRUE(money->ApplyCannonsToSaveData(s, "CannonDefault"));
    EXPECT_TRUE(s.IsUnveiledCannon("Twin"));
    EXPECT_FALSE(s.IsUnlockedCannon("Twin"));
    EXPECT_EQ(money->GetJustUnveiledCannonNames(2, s), std::vector<std::string>{});
}

TEST(LevelTable, OfferTests) {
    auto t = Table(kMoneyOff);
    SaveData s;
    t->ApplyCannonsToSaveData(s, "CannonDefault");  // CannonDefault unlocked, levels 0
    s.levelIndex = 0;                               // r = 100; upgrade at level 0 costs g(0)*100 = 100
    EXPECT_TRUE(t->NeedsRewarded("CannonDefault", s));
    EXPECT_TRUE(t->IsAnyUpgradable(s));
    s.TryUnveilCannon("Mortar");  // not unlocked: price g(5)*100 = 160 > r
    EXPECT_FALSE(t->NeedsRewarded("Mortar", s));
    s.money = 1e9;
    s.doubleCannonUnlocked = true;
    EXPECT_TRUE(t->NeedsRewarded(s));
    // Unknown names are never affordable.
    EXPECT_FALSE(t->IsAnyUpgradable("Unknown", s));
}

// A record naming cannons the table never lists (or one twice) keeps only what the table knows.
TEST(LevelTable, CannonRecordsTheTableDoesNotKnowAreDropped) {
    auto t = Table(kMoneyOff);
    SaveData s;
    s.levelIndex = s.temporaryLevelIndex = 3;
    for (const char* name : {"Ghost", "Twin", "Twin", "Phantom"})
        s.cannons.push_back({name, true, false, {}});
    s.cannons[1].levels.Upgrade(SaveData::CannonLevels::Item::Reload);
    s.usingCannonName = "Ghost";
    s.additionalUsingCannonNames = {"Twin", "Phantom"};
    engine::LogCapture capture;
    EXPECT_TRUE(t->ApplyCannonsToSaveData(s, "CannonDefault"));
    std::vector<std::string> names;
    for (const auto& c : s.cannons) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Twin", "CannonDefault"}));
    // The first record of a name is the one kept.
    EXPECT_EQ(s.cannons[0].levels.Get(SaveData::CannonLevels::Item::Reload), 1);
    EXPECT_EQ(s.usingCannonName, "CannonDefault");
    EXPECT_EQ(s.additionalUsingCannonNames, (std::vector<std::string>{"Twin", ""}));
    EXPECT_TRUE(capture.Contains(engine::LogType::Warning, "dropped 3 cannon records"));
    EXPECT_TRUE(capture.Contains(engine::LogType::Warning, "Ghost, Twin, Phantom"));
}

TEST(LevelTable, BadTextFallsBackWithLogs) {
    engine::Log::SetConsoleEcho(false);
    struct Case {
        const char* text;
        const char* log;
    } cases[] = {
        {"", "LevelTable json is empty."},
        {"{\"levelNames\": [", "LevelTable"},
        {"{\"levelNames\": 5}", "levelNames"},
        {"{\"moneyFactor\": \"fast\"}", "moneyFactor"},
    };
    for (const auto& c : cases) {
        engine::LogCapture capture;
        EXPECT_EQ(LevelTable::Parse(c.text), nullptr) << c.text;
        EXPECT_TRUE(capture.Contains(engine::LogType::Exception, c.log)) << c.text;
    }
    // Nested far too deep for the parser's stack: refused, naming the file.
    engine::LogCapture capture;
    std::string why;
    const std::string deep = "{\"levelNames\":" + std::string(100'000, '[');
    EXPECT_EQ(LevelTable::Parse(deep, "content/LevelTables/25.json", &why), nullptr);
    EXPECT_TRUE(
        capture.Contains(engine::LogType::Exception, "in content/LevelTables/25.json: JSON nested deeper"));
    EXPECT_NE(why.find("content/LevelTables/25.json"), std::string::npos) << why;
    engine::Log::SetConsoleEcho(true);
}

}  // namespace

// Index arithmetic stays defined at the ends of the int32 range (the sanitizer build stops otherwise).
TEST(LevelTable, ExtremeIndexesDoNotOverflow) {
    auto t = Table(kMoneyOff);
    const int32_t extremes[] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                                SaveData::MaxLevelIndex};
    for (int32_t index : extremes) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(std::isfinite(t->CalcEnemyMultiplier(index)));
        EXPECT_FALSE(t->LevelPath(index).empty());
        EXPECT_GE(t->GetCannonUpgradePrice("Twin", index), 0);
    }
}

TEST(LevelTable, AMisspeltKeyIsNamedWithItsFileAndTheTablePlaysOn) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brawnfire-tables-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "LevelTables");
    std::ofstream(dir / "LevelTables/9.json")
        << R"({"generatedBy": "tools/gen-levels.py", "rootPath": "Main", "levelNames": ["a"], "manualFyre": true,)"
        << R"( "cannons": [{"name": "X", "unlokLevel": 2, "generatedBy": "x"}]})";
    engine::Resources resources(dir);
    engine::LogCapture log;
    std::unique_ptr<LevelTable> t = LevelTable::Load("9", resources);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Count(), 1);
    EXPECT_FALSE(t->ManualFire());
    EXPECT_TRUE(log.Contains(engine::LogType::Warning,
                             "LevelTables/9.json: manualFyre: unknown key (nearest known: 'manualFire')"));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning,
                             "cannons[0].unlokLevel: unknown key (nearest known: 'unlockLevel')"));
    // The generator's marker is known at the top of the file only.
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "cannons[0].generatedBy: unknown key"));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 3);
    std::filesystem::remove_all(dir);
}
