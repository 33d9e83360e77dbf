// The showroom end to end: the autoplay bot buys through the real buttons, and a run killed at any
// moment around a purchase leaves a store that holds the payment exactly when it holds the goods.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.h"
#include "engine/resources/Resources.h"
#include "engine/storage/KeyValueStore.h"
#include "game/rules/LevelTable.h"
#include "tests/e2e/GameRunTest.h"
#include "tests/e2e/RunGame.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Table "25" with money on; with this seed the bot buys a cannon, an upgrade and another cannon
// within six levels.
const std::vector<std::string> kRun = {"--headless", "--autoplay", "--ab", "LevelTable=25", "--seed", "5"};

const std::string kDoubleCannon = "Cannon2x";

struct Purchase {
    std::string cannon, item;  // item empty for a cannon
    int fromLevel = 0;
    double price = 0, before = 0, after = 0;
};

std::vector<Purchase> Purchases(const std::string& out) {
    static const std::regex line(
        R"(SettingsScene012: bought (\S+)(?: (Reload|Speed|Guide|Explosion) (\d+)->\d+)? for ([0-9.e+-]+) money=([0-9.e+-]+)->([0-9.e+-]+))");
    std::vector<Purchase> all;
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
        const std::smatch& m = *it;
        all.push_back({m[1], m[2], m[3].matched ? std::stoi(m[3]) : 0, std::stod(m[4]), std::stod(m[5]),
                       std::stod(m[6])});
    }
    return all;
}

// The game's record in the store of a data folder; empty when there is none.
json StoredRecord(const fs::path& dataDir) {
    engine::KeyValueStore store;
    if (!store.Open(dataDir)) return {};
    json services = json::parse(store.GetString("Orvell.HyperCasual.SystemService.SaveData"), nullptr, false);
    if (!services.is_object() || !services.contains("userData")) return {};
    return json::parse(services["userData"].get<std::string>(), nullptr, false);
}

const json* CannonRecord(const json& record, const std::string& name) {
    for (const json& c : record["cannons"])
        if (c["name"] == name) return &c;
    return nullptr;
}

std::unique_ptr<LevelTable> Table25() {
    engine::Resources resources(BRAWNFIRE_CONTENT_DIR);
    return LevelTable::Load("25", resources);
}

class ShowroomRun : public e2e::GameRunTest {};

TEST_F(ShowroomRun, TheBotBuysACannonAndAnUpgradeForExactlyTheTablesPrices) {
    auto table = Table25();
    ASSERT_NE(table, nullptr);
    std::vector<std::string> args = kRun;
    args.insert(args.end(), {"--levels", "6", "--data-dir", (tmp_ / "data").string()});
    e2e::RunResult r = e2e::RunGame(args, tmp_);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    std::vector<Purchase> bought = Purchases(r.err);  // the log goes to stderr
    bool cannon = false, upgrade = false;
    for (const Purchase& p : bought) {
        SCOPED_TRACE(p.cannon + " " + p.item);
        // The double cannon is bought under its own name and priced apart.
        const double price = p.cannon == kDoubleCannon ? table->GetDoubleCannonPrice()
                             : p.item.empty()          ? table->GetCannonPrice(p.cannon)
                                                       : table->GetCannonUpgradePrice(p.cannon, p.fromLevel);
        EXPECT_EQ(p.price, price);
        EXPECT_EQ(p.after, p.before - price);
        (p.item.empty() ? cannon : upgrade) = true;
    }
    ASSERT_TRUE(cannon && upgrade) << r.err;

    json record = StoredRecord(tmp_ / "data");
    ASSERT_TRUE(record.is_object());
    for (const Purchase& p : bought) {
        if (p.cannon == kDoubleCannon) {
            EXPECT_TRUE(record["doubleCannonUnlocked"].get<bool>());
            continue;
        }
        const json* c = CannonRecord(record, p.cannon);
        ASSERT_NE(c, nullptr) << p.cannon;
        if (p.item.empty()) {
            EXPECT_TRUE((*c)["unlocked"].get<bool>()) << p.cannon;
        } else {
            std::string key = p.item == "Reload"  ? "reload"
                              : p.item == "Speed" ? "speed"
                              : p.item == "Guide" ? "guide"
                                                  : "explosion";
            EXPECT_GT((*c)["levels"][key].get<int>(), p.fromLevel) << p.cannon << " " << p.item;
        }
    }
}

// The orange ring of the default cannon, as both lighting looks shade it.
bool CannonOrange(engine::Color32 c) {
    return c.r > 150 && c.g > 60 && c.g < 175 && c.b < 80 && c.r - c.g > 60;
}

// Orange pixels in the band where the centred shooter's cannon stands: right of the screen's
// middle, between the level selector and the upgrade cards.
int CannonPixels(const engine::Image& shot) {
    int n = 0;
    for (int y = shot.height * 38 / 100; y < shot.height * 60 / 100; ++y)
        for (int x = shot.width / 2; x < shot.width * 95 / 100; ++x) n += CannonOrange(shot.Pixel(x, y));
    return n;
}

