// A run of the services as the game drives them, on a real data folder: the key-value store and the
// analytics table are read back from disk afterwards.
#include <gtest/gtest.h>

#include <cstdio>

#include "game/config/AbTests.h"
#include "game/config/AdKeysBrawnfire.h"
#include "tests/kit/services/ServicesHarness.h"

namespace {

using namespace services_test;

struct GameSave {
    int32_t levelIndex = 0;
    double money = 0;
    void Fields(engine::FieldVisitor& v) {
        Visit(v, "levelIndex", levelIndex);
        Visit(v, "money", money);
    }
};

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, pipe)) out += buf;
        pclose(pipe);
    }
    return out;
}

TEST(HeadlessServicesRunTest, DataFolderHoldsTheRecordAndTheAnalyticsInOrder) {
    ServicesHarness h;
    const std::filesystem::path dataDir = h.dir.Path();
    {
        h.context.adKeys = AdKeysBrawnfire::Factory(h.resources);
        h.cloudSdk->ReleaseDependencyCheck();
        h.Frame();  // the CPI test kit starts with the scene

        AbTests tests;
        auto entries = tests.CreateEntries();
        h.service->ManualStart(h.kit, entries);
        tests.FetchAssigned(*h.service);
        h.WaitForCloud();

        GameSave save;
        h.service->OnLevelStart();
        h.Frames(120);
        h.service->OnLevelEnd();
        save.levelIndex = 1;
        save.money = 250;
        ASSERT_TRUE(h.service->SaveUserData(save));
        h.service->OnLevelStart();
        h.Frames(60);
        h.service->OnLevelFail();
        h.Frames(2);

        h.store.Close();
        engine::KeyValueStore store;
        ASSERT_TRUE(store.Open(dataDir));
        auto record = ParseJson(store.GetString(SystemService::playerPrefsSaveDataKey));
        EXPECT_TRUE(record["testGroupAssigned"].get<bool>());
        EXPECT_EQ(record["testGroupValues"].size(), 6u);
        ASSERT_TRUE(record["userData"].is_string());
        auto nested = ParseJson(record["userData"].get<std::string>());
        EXPECT_EQ(nested["levelIndex"], 1);
        EXPECT_EQ(nested["money"], 250.0);
        // Saved at the second level start, two seconds in; the time since is not saved yet.
        EXPECT_GT(record["totalPlayTime"].get<double>(), 1.9);
        EXPECT_TRUE(store.HasKey(CpiTestKit::playerPrefsSaveDataKey));
    }

    auto rows = engine::sdk::EventLog::ReadAll(dataDir / engine::sdk::EventLog::kFileName);
    std::vector<engine::sdk::EventRow> cloud;
    for (auto& r : rows)
        if (r.source == "cloud") cloud.push_back(r);

    // The order of what reached the cloud backend.
    std::vector<std::string> expected = {"test_group_0", "test_group_1", "test_group_2",  "test_group_3",
                                         "test_group_4", "test_group_5", "ov_first_open", "level_start",
                                         "level_end",    "level_start",  "ov_level_fail"};
    size_t next = 0;
    for (const auto& r : cloud) {
        if (next == expected.size()) break;
        if (r.name != expected[next]) continue;
        auto p = ParseJson(r.params);
        if (r.name == "ov_first_open" && !p.contains("install_time")) continue;  // the kit's own first open
        if (r.name.rfind("test_group_", 0) == 0) {
            EXPECT_EQ(r.kind, "user_property");
        }
        if (r.name == "level_end" || r.name == "ov_level_fail") {
            std::vector<std::string> keys;
            for (auto& [k, v] : p.items()) keys.push_back(k);
            EXPECT_EQ(keys, (std::vector<std::string>{"level_time", "avg_frame_time", "total_play_time"}));
        }
        if (r.name == "level_start") {
            EXPECT_TRUE(p.contains("total_play_time"));
        }
        ++next;
    }
    EXPECT_EQ(next, expected.size()) << "missing from the analytics table: "
                                     << expected[std::min(next, expected.size() - 1)];
    ASSERT_FALSE(cloud.empty());
    EXPECT_EQ(ParseJson(cloud[0].params)["value"], "InterstitialInterval_30");

    // The attribution record arrived during the run and was reported once.
    int attribution = 0;
    for (const auto& r : cloud) attribution += r.name == "ov_attribution";
    EXPECT_EQ(attribution, 1);

    // A developer reads the same table with the sqlite3 shell.
    if (std::system("command -v sqlite3 >/dev/null 2>&1") == 0) {
        std::string out =
            Capture("sqlite3 '" + (dataDir / engine::sdk::EventLog::kFileName).string() +
                    "' \"SELECT count(*) FROM events WHERE name = 'ov_level_fail' AND source = 'cloud'\"");
        EXPECT_EQ(out, "1\n");
    }
}

}  // namespace
