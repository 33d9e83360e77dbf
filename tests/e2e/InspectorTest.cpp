// The live inspector: a drag on a robot part's field under a real window changes the part and never
// aims the game; the overrides it saves change the next run; a bad overrides file is named and the
// game plays on.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/GameRunTest.h"
#include "tests/e2e/RunGame.h"
#include "tests/e2e/Summary.h"
#include "tests/e2e/Xvfb.h"

namespace fs = std::filesystem;

namespace {

class Inspector : public e2e::GameRunTest {};

// Window points of the panels at 360 x 640 (the inspector's own layout at desktop density).
constexpr int kMassFieldX = 40, kMassFieldY = 360;
constexpr int kSaveButtonX = 50, kSaveButtonY = 158;

TEST_F(Inspector, ADragOnAPartsFieldChangesThePartNeverAimsAndItsSavedOverridesChangeTheNextRun) {
    if (e2e::FindOnPath("Xvfb").empty() || e2e::FindOnPath("xdotool").empty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (tools/setup installs both)";
    e2e::Xvfb x(800, 900);
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";

    const fs::path overrides = tmp_ / "overrides.json";
    const fs::path shot = tmp_ / "shot.png";
    const fs::path record = tmp_ / "pointers.txt";  // what the game's pointers received
    // Table 25 opens with a lone walker, whose part the inspector selects.
    e2e::StartedGame game =
        e2e::StartProgram(BRAWNFIRE_EXE,
                          {"--inspector", "--device", "360x640", "--seed", "1", "--ab", "LevelTable=25",
                           "--data-dir", (tmp_ / "data").string(), "--overrides", overrides.string(),
                           "--screenshot", shot.string(), "--record", record.string()},
                          tmp_, e2e::WindowEnvironment(x.Display()), "game_");
    ASSERT_GT(game.pid, 0);
    std::string window;
    const bool found =
        e2e::XdoTool(x.Display(), {"search", "--sync", "--name", "Brawnfire"}, tmp_, "search_", &window);
    window = window.substr(0, window.find('\n'));
    if (!found || window.empty() || !e2e::WaitForLog(game, "Inspector: selected ")) {
        ::kill(game.pid, SIGKILL);
        e2e::RunResult r = e2e::WaitGame(game);
        FAIL() << "no window or no robot part selected\n" << r.err;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // Drag right along the part's mass field, slowly enough that every step is its own frame.
    const std::string y = std::to_string(kMassFieldY);
    std::vector<std::string> drag = {"mousemove", "--window", window, std::to_string(kMassFieldX),
                                     y,           "sleep",    "0.3",  "mousedown",
                                     "1",         "sleep",    "0.5"};
    for (int px = kMassFieldX + 10; px <= kMassFieldX + 100; px += 10)
        drag.insert(drag.end(), {"mousemove", "--window", window, std::to_string(px), y, "sleep", "0.1"});
    drag.insert(drag.end(), {"sleep", "0.5", "mouseup", "1", "sleep", "0.5"});
    EXPECT_TRUE(e2e::XdoTool(x.Display(), drag, tmp_, "drag_"));
    EXPECT_TRUE(e2e::WaitForLog(game, "Inspector: Hips.Rigidbody.mass = "));
    EXPECT_TRUE(e2e::XdoTool(
        x.Display(),
        {"mousemove", "--window", window, std::to_string(kSaveButtonX), std::to_string(kSaveButtonY), "sleep",
         "0.3", "mousedown", "1", "sleep", "0.5", "mouseup", "1"},
        tmp_, "save_"));
    EXPECT_TRUE(e2e::WaitForLog(game, "Inspector: overrides saved"));
    // A drag below the panels is the game's.
    std::vector<std::string> aim = {"mousemove", "--window",  window, "180",   "600", "sleep",
                                    "0.3",       "mousedown", "1",    "sleep", "0.5"};
    for (int px = 182; px <= 200; px += 2)
        aim.insert(aim.end(), {"mousemove", "--window", window, std::to_string(px), "600", "sleep", "0.1"});
    aim.insert(aim.end(), {"sleep", "3", "mouseup", "1"});
    EXPECT_TRUE(e2e::XdoTool(x.Display(), aim, tmp_, "aim_"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::kill(game.pid, SIGTERM);
    e2e::RunResult r = e2e::WaitGame(game);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const auto fields = e2e::ParseSummary(r.out);
    ASSERT_FALSE(fields.empty()) << r.out;
    // The game's pointers saw one press, the one below the panels (screen pixels from the bottom):
    // neither the drag on the field nor the press of the button reached it.
    std::istringstream lines(e2e::ReadFile(record));
    std::vector<double> pressHeights;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        int64_t frame = 0, id = 0;
        std::string phase;
        double px = 0, py = 0;
        if (line.empty() || line[0] == '#' || !(in >> frame >> id >> phase >> px >> py)) continue;
        if (phase == "down") pressHeights.push_back(py);
    }
    ASSERT_EQ(pressHeights.size(), 1u) << e2e::ReadFile(record);
    EXPECT_LT(pressHeights[0], 100) << e2e::ReadFile(record);
    // Each frame of the drag logs the value it set; the last one stays.
    const std::regex edit(R"(Inspector: Hips\.Rigidbody\.mass = ([0-9.]+))");
    double dragged = 0;
    for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), edit); it != std::sregex_iterator(); ++it)
        dragged = std::stod((*it)[1]);
    // The walker's hips weigh 2 in the template; dragging right makes them heavier.
    EXPECT_GT(dragged, 2.2) << r.err;

    const auto saved = nlohmann::json::parse(e2e::ReadFile(overrides), nullptr, false);
    ASSERT_FALSE(saved.is_discarded()) << e2e::ReadFile(overrides);
    const auto& mass = saved["Robots/Walker"]["Hips"]["Rigidbody"]["mass"];
    ASSERT_TRUE(mass.is_number()) << saved.dump();
    EXPECT_NEAR(mass.get<double>(), dragged, 0.01);

    // The next run reads the heavier part into the walker template, with nothing refused.
    e2e::RunResult next =
        e2e::RunGame({"--headless", "--inspector", "--frames", "90", "--seed", "1", "--ab", "LevelTable=25",
                      "--data-dir", (tmp_ / "data2").string(), "--overrides", overrides.string()},
                     tmp_);
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(next.err.find("Overrides " + overrides.string() + ": applied to Robots/Walker"),
              std::string::npos)
        << next.err;
    EXPECT_EQ(next.err.find("[Error] Overrides"), std::string::npos) << next.err;
}

TEST_F(Inspector, ABadOverridesFileIsNamedAndTheGamePlaysOn) {
    struct Case {
        const char* text;
        const char* named;  // in the log
    };
    const Case cases[] = {
        {R"({"Robots/Walker": {"Hips": {"Rigidbody": {"mass": "heavy"}}}})", "Rigidbody.mass"},
        {R"({"Robots/Walker": {"Hips": {"Rigidbody": {"mass": -3}}}})", "Rigidbody.mass"},
        {R"({"Robots/Walker": {"Hipz": {"Rigidbody": {"mass": 3}}}})", "Hipz"},
        {R"({"Robots/Walker": )", "overrides.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path file = tmp_ / "overrides.json";
        std::ofstream(file) << c.text;
        e2e::RunResult r =
            e2e::RunGame({"--headless", "--autoplay", "--frames", "600", "--seed", "1", "--data-dir",
                          (tmp_ / "data").string(), "--overrides", file.string()},
                         tmp_);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Overrides " + file.string()), std::string::npos) << r.err;
        const auto fields = e2e::ParseSummary(r.out);
        ASSERT_FALSE(fields.empty()) << r.out;
        EXPECT_GT(e2e::Field(fields, "shots"), 0) << r.out;  // the bot played the level
        fs::remove_all(tmp_ / "data");
    }
}

}  // namespace
