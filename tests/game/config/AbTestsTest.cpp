// This game's A/B tests through a real start of the services kit.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"
#include "game/config/AbTests.h"
#include "tests/kit/services/ServicesHarness.h"

namespace {

using namespace services_test;

// Starts the kit on whatever the store holds and fetches the values.
void StartAndFetch(ServicesHarness& h, AbTests& tests) {
    // The entries must come from the same AbTests that later fetches, and the start has to come
    // first, because the fetch reads the values the service then holds.
    auto entries = tests.CreateEntries();
    h.Start(entries);
    tests.FetchAssigned(*h.service);
}

TEST(AbTestsTest, ActiveTestsAreOnePerSlot) {
    engine::LogCapture log;
    AbTests tests;
    std::vector<std::string> active;
    // An empty slot is written as "-" instead of being skipped, so a position in this list stays
    // equal to the slot number.
    for (const AbTestEntry* e : tests.CreateEntries()) active.push_back(e ? e->prefix : "-");
    EXPECT_EQ(active, (std::vector<std::string>{"InterstitialInterval", "LevelMove", "LevelTable",
                                                "LockOnPoint", "MainUi", "Lighting"}));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
    EXPECT_TRUE(
        log.Contains("[Active AB Tests]\n0\tInterstitialInterval\n1\tLevelMove\n2\tLevelTable\n"
                     "3\tLockOnPoint\n4\tMainUi\n5\tLighting"));
}

TEST(AbTestsTest, FreshInstallStoresSixSlotStringsAndFetchesTheEffectiveValues) {
    std::set<std::string> levelMoves, tables, mainUis, lightings;
    // Each seed plays a separate installation: the harness inside the loop brings its own store,
    // and the seed is set before the start that draws.
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        engine::Random::InitState(seed);
        ServicesHarness h;
        AbTests tests;
        StartAndFetch(h, tests);

        auto stored = h.StoredRecord()["testGroupValues"];
        // Stops here on a wrong size, since the checks below index v[0] to v[5].
        ASSERT_EQ(stored.size(), 6u);
        std::vector<std::string> v = stored.get<std::vector<std::string>>();
        EXPECT_EQ(v[0], "InterstitialInterval_30");
        EXPECT_TRUE(v[1] == "LevelMove_0" || v[1] == "LevelMove_19") << v[1];
        EXPECT_TRUE(v[2] == "LevelTable_25" || v[2] == "LevelTable_27" || v[2] == "LevelTable_28") << v[2];
        EXPECT_EQ(v[3], "LockOnPoint_off");
        EXPECT_TRUE(v[4] == "MainUi_0" || v[4] == "MainUi_13") << v[4];
        EXPECT_TRUE(v[5] == "Lighting_0" || v[5] == "Lighting_28") << v[5];

        // Getters whose test is not among the six active ones, such as DragSensitivity and
        // NewItemSceneVersion, must give the same value for each seed.
        EXPECT_EQ(tests.InterstitialInterval(), 30);
        EXPECT_TRUE(tests.DragReversed());
        EXPECT_FALSE(tests.LevelIndexViewEnabled());
        EXPECT_EQ(tests.DragSensitivity(), 200.0f);
        EXPECT_EQ(tests.NoConnectionPauseTorrelanceSeconds(), 60);
        EXPECT_EQ(tests.LevelCompleteVersion(), 0);
        // The stored string is rebuilt from the getter, so this holds for either draw: with
        // LevelMove_19 stored, the getter has to return 19.
        EXPECT_EQ("LevelMove_" + std::to_string(tests.LevelMoveVersion()), v[1]);
        EXPECT_EQ("LevelTable_" + tests.LevelTableName(), v[2]);
        EXPECT_EQ(tests.SoundVersion(), 0);
        EXPECT_FALSE(tests.LockOnPointEnabled());
        EXPECT_FALSE(tests.ManualFireEnabled());
        EXPECT_EQ(tests.TapRotation(), 0.0f);
        EXPECT_EQ("MainUi_" + std::to_string(tests.MainUiVersion()), v[4]);
        EXPECT_FALSE(tests.FireOnUp());
        EXPECT_EQ(tests.NewItemSceneVersion(), 13);
        EXPECT_EQ("Lighting_" + tests.LightingName(), v[5]);
        EXPECT_FALSE(tests.VibrationEnabled());
        EXPECT_EQ(h.log.Count(engine::LogType::Exception), 0);

        levelMoves.insert(v[1]);
        tables.insert(v[2]);
        mainUis.insert(v[4]);
        lightings.insert(v[5]);
    }
    // Every variant is drawn for some installation.
    EXPECT_EQ(levelMoves.size(), 2u);
    // The seeds are fixed, so this outcome repeats on each run. A change to the number or order of
    // random draws can alter it, and more seeds may then be needed.
    EXPECT_EQ(tables.size(), 3u);
    EXPECT_EQ(mainUis.size(), 2u);
    EXPECT_EQ(lightings.size(), 2u);
}

