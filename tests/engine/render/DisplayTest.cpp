// Without a display server the game still starts: a requested window falls back to the offscreen
// context, and without any GL the null renderer draws nothing, logs why, and never crashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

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
    const auto path = (std::filesystem::temp_directory_path() / "brawnfire_null.png").string();
    EXPECT_FALSE(renderer->SaveScreenshot(path));
    EXPECT_TRUE(log.Contains(LogType::Warning, path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace engine
