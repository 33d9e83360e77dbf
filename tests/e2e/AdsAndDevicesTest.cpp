// Headless runs with a failing ad network, an advertisement that never closes, a connection that
// goes away, and a phone's screen: the level loop goes on and the records tell the same story.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/RunGame.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A run in a fresh data folder of its own (named after the case), removed with the run.
struct GameRun {
    std::unique_ptr<TempDir> dir;
    fs::path data;
    e2e::RunResult result;
};

GameRun Play(const std::string& name, std::vector<std::string> args) {
    GameRun r;
    r.dir = std::make_unique<TempDir>("brawnfire-ads-" + name);
    r.data = r.dir->Path();
    args.insert(args.end(), {"--headless", "--data-dir", r.data.string(), "--content",
                             e2e::QuickLevelsContent().string()});
    r.result = e2e::RunGame(args, r.data);
    return r;
}

int64_t Count(const fs::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    int64_t n = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(h);
    return n;
}

int64_t AdEvents(const GameRun& r, const std::string& name) {
    return Count(
        r.data / "analytics.sqlite",
        "SELECT count(*) FROM events WHERE source = 'ads' AND kind = 'event' AND name = '" + name + "'");
}

int64_t CloudEvents(const GameRun& r, const std::string& name, const std::string& placement = "") {
    std::string sql = "SELECT count(*) FROM events WHERE source = 'cloud' AND name = '" + name + "'";
    if (!placement.empty()) sql += " AND json_extract(params, '$.placement') = '" + placement + "'";
    return Count(r.data / "analytics.sqlite", sql);
}

