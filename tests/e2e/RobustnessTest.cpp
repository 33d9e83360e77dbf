// A user who kills, copies, edits and shares the data folder: what the game does about it.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/sdk/EventLog.h"
#include "engine/storage/KeyValueStore.h"
#include "tests/e2e/RunGame.h"

namespace fs = std::filesystem;

namespace {

// Store key of the services record. The copies kept of a partly read game record have keys that
// begin with this one.
constexpr const char* kServicesKey = "Orvell.HyperCasual.SystemService.SaveData";

class Robustness : public ::testing::Test {
protected:
    void SetUp() override {
        tmp_ = fs::temp_directory_path() / ("brawnfire_robust_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(tmp_);
        fs::create_directories(tmp_);
    }
    void TearDown() override { fs::remove_all(tmp_); }

    e2e::RunResult Run(const std::vector<std::string>& args) {
        e2e::RunResult r = e2e::RunGame(args, tmp_);
        if (r.exitCode == -1) ADD_FAILURE() << "cannot start " << BRAWNFIRE_EXE;
        return r;
    }

    // Falls back to an empty object when the stored text is not JSON, so callers can index the
    // result; a missing field then reads as null.
    static nlohmann::json ServicesRecord(const fs::path& data) {
        engine::KeyValueStore store;
        EXPECT_TRUE(store.Open(data));
        auto record = nlohmann::json::parse(store.GetString(kServicesKey), nullptr, false);
        return record.is_discarded() ? nlohmann::json::object() : record;
    }

    // The game's record is JSON text inside the services JSON, so it takes a second parse. A
    // missing or non-text userData gives an empty object.
    static nlohmann::json GameRecord(const fs::path& data) {
        nlohmann::json services = ServicesRecord(data);
        if (!services.contains("userData") || !services["userData"].is_string())
            return nlohmann::json::object();
        return nlohmann::json::parse(services["userData"].get<std::string>(), nullptr, false);
    }

    // Replaces the game's record nested in the services record by the given text.
    static void WriteGameRecord(const fs::path& data, const std::string& userData) {
        // The services record has to exist already, so a run must have come first: parsing the
        // text of an absent record would throw. Only userData is replaced, and the other services
        // fields are written back as they were read.
        engine::KeyValueStore store;
        ASSERT_TRUE(store.Open(data));
        auto services = nlohmann::json::parse(store.GetString(kServicesKey));
        services["userData"] = userData;
        store.SetString(kServicesKey, services.dump());
        ASSERT_TRUE(store.Save());
    }

    fs::path tmp_;
};

std::string ManyUnknownCannons(int count) {
    std::string cannons;
    for (int i = 0; i < count; ++i)
        cannons +=
            (i ? "," : "") + std::string(R"({"name":"Unknown)") + std::to_string(i) + R"(","unlocked":true})";
    return R"({"levelIndex":7,"temporaryLevelIndex":7,"usingCannonName":"Unknown3","cannons":[)" + cannons +
           R"(],"version":19})";
}

// Takes the number from a log line such as "random seed 123 (repeat with --seed 123)", here "123".
// Gives empty text when no seed was logged.
std::string SeedOf(const std::string& log) {
    std::smatch m;
    static const std::regex seed(R"(random seed (\d+) \(repeat with --seed \d+\))");
    return std::regex_search(log, m, seed) ? m[1].str() : std::string();
}

}  // namespace

TEST_F(Robustness, FreshInstallsDrawTheirOwnGroupsAndTheLoggedSeedRepeatsThem) {
    // A set keeps equal draws once, so a size above 1 means that at least two of the five installs
    // differ. Asking for five different draws would fail whenever two happened to agree.
    std::set<std::string> draws;
    std::string firstSeed, firstDraw;
    for (int i = 0; i < 5; ++i) {
        fs::path data = tmp_ / ("install" + std::to_string(i));
        e2e::RunResult r = Run({"--headless", "--frames", "2", "--data-dir", data.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string draw = ServicesRecord(data)["testGroupValues"].dump();
        draws.insert(draw);
        if (i == 0) {
            firstSeed = SeedOf(r.err);
            firstDraw = draw;
        }
    }
    EXPECT_GT(draws.size(), 1u);
    // Checked before use, since an empty seed would be passed on as the value of --seed.
    ASSERT_FALSE(firstSeed.empty());
    fs::path again = tmp_ / "again";
    ASSERT_EQ(
        Run({"--headless", "--frames", "2", "--seed", firstSeed, "--data-dir", again.string()}).exitCode, 0);
    EXPECT_EQ(ServicesRecord(again)["testGroupValues"].dump(), firstDraw);
}

TEST_F(Robustness, AOneLevelRunLeavesItsCloudAnalytics) {
    fs::path data = tmp_ / "d";
    ASSERT_EQ(Run({"--headless", "--levels", "1", "--data-dir", data.string()}).exitCode, 0);
    int cloud = 0;
    // Adds 1 for each row from the cloud source, read back from the event file after the run has
    // ended.
    for (const auto& row : engine::sdk::EventLog::ReadAll(data / engine::sdk::EventLog::kFileName))
        cloud += row.source == "cloud";
    EXPECT_GT(cloud, 0);
}

TEST_F(Robustness, OneGamePerDataFolderAndAStaleLockDoesNotBlock) {
    fs::path data = tmp_ / "d";
    fs::create_directories(data);
    std::ofstream(data / "brawnfire.lock") << "left by a crashed game";
    ASSERT_EQ(Run({"--headless", "--frames", "2", "--data-dir", data.string()}).exitCode, 0);

    // The first game, in the background; its output goes to files.
    const std::string exe = BRAWNFIRE_EXE, out = (tmp_ / "first.out").string();
    std::vector<std::string> args = {exe, "--headless", "--frames", "100000", "--data-dir", data.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t first = 0;
    ASSERT_EQ(posix_spawn(&first, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Wait until it holds the folder.
    for (int tries = 0; tries < 200; ++tries) {
        int fd = open(data.c_str(), O_RDONLY | O_DIRECTORY);
        bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) close(fd);
        if (held) break;
        usleep(20'000);
    }
    // Nothing inside the folder lets a second game in: not the old lock file removed, nor a folder
    // in its place.
    std::vector<e2e::RunResult> seconds;
    seconds.push_back(Run({"--headless", "--frames", "2", "--data-dir", data.string()}));
    fs::remove(data / "brawnfire.lock");
    seconds.push_back(Run({"--headless", "--frames", "2", "--data-dir", data.string()}));
    fs::create_directories(data / "brawnfire.lock");
    seconds.push_back(Run({"--headless", "--frames", "2", "--data-dir", data.string()}));
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    for (const e2e::RunResult& second : seconds) {
        EXPECT_EQ(second.exitCode, 1);
        EXPECT_NE(second.err.find("another game is running on the data folder " + data.string()),
                  std::string::npos)
            << second.err;
    }
}

TEST_F(Robustness, AFifoInPlaceOfAJournalIsRefusedByName) {
    for (const char* name : {"store.sqlite-journal", "analytics.sqlite-wal", "store.sqlite"}) {
        SCOPED_TRACE(name);
        fs::path data = tmp_ / name;
        fs::create_directories(data);
        ASSERT_EQ(mkfifo((data / name).c_str(), 0600), 0);
        e2e::RunResult r = Run({"--headless", "--frames", "2", "--data-dir", data.string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find((data / name).string() + " in the data folder is not a regular file"),
                  std::string::npos)
            << r.err;
    }
}

TEST_F(Robustness, AForcedLevelTableThatCannotLoadExits2NamingTheFile) {
    // The shipped content, but table 25 broken.
    fs::path content = tmp_ / "content";
    fs::create_directories(content / "LevelTables");
    for (const auto& e : fs::directory_iterator(BRAWNFIRE_CONTENT_DIR))
        if (e.path().filename() != "LevelTables") fs::create_symlink(e.path(), content / e.path().filename());
    for (const auto& e : fs::directory_iterator(fs::path(BRAWNFIRE_CONTENT_DIR) / "LevelTables"))
        fs::copy_file(e.path(), content / "LevelTables" / e.path().filename());
    std::string table = e2e::ReadFile(content / "LevelTables/25.json");
    std::ofstream(content / "LevelTables/25.json") << table.substr(0, table.size() / 2);
    e2e::RunResult r = Run({"--headless", "--frames", "2", "--content", content.string(), "--ab",
                            "LevelTable=25", "--data-dir", (tmp_ / "d").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--ab LevelTable: LevelTable " + (content / "LevelTables/25.json").string() + ": "),
              std::string::npos)
        << r.err;
}

// The earlier record format kept the level under a key of its own in the store.
TEST_F(Robustness, TheEarlierFormatsLevelKeyIsClampedLikeTheRecordsOwn) {
    fs::path data = tmp_ / "d";
    ASSERT_EQ(Run({"--headless", "--frames", "2", "--data-dir", data.string()}).exitCode, 0);
    {
        engine::KeyValueStore store;
        ASSERT_TRUE(store.Open(data));
        store.SetInt("levelIndex", std::numeric_limits<int32_t>::max());
    }
    e2e::RunResult r = Run({"--headless", "--frames", "300", "--data-dir", data.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    EXPECT_NE(r.err.find("levelIndex (earlier format) 2147483647 is out of range"), std::string::npos);
    nlohmann::json game = GameRecord(data);
    EXPECT_EQ(game["levelIndex"], 1'000'000'000) << game.dump();
}

TEST_F(Robustness, RunsThatCouldNotSaveSaySoAndExitNonZero) {
    fs::path data = tmp_ / "d";
    fs::create_directories(data / engine::KeyValueStore::kFileName);  // a folder where the store belongs
    e2e::RunResult r = Run({"--headless", "--levels", "1", "--data-dir", data.string()});
    // Play itself can go on without the store, but the lost progress has to show in the exit code
    // as well as in the log.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(\d+ saves failed \(last: .+\))"))) << r.err;
}

// Stored progress that would overflow, a NaN balance, one wrong field: play goes on from what reads.
TEST_F(Robustness, OddStoredValuesAreMadeSafeAndBadFieldsCostOnlyThemselves) {
    struct Case {
        const char* label;
        std::string userData;
        const char* logged;
        int64_t levelAtLeast;
    };
    const Case cases[] = {
        {"index at the int32 limit",
         R"({"levelIndex":2147483647,"temporaryLevelIndex":2147483647,"version":19})", "out of range",
         1'000'000'000},
        {"money stored as null", R"({"levelIndex":12,"temporaryLevelIndex":12,"money":null,"version":19})",
         "out of range", 12},
        {"fractional index", R"({"levelIndex":3.5,"money":400,"version":19})", "read in part", 0},
        {"cannons as an object",
         R"({"levelIndex":40,"temporaryLevelIndex":40,"cannons":{"x":1},"version":19})", "read in part", 40},
        {"20 000 cannons no table knows", ManyUnknownCannons(20'000),
         "dropped 20000 cannon records the level table does not know or that repeat a name: Unknown0, "
         "Unknown1",
         7},
        {"nested 100 000 deep", std::string(100'000, '['), "nested deeper than", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path data = tmp_ / c.label;
        ASSERT_EQ(Run({"--headless", "--frames", "2", "--data-dir", data.string()}).exitCode, 0);
        WriteGameRecord(data, c.userData);
        // Start-up reads, repairs and saves the record; a few seconds of play are enough.
        e2e::RunResult r = Run({"--headless", "--frames", "300", "--data-dir", data.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
        EXPECT_NE(r.err.find(c.logged), std::string::npos);
        nlohmann::json game = GameRecord(data);
        ASSERT_TRUE(game["levelIndex"].is_number_integer()) << game.dump();
        EXPECT_GE(game["levelIndex"].get<int64_t>(), c.levelAtLeast);
        EXPECT_TRUE(game["money"].is_number()) << game.dump();
        for (const auto& cannon : game.value("cannons", nlohmann::json::array()))
            EXPECT_FALSE(cannon.value("name", "").starts_with("Unknown")) << cannon.dump();
        if (std::string(c.logged) == "read in part") {
            engine::KeyValueStore store;
            ASSERT_TRUE(store.Open(data));
            EXPECT_EQ(store.KeysStartingWith(std::string(kServicesKey) + ".userData.partial-").size(), 1u);
        }
    }
}
