// A real window under a private X server: a mouse drag turns the aim onto a target and the cannons
// fire, as a person at the desk would see it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/GameRunTest.h"
#include "tests/e2e/RunGame.h"
#include "tests/e2e/Summary.h"
#include "tests/e2e/Xvfb.h"

namespace fs = std::filesystem;

namespace {

class WindowDrag : public e2e::GameRunTest {};

TEST_F(WindowDrag, DraggingTheMouseTurnsTheAimAndTheCannonsFire) {
    if (e2e::FindOnPath("Xvfb").empty() || e2e::FindOnPath("xdotool").empty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (tools/setup installs both)";
    e2e::Xvfb x(800, 900);
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";

    // 360 x 640 portrait; the sandbox's targets nearest to the right stand 62 and 128 degrees round,
    // near eye height.
    const fs::path shot = tmp_ / "shot.png";
    e2e::StartedGame game = e2e::StartProgram(BRAWNFIRE_EXE,
                                              {"--scene", "Sandbox", "--device", "360x640", "--data-dir",
                                               (tmp_ / "data").string(), "--screenshot", shot.string()},
                                              tmp_, e2e::WindowEnvironment(x.Display()), "game_");
    ASSERT_GT(game.pid, 0);

    std::string window;
    const bool found =
        e2e::XdoTool(x.Display(), {"search", "--sync", "--name", "Brawnfire"}, tmp_, "search_", &window);
    window = window.substr(0, window.find('\n'));
    if (!found || window.empty()) {
        ::kill(game.pid, SIGKILL);
        e2e::RunResult r = e2e::WaitGame(game);
        FAIL() << "no window appeared\n" << r.err;
    }
    // Let the scene start and draw a few frames: a drag that begins and ends within one frame never
    // turns anything, for a person as for this test, and a loaded machine draws slowly.
    e2e::WaitForLog(game, "Level.ManualStart");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Drag right along the middle of the screen: reversed drag at 200 % turns the aim twice the
    // finger's angle, toward where the finger goes.
    std::vector<std::string> drag = {"mousemove", "--window", window,  "40", "320",
                                     "mousedown", "1",        "sleep", "0.5"};
    for (int px = 50; px <= 320; px += 10)
        drag.insert(drag.end(), {"mousemove", "--window", window, std::to_string(px), "320", "sleep", "0.1"});
    drag.insert(drag.end(), {"mousemove", "--window", window, "323", "320", "sleep", "0.5", "mouseup", "1"});
    EXPECT_TRUE(e2e::XdoTool(x.Display(), drag, tmp_, "drag_"));

    // Give the cannons time to charge and fire (a loaded machine draws few frames a second), then
    // close the game as the desktop would.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           e2e::ReadFile(game.errFile).find("Sandbox: first shot") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::kill(game.pid, SIGTERM);
    e2e::RunResult r = e2e::WaitGame(game);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const auto fields = e2e::ParseSummary(r.out);
    ASSERT_FALSE(fields.empty()) << r.out;
    EXPECT_GT(e2e::Field(fields, "shots"), 0) << r.out;
    EXPECT_NE(r.err.find("Sandbox: locked on"), std::string::npos) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, std::regex(R"(Sandbox: aim heading=(-?[0-9.]+))"))) << r.err;
    // Started at 0 (straight ahead); the drag turned it well to the right, onto a target.
    EXPECT_GT(std::stod(m[1]), 30) << r.err;
    EXPECT_NE(r.err.find("Sandbox: first shot"), std::string::npos);
    EXPECT_TRUE(fs::exists(shot));
}

}  // namespace