nlohmann::json ServicesRecord(const GameRun& r) {
    sqlite3* h = nullptr;
    std::string text;
    if (sqlite3_open_v2((r.data / "store.sqlite").c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(h,
                               "SELECT value FROM kv WHERE key = 'Orvell.HyperCasual.SystemService.SaveData'",
                               -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(h);
    return nlohmann::json::parse(text, nullptr, false);
}

double SavedMoney(const GameRun& r) {
    nlohmann::json record = ServicesRecord(r);
    if (!record.is_object() || !record["userData"].is_string()) return -1;
    nlohmann::json game = nlohmann::json::parse(record["userData"].get<std::string>(), nullptr, false);
    return game.is_object() && game.contains("money") ? game["money"].get<double>() : -1;
}

bool Cleared(const GameRun& r, int levels) {
    return r.result.out.find("cleared=" + std::to_string(levels) + " ") != std::string::npos;
}

TEST(AdFaults, LevelLoopGoesOnAndInterstitialMoneyFollowsTheShownAds) {
    const std::vector<std::string> common = {"--autoplay", "--levels", "20", "--seed", "7"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = common;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    const GameRun healthy = Play("none", with({}));
    const GameRun failing = Play("fail", with({"--ad-fault", "fail"}));
    const GameRun stuck = Play("stuck", with({"--ad-fault", "never-close"}));
    for (const GameRun* r : {&healthy, &failing, &stuck}) {
        ASSERT_EQ(r->result.exitCode, 0) << r->data << "\n" << r->result.err;
        EXPECT_TRUE(Cleared(*r, 20)) << r->result.out;
        // Every interstitial shown was reported once, with its revenue.
        EXPECT_EQ(AdEvents(*r, "interstitial_displayed"), CloudEvents(*r, "ov_revenue", "interstitial"))
            << r->data;
    }

    // Every load fails: nothing shows, the back-off is logged, and no interstitial money is paid.
    EXPECT_EQ(AdEvents(failing, "interstitial_displayed"), 0);
    EXPECT_GT(AdEvents(failing, "interstitial_load_failed"), 0);
    EXPECT_NE((failing.result.out + failing.result.err).find("Interstitial Load Failed: 2 t=4"),
              std::string::npos);
    EXPECT_GT(CloudEvents(failing, "ov_interstitial_not_ready"), 0);

    // A healthy network shows interstitials; one that never reports closing is left through the
    // emergency button and counts as shown: the same ads, the same money, paid once each.
    const int64_t shown = AdEvents(healthy, "interstitial_displayed");
    EXPECT_GT(shown, 0);
    EXPECT_EQ(AdEvents(stuck, "interstitial_displayed"), shown);
    EXPECT_EQ(AdEvents(healthy, "interstitial_hidden"), shown);
    EXPECT_EQ(Count(stuck.data / "analytics.sqlite",
                    "SELECT count(*) FROM events WHERE name = 'interstitial_hidden' AND "
                    "json_extract(params, '$.reported') = 0"),
              shown);
    EXPECT_EQ(SavedMoney(stuck), SavedMoney(healthy));
    EXPECT_GT(SavedMoney(healthy), SavedMoney(failing));
}

TEST(AdFaults, UnwatchedRewardedAdsPayNoReward) {
    const GameRun skipped = Play("skip", {"--autoplay", "--levels", "6", "--ad-viewer", "skip"});
    ASSERT_EQ(skipped.result.exitCode, 0) << skipped.result.err;
    EXPECT_EQ(AdEvents(skipped, "rewarded_reward_received"), 0);
}

TEST(Connection, GoingOfflineMidRunHoldsTheGameAtTheWindowUntilTheConnectionIsBack) {
    const GameRun r =
        Play("offline", {"--autoplay", "--levels", "40", "--offline-at", "10", "--online-at", "100"});
    ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
    EXPECT_TRUE(Cleared(r, 40)) << r.result.out;
    const std::string log = r.result.out + r.result.err;
    EXPECT_NE(log.find("GameHost: the network goes away"), std::string::npos);
    EXPECT_NE(log.find("GameHost: the network is back"), std::string::npos);
    // Checked at level ends while offline, and held once the tolerance of 60 s was passed.
    EXPECT_NE(log.find("CheckConnection : "), std::string::npos);
    EXPECT_NE(log.find(" <> 60"), std::string::npos);
    // The game waited there: the run outlasted the 100 s the connection was away for.
    const size_t at = r.result.out.find("summary frames=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::stoll(r.result.out.substr(at + 15)), 100 * 60);
    // Offline loads are not attempted (the back-off restarts at 2 s); they fill again afterwards. The
    // showroom's offers queue a rewarded load, which goes first and holds the interstitial back.
    EXPECT_TRUE(log.find("Interstitial Load Failed: 1 t=2") != std::string::npos ||
                log.find("Rewarded Load Failed: 1 t=2") != std::string::npos);
    EXPECT_GT(AdEvents(r, "interstitial_loaded"), 1);
}

TEST(Device, PhoneScreenDecidesTheRenderSizeAndTheRecordKeepsIt) {
    // Held at the no-connection window past the first minute, the level outlasts the 8 s a
    // resolution decision needs; headless frames come at 60 Hz, so quality steps up.
    const GameRun r =
        Play("device", {"--levels", "32", "--device", "1080x2340@420", "--offline", "--online-at", "70"});
    ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
    const std::string log = r.result.out + r.result.err;
    EXPECT_NE(log.find("SetReso: 644x1396 physicalDpi=420 settingDpi=250 1080x2340"), std::string::npos)
        << log;
    EXPECT_NE(log.find("TryChangeReso: fps=60.00 dpi: 250 -> "), std::string::npos);
    nlohmann::json record = ServicesRecord(r);
    ASSERT_TRUE(record.is_object());
    EXPECT_NEAR(record["renderDpi"].get<double>(), 250 * 1.1 * 1.1, 0.05);
    EXPECT_EQ(record["msaa"], 1);
    EXPECT_NEAR(record["prevRenderDpi"].get<double>(), 250, 0.01);
}

TEST(Device, PresetsAreListedAndBadScreensRefused) {
    const TempDir dir("brawnfire-ads-help");
    const fs::path& data = dir.Path();
    const e2e::RunResult help = e2e::RunGame({"--help"}, data);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("device presets:"), std::string::npos);
    EXPECT_NE(help.out.find("phone-fhd-90"), std::string::npos);
    for (const char* bad : {"1080", "0x100", "1080x2340@0", "phone", "1080x2340@", "12x34x56"}) {
        const e2e::RunResult r = e2e::RunGame({"--headless", "--frames", "1", "--device", bad}, data);
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("--device"), std::string::npos) << bad;
    }
    const e2e::RunResult fault =
        e2e::RunGame({"--headless", "--frames", "1", "--ad-fault", "sometimes"}, data);
    EXPECT_EQ(fault.exitCode, 2);
}

}  // namespace
