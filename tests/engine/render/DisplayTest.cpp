// Without a display server the game still starts: a requested window falls back to the offscreen
// context, and without any GL the null renderer draws nothing, logs why, and never crashes.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

TEST(DisplayFallback, WindowRequestWithoutADisplayServerRunsHeadless) {
    // Make sure SDL can only try X11, and there is no X server to reach.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    LogCapture log;
    DisplayOptions o;
    o.width = 200;
    o.height = 100;
    auto display = CreateDisplay(o);
    ASSERT_TRUE(display);
    EXPECT_NE(display->Kind(), DisplayKind::Window);
    EXPECT_TRUE(log.Contains(LogType::Warning, "running headless"));
    EXPECT_EQ(Screen::width(), 200);
    EXPECT_EQ(Screen::height(), 100);
    display->PollEvents();  // no window: nothing to read, nothing breaks
    EXPECT_FALSE(display->QuitRequested());
}

TEST(DisplayFallback, SdlDriverThatShowsNothingIsNoWindow) {
    // Left to itself with no display server, SDL picks a driver that draws into memory; that must
    // not count as a window (nobody would see the game, and nothing would say why).
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    LogCapture log;
    DisplayOptions o;
    o.width = 64;
    o.height = 48;
    auto display = CreateDisplay(o);
    ASSERT_TRUE(display);
    if (display->Kind() == DisplayKind::Window) {
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        ASSERT_NE(driver, "offscreen") << "an invisible window";
        ASSERT_NE(driver, "dummy") << "an invisible window";
        GTEST_SKIP() << "a real display is reachable here: " << driver;
    }
    EXPECT_TRUE(log.Contains(LogType::Warning, "no display to open a window on"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "running headless"));
    EXPECT_EQ(Screen::width(), 64);
}

// SDL's offscreen driver, asked for by name, gives a real window display without a display server.
// Run in a child process: the window keeps SDL's video up, which later tests must not inherit.
TEST(WindowDisplay, ResolutionChosenByTheGameSurvivesASizeEventWithoutAChange) {
    auto child = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        DisplayOptions o;
        o.width = 120;
        o.height = 80;
        auto display = CreateWindowDisplay(o);
        if (!display) std::_Exit(2);  // no GL behind the offscreen driver here
        if (display->Kind() != DisplayKind::Window || Screen::width() != 120) std::_Exit(3);
        Screen::SetResolution(60, 40, true);
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.data1 = 120;
        e.window.data2 = 80;
        SDL_PushEvent(&e);
        display->PollEvents();
        if (Screen::width() != 60 || Screen::height() != 40) std::_Exit(4);
        Screen::SetTargetFrameRate(30);
        display->Present();
        display->Present();
        std::_Exit(0);
    };
    // A fresh process, not a fork: earlier tests leave the GL driver's threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST(DisplayFallback, NoGraphicsGivesTheNullRenderer) {
    DisplayOptions o;
    o.headless = true;
    o.noGraphics = true;
    auto display = CreateDisplay(o);
    ASSERT_EQ(display->Kind(), DisplayKind::None);
    LogCapture log;
    auto renderer = CreateRenderer(*display, BRAWNFIRE_CONTENT_DIR "/shaders");
    EXPECT_TRUE(renderer->IsNull());
    EXPECT_TRUE(log.Contains(LogType::Warning, "no graphics"));

    SceneManager scenes;
    scenes.CreateScene("Empty")->CreateNode("Thing");
    renderer->Render(scenes);
    renderer->Blit(nullptr, nullptr, nullptr);
    TempDir temp("brawnfire-null");
    const auto path = (temp.Path() / "null.png").string();
    EXPECT_FALSE(renderer->SaveScreenshot(path));
    EXPECT_TRUE(log.Contains(LogType::Warning, path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace engine