TEST_F(ShowroomRun, TheShowroomDrawsItsCannonInEveryLightingLook) {
    for (const std::string lighting : {"0", "28"}) {
        SCOPED_TRACE("Lighting " + lighting);
        const fs::path shot = tmp_ / ("showroom" + lighting + ".png");
        e2e::RunResult r =
            e2e::RunGame({"--headless", "--showroom", "settings", "--frames", "240", "--seed", "3", "--ab",
                          "LevelTable=25", "--ab", "Lighting=" + lighting, "--data-dir",
                          (tmp_ / ("data" + lighting)).string(), "--screenshot", shot.string()},
                         tmp_);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        engine::Image image;
        std::string error;
        ASSERT_TRUE(engine::LoadImageFile(shot.string(), image, &error)) << error;
        // Row 0 is the bottom: the band counts from the top down.
        image.FlipRows();
        EXPECT_GT(CannonPixels(image), image.width * image.height / 2000) << shot;
    }
}

// Kills land at random moments from just before the first purchase to well after it. Whatever the
// store holds then, the bought cannon and the money paid for it are there together or not at all.
TEST_F(ShowroomRun, AKillAroundAPurchaseNeverKeepsThePaymentWithoutTheGoodsOrTheGoodsWithoutIt) {
    // The same run every time (seeded, fixed frame time): learn what the first purchase is.
    std::vector<std::string> args = kRun;
    args.insert(args.end(), {"--levels", "3", "--data-dir", (tmp_ / "reference").string()});
    e2e::RunResult reference = e2e::RunGame(args, tmp_);
    ASSERT_EQ(reference.exitCode, 0) << reference.out << reference.err;
    std::vector<Purchase> bought = Purchases(reference.err);
    ASSERT_FALSE(bought.empty()) << reference.err;
    const Purchase first = bought.front();
    ASSERT_TRUE(first.item.empty()) << "the first purchase is a cannon";

    std::mt19937 random(20261225);
    int withGoods = 0, withoutGoods = 0;
    for (int trial = 0; trial < 10 || withGoods == 0 || withoutGoods == 0; ++trial) {
        ASSERT_LT(trial, 40) << "kills never fell on both sides of the purchase";
        SCOPED_TRACE(trial);
        const fs::path data = tmp_ / ("trial" + std::to_string(trial));
        std::vector<std::string> a = kRun;
        a.insert(a.end(), {"--levels", "3", "--data-dir", data.string()});
        e2e::StartedGame g = e2e::StartProgram(BRAWNFIRE_EXE, a, tmp_, {}, "trial");
        ASSERT_GT(g.pid, 0);
        // Wait for the level in which the bot goes shopping, then kill somewhere in the next moments.
        const auto start = std::chrono::steady_clock::now();
        while (e2e::ReadFile(g.errFile).find("CannonTwin price=") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 2500)(random)));
        ::kill(g.pid, SIGKILL);
        e2e::WaitGame(g);

        json record = StoredRecord(data);
        if (!record.is_object()) continue;  // killed before anything was saved
        const json* c = CannonRecord(record, first.cannon);
        const bool goods = c && (*c)["unlocked"].get<bool>();
        const double money = record["money"].get<double>();
        if (goods) {
            ++withGoods;
            // Paid once, in the same save; a later level end only adds its clear money.
            if (record["levelIndex"].get<int>() == 2)
                EXPECT_EQ(money, first.after);
            else
                EXPECT_GE(money, first.after);
        } else {
            ++withoutGoods;
            EXPECT_NE(money, first.after) << "paid without the cannon";
            EXPECT_LE(money, first.before);
        }
    }
}

// Levels without robots clear at once; with no bot and no ads nothing closes the showroom that the
// third clear opens. Killed there, the store already counts that level and its clear money.
TEST_F(ShowroomRun, AKillDuringTheShowroomAfterAClearKeepsTheClearedLevelAndItsMoney) {
    auto table = Table25();
    ASSERT_NE(table, nullptr);
    const fs::path data = tmp_ / "data";
    e2e::StartedGame g = e2e::StartProgram(
        BRAWNFIRE_EXE,
        {"--headless", "--ab", "LevelTable=25", "--seed", "5", "--frames", "100000000", "--ad-fault", "fail",
         "--ad-viewer", "none", "--content", e2e::QuickLevelsContent().string(), "--data-dir", data.string()},
        tmp_);
    ASSERT_GT(g.pid, 0);
    const auto start = std::chrono::steady_clock::now();
    while (e2e::ReadFile(g.errFile).find("Load Level: 2 ") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The third level clears in its first frame; two seconds of game time later the showroom opens.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::kill(g.pid, SIGKILL);
    e2e::RunResult r = e2e::WaitGame(g);
    ASSERT_EQ(r.err.find("Load Level: 3 "), std::string::npos) << "the showroom closed before the kill";

    json record = StoredRecord(data);
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record["levelIndex"].get<int>(), 3);
    double cleared = 0;
    for (int i = 0; i < 3; ++i) cleared += table->CalcLevelClearValue(i);
    EXPECT_GE(record["money"].get<double>(), cleared);
}

}  // namespace
