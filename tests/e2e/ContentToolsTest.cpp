// The designer's tools of the executable: the content check, starting at a level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/GameRunTest.h"
#include "tests/e2e/RunGame.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

class ContentTools : public e2e::GameRunTest {};

ordered_json ReadJson(const fs::path& p) {
    return ordered_json::parse(e2e::ReadFile(p));
}
void WriteJson(const fs::path& p, const ordered_json& j) {
    std::ofstream(p) << j.dump(1);
}

// Calls f on every node object of a template, depth first.
template <class F>
void EachNode(ordered_json& node, F&& f) {
    f(node);
    if (node.contains("children"))
        for (ordered_json& child : node["children"]) EachNode(child, f);
}

}  // namespace

TEST_F(ContentTools, TheShippedContentPassesTheCheck) {
    e2e::RunResult r = Run({"--check-content", BRAWNFIRE_CONTENT_DIR});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("0 problems"), std::string::npos) << r.out;
}

TEST_F(ContentTools, TheCheckNamesEveryFaultWithItsFileAndPlace) {
    const fs::path content = tmp_ / "content";
    fs::copy(BRAWNFIRE_CONTENT_DIR, content, fs::copy_options::recursive);
    // Three faults in one robot: a misspelt setting, a negative mass, a joint to a part that is not there.
    ordered_json walker = ReadJson(content / "Robots/Walker.json");
    walker["components"][0]["settings"]["moveSpeeed"] = 1;
    bool massSet = false, jointSet = false;
    EachNode(walker, [&](ordered_json& node) {
        if (!node.contains("components")) return;
        for (ordered_json& c : node["components"]) {
            if (c["type"] == "Rigidbody" && !massSet) {
                c["mass"] = -2;
                massSet = true;
            } else if (c.contains("connectedBody") && !jointSet) {
                c["connectedBody"] = {{"ref", "Body/NoSuchPart"}};
                jointSet = true;
            }
        }
    });
    ASSERT_TRUE(massSet && jointSet);
    WriteJson(content / "Robots/Walker.json", walker);
    // And one in a level table: a level that does not exist.
    ordered_json table = ReadJson(content / "LevelTables/25.json");
    table["levelNames"][3] = "Level999";
    WriteJson(content / "LevelTables/25.json", table);

    e2e::RunResult r = Run({"--check-content", content.string()});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    const std::vector<std::string> expected = {
        "Robots/Walker.json: Walker.components[0](Enemy).settings.moveSpeeed: unknown key (nearest known: "
        "'moveSpeed')",
        "Robots/Walker.json: Walker.children[0](Hips).components[0](Rigidbody).mass: -2 is out of range: it "
        "must be positive",
        "LevelTables/25.json: levelNames[3]: no level template Levels/Main/Level999",
        // A level that uses the broken robot says so too.
        "Levels/Main/Level001.json: Level001.children[3](Robots).children[0]: nested template "
        "'Robots/Walker' "
        "could not be loaded",
    };
    for (const std::string& line : expected)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // The joint's line names the file and the joint's place in it.
    const std::regex joint(
        R"(\nRobots/Walker\.json: Walker\.children\[\d+\]\(\w+\)\.components\[\d+\]\(\w+\)\.)"
        R"(connectedBody: reference 'Body/NoSuchPart' names no node in the template\n)");
    EXPECT_TRUE(std::regex_search(r.out, joint)) << r.out;
}

TEST_F(ContentTools, LevelStartsTheRunThereOnACopyOfTheRecord) {
    const fs::path data = tmp_ / "data";
    // Progress first, so that the copy has something to keep apart from.
    ASSERT_EQ(Run({"--headless", "--autoplay", "--levels", "1", "--seed", "1", "--ab", "LevelTable=25",
                   "--data-dir", data.string()})
                  .exitCode,
              0);
    const std::string record = e2e::ReadFile(data / "store.sqlite");
    ASSERT_FALSE(record.empty());

    struct Case {
        std::string level;
        std::regex firstLoad;
    } cases[] = {
        {"Level020", std::regex(R"(Load Level: (\d+) Level020)")},
        {"5", std::regex(R"(Load Level: 5 Level\d+)")},
    };
    for (const Case& c : cases) {
        e2e::RunResult r = Run({"--headless", "--autoplay", "--level", c.level, "--levels", "1", "--seed",
                                "1", "--ab", "LevelTable=25", "--data-dir", data.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string log = r.out + r.err;
        EXPECT_NE(log.find("Start level: "), std::string::npos) << c.level;
        std::smatch first;
        const size_t at = log.find("Load Level: ");
        ASSERT_NE(at, std::string::npos);
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_TRUE(std::regex_match(line, c.firstLoad)) << c.level << ": " << line;
    }
    // Analytics name the level played; the player's record is as it was.
    const std::string rows = e2e::ReadFile(data / "analytics.sqlite");
    EXPECT_NE(rows.find(R"("name":"Level020")"), std::string::npos);
    EXPECT_EQ(e2e::ReadFile(data / "store.sqlite"), record);
    EXPECT_TRUE(fs::exists(data / "level-start" / "store.sqlite"));

    // A level the table does not have is named, and the run plays on from the record.
    e2e::RunResult r = Run({"--headless", "--autoplay", "--level", "Level999", "--levels", "1", "--seed", "1",
                            "--ab", "LevelTable=25", "--data-dir", data.string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE((r.out + r.err).find("Start level 'Level999': neither an index"), std::string::npos) << r.err;
}

TEST_F(ContentTools, WatchReadsChangedFilesBeforeTheNextLevelAndKeepsThoseThatFailTheCheck) {
    const fs::path content = tmp_ / "content";
    fs::copy(BRAWNFIRE_CONTENT_DIR, content, fs::copy_options::recursive);
    // Without a display and without --headless the game runs in real time: a level lasts seconds.
    e2e::StartedGame game =
        e2e::StartProgram(BRAWNFIRE_EXE,
                          {"--autoplay", "--watch", "--levels", "2", "--seed", "1", "--ab", "LevelTable=25",
                           "--content", content.string(), "--data-dir", (tmp_ / "data").string()},
                          tmp_, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_GT(game.pid, 0);
    for (int i = 0; i < 600 && e2e::ReadFile(game.errFile).find("Load Level: 0") == std::string::npos; ++i)
        ::usleep(50 * 1000);

    // While the first level plays: a robot breaks, a prop changes soundly.
    ordered_json walker = ReadJson(content / "Robots/Walker.json");
    walker["children"][0]["components"][0]["mass"] = -2;
    WriteJson(content / "Robots/Walker.json", walker);
    ordered_json crate = ReadJson(content / "Props/Crate.json");
    crate["active"] = true;
    WriteJson(content / "Props/Crate.json", crate);

    e2e::RunResult r = e2e::WaitGame(game);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string log = r.out + r.err;
    for (const char* line :
         {"watch: Robots/Walker.json: Walker.children[0](Hips).components[0](Rigidbody).mass: -2 "
          "is out of range",
          "watch: Robots/Walker.json keeps its previous version",
          "watch: Props/Crate.json changed; read again", "Load Level: 1 Level002"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log.substr(0, 4000);
    // The second level's walkers are the ones read before the change: whole, and in the level.
    EXPECT_EQ(log.find("the robot is left out"), std::string::npos);
    EXPECT_LT(log.find("watch: Robots/Walker.json keeps"), log.find("Load Level: 1 Level002"));
}
