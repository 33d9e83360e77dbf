// The in-level HUD in a real window under a private X server: a desktop caps the window's height, and
// the money counter and the settings button must still be on screen for every phone it stands for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/platform/DeviceProfile.h"
#include "engine/render/Image.h"
#include "tests/e2e/GameRunTest.h"
#include "tests/e2e/RunGame.h"
#include "tests/e2e/Xvfb.h"

namespace fs = std::filesystem;

namespace {

struct TopBar {
    int coin = 0;  // the counter's gold coin
    int gear = 0;  // the settings button's white gear, right of the counter
};

// Counts the two markers in the top sixth of a frame (rows from the top).
TopBar FindTopBar(const engine::Image& frame) {
    TopBar found;
    for (int y = 0; y < frame.height / 6; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const engine::Color32 c = frame.Pixel(x, frame.height - 1 - y);
            if (c.r > 200 && c.g > 140 && c.g < 215 && c.b < 90) ++found.coin;
            if (x > frame.width * 3 / 4 && c.r > 235 && c.g > 235 && c.b > 235) ++found.gear;
        }
    return found;
}

class WindowHud : public e2e::GameRunTest {};

TEST_F(WindowHud, TheMoneyCounterAndTheSettingsButtonAreOnScreenForEveryPhone) {
    if (e2e::FindOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (tools/setup installs it)";
    e2e::Xvfb x(1000, 1000);
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";

    // Two cleared levels leave money and a second cannon: the counter and the button show.
    const fs::path data = tmp_ / "data";
    e2e::RunResult played = e2e::RunGame({"--headless", "--autoplay", "--levels", "2", "--seed", "1", "--ab",
                                          "LevelTable=25", "--data-dir", data.string()},
                                         tmp_);
    ASSERT_EQ(played.exitCode, 0) << played.err;

    std::vector<std::string> devices = {"540x1170", "415x900"};
    for (const engine::DeviceProfile& p : engine::DevicePresets()) devices.push_back(p.name);
    for (const std::string& device : devices) {
        SCOPED_TRACE(device);
        const fs::path shot = tmp_ / (device + ".png");
        e2e::RunResult r =
            e2e::RunGame({"--device", device, "--frames", "30", "--seed", "1", "--ab", "LevelTable=25",
                          "--data-dir", data.string(), "--screenshot", shot.string()},
                         tmp_, e2e::WindowEnvironment(x.Display()));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The window, capped at the desk's height; the frame itself may be rendered at another size.
        std::smatch window;
        ASSERT_TRUE(std::regex_search(r.err, window, std::regex(R"(Display: .*\(window\) (\d+)x(\d+))")))
            << "no window: " << r.err;
        EXPECT_LE(std::stoi(window[2]), 900);
        engine::Image frame;
        std::string error;
        ASSERT_TRUE(engine::LoadImageFile(shot.string(), frame, &error)) << error;
        const TopBar bar = FindTopBar(frame);
        EXPECT_GT(bar.coin, frame.width * frame.height / 3000) << shot;
        EXPECT_GT(bar.gear, frame.width * frame.height / 6000) << shot;
    }
}

}  // namespace