TEST(AbTestsTest, StoredListsFromOlderBuildsAndForeignPrefixes) {
    struct Case {
        const char* what;
        // Raw JSON, pasted unquoted into the record, which is how the last case can store null in
        // place of a list.
        const char* values;
        std::string table;
        std::string lighting;
        int mainUi;
        int levelMove;
    };
    // Values are matched by slot and prefix together. In the first case index 1 gives 19 and the
    // absent slot 2 falls back to "25"; in the third, Foo_27 sits in slot 2 but its 27 is not
    // taken, so the table is "25" again.
    const Case cases[] = {
        {"two elements: slots 2-5 at their defaults", R"(["InterstitialInterval_45","LevelMove_19"])", "25",
         "0", 0, 19},
        {"stored table 27", R"(["","","LevelTable_27","","MainUi_13","Lighting_28"])", "27", "28", 13, 0},
        {"foreign prefix under slot 2", R"(["","","Foo_27"])", "25", "0", 0, 0},
        {"no list at all", "null", "25", "0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServicesHarness h;
        // The assigned flag marks the draw as already done. The last case becomes
        // {"testGroupAssigned":true,"testGroupValues":null}.
        h.StoreRecord(std::string(R"({"testGroupAssigned":true,"testGroupValues":)") + c.values + "}");
        AbTests tests;
        StartAndFetch(h, tests);
        EXPECT_EQ(tests.LevelTableName(), c.table);
        EXPECT_EQ(tests.LightingName(), c.lighting);
        EXPECT_EQ(tests.MainUiVersion(), c.mainUi);
        EXPECT_EQ(tests.LevelMoveVersion(), c.levelMove);
        EXPECT_EQ(tests.DragSensitivity(), 200.0f);
        // A second start draws nothing: the list stays as stored.
        EXPECT_EQ(h.StoredRecord()["testGroupValues"], nlohmann::ordered_json::parse(c.values));
    }
}

TEST(AbTestsTest, OnOffValuesInAnyCase) {
    struct Case {
        const char* stored;
        bool lockOn;
    };
    // Letter case is ignored, but only "on" switches the feature on: "yes" counts as off.
    for (Case c : {Case{"LockOnPoint_ON", true}, Case{"LockOnPoint_On", true}, Case{"LockOnPoint_Off", false},
                   Case{"LockOnPoint_yes", false}}) {
        SCOPED_TRACE(c.stored);
        ServicesHarness h;
        // Three elements come first so that the tested string lands at index 3, the LockOnPoint
        // slot.
        h.StoreRecord(std::string(R"({"testGroupAssigned":true,"testGroupValues":["","","",")") + c.stored +
                      "\"]}");
        AbTests tests;
        StartAndFetch(h, tests);
        EXPECT_EQ(tests.LockOnPointEnabled(), c.lockOn);
        EXPECT_FALSE(tests.ManualFireEnabled());  // same slot, foreign prefix: its default "off"
    }
}

TEST(AbTestsTest, SecondStartKeepsTheFirstDraw) {
    engine::Random::InitState(7);
    ServicesHarness h;
    {
        AbTests tests;
        StartAndFetch(h, tests);
    }
    auto first = h.StoredRecord()["testGroupValues"];
    // Other seeds would soon draw another combination, so an unchanged list shows that a restart
    // does not draw again.
    for (uint32_t seed = 100; seed < 110; ++seed) {
        engine::Random::InitState(seed);
        h.Restart();
        AbTests tests;
        StartAndFetch(h, tests);
        EXPECT_EQ(h.StoredRecord()["testGroupValues"], first);
        // Index 2 is the LevelTable slot; the getter has to agree with the kept string, not just
        // the store.
        EXPECT_EQ("LevelTable_" + tests.LevelTableName(), first[2].get<std::string>());
    }
}

TEST(AbTestsTest, LevelMoveStartsAtVersionNineteen) {
    const struct {
        int version;
        bool enabled;
    } cases[] = {{0, false}, {18, false}, {19, true}, {20, true}};
    for (const auto& c : cases) EXPECT_EQ(AbTests::LevelMoveEnabled(c.version), c.enabled) << c.version;
}

}  // namespace
