// The HUD over a level in play and the level-complete banner, rendered offscreen on phone
// screens and written as PNG files under the build folder (hud-screenshots/) for people to look at.
// Skipped where no headless OpenGL can be had.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/Application.h"
#include "engine/platform/Screen.h"
#include "engine/render/Image.h"
#include "engine/resources/Resources.h"
#include "game/flow/Main.h"
#include "game/host/GameHost.h"
#include "tests/game/host/FlowHarness.h"

namespace {

namespace fs = std::filesystem;

class HudScreenshot : public ::testing::TestWithParam<engine::Vector2> {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEcho(false);
        engine::Time::Reset();
        width_ = static_cast<int>(GetParam().x);
        height_ = static_cast<int>(GetParam().y);
        resources_ = std::make_unique<engine::Resources>(BRAWNFIRE_CONTENT_DIR);
        app_ = std::make_unique<engine::Application>();
        GameHostSettings settings;
        settings.dataDir = data_.Path();
        settings.headless = true;
        settings.graphics = true;
        settings.width = width_;
        settings.height = height_;
        host_ = std::make_unique<GameHost>(*app_, *resources_, settings);
        app_->AddSystem(host_.get(), 0);
        if (!host_->GetRenderer() || host_->GetRenderer()->IsNull())
            GTEST_SKIP() << "no headless OpenGL here: no screenshots";
        ASSERT_TRUE(host_->Ok());
        // A phone's notch: the top 4 % of the screen is outside the safe area.
        engine::Screen::State().safeArea = {0, 0, static_cast<float>(width_), height_ * 0.96f};
        outDir_ = fs::path(BRAWNFIRE_BINARY_DIR) / "hud-screenshots";
        fs::create_directories(outDir_);
    }
    void TearDown() override {
        if (host_) app_->RemoveSystem(host_.get());
        host_.reset();
        app_.reset();
        resources_.reset();
        engine::Screen::Reset();
        engine::Log::SetConsoleEcho(true);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) app_->RunFrame(1.0 / 60.0);
    }
    Main& main() { return *host_->GetMain(); }
    std::string Shot(const std::string& what) {
        std::string path = (outDir_ / ("hud-" + what + "-" + std::to_string(width_) + "x" +
                                       std::to_string(height_) + ".png"))
                               .string();
        EXPECT_TRUE(host_->GetRenderer()->SaveScreenshot(path)) << path;
        return path;
    }
    engine::Color32 PixelAt(engine::Vector2 p) {
        engine::Image image;
        EXPECT_TRUE(host_->GetRenderer()->ReadPixels(image));
        return image.Pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    TempDir data_;
    std::unique_ptr<engine::Resources> resources_;
    std::unique_ptr<engine::Application> app_;
    std::unique_ptr<GameHost> host_;
    fs::path outDir_;
    int width_ = 0, height_ = 0;
};

TEST_P(HudScreenshot, LevelInPlayAndLevelComplete) {
    for (int i = 0; i < 600 && (!main().CurrentLevel() || main().mainUi->BlackScreenVisible()); ++i)
        Frames(1);
    ASSERT_NE(main().CurrentLevel(), nullptr);
    MainUi& ui = *main().mainUi;

    // Twelfth level, with a second cannon waiting: number, settings button and badge show.
    SaveData progress;
    progress.levelIndex = progress.temporaryLevelIndex = 11;
    progress.doubleCannonUnlocked = true;
    progress.cannons.push_back({"CannonDefault", true, true, {}});
    progress.cannons.push_back({"CannonSecond", false, false, {}});
    ui.OnLevelStart(true, progress, false, false);
    ui.SetMoney(2480);
    ui.ModifyMoney(350);  // a kill: the counter counts up and a fly text rises
    Frames(12);
    // The sight two-fifths charged and locked on (the level's player does not aim in this build).
    ui.targetSight->ManualUpdate(0.4f, true);
    host_->Draw();
    Shot("play");
    engine::Node* reticle = ui.targetSight->baseImage->GetNode();
    engine::Vector2 corners[4];
    reticle->GetComponent<engine::RectTransform>()->GetScreenCorners(corners);
    // The ring's left edge sits at 20/256 of the reticle's width: drawn in the locked-on green.
    engine::Vector2 ring{corners[0].x + (corners[2].x - corners[0].x) * (20.0f / 256),
                         (corners[0].y + corners[2].y) / 2};
    engine::Color32 c = PixelAt(ring);
    EXPECT_GT(c.g, c.r + 40) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_TRUE(ui.levelIndexView->Shown());

    // Cleared, as the level flow does it: the level ends, the clear money comes, then the banner.
    ui.ManualStart(0, 15, 2830, true, 1);  // the animated, larger banner
    ui.OnLevelEnd();
    ui.ModifyMoney(120);
    ui.OnLevelComplete(120);
    Frames(14);
    Shot("complete");
    // Below the word, inside the plate (the sprite's row 160 of 220 from the top).
    ui.levelComplete->main->GetComponent<engine::RectTransform>()->GetScreenCorners(corners);
    engine::Color32 banner = PixelAt(
        {(corners[0].x + corners[2].x) / 2, corners[0].y + (corners[1].y - corners[0].y) * (60.0f / 220)});
    EXPECT_GT(banner.r, 150) << "the banner's red plate";
}

INSTANTIATE_TEST_SUITE_P(Phones, HudScreenshot,
                         ::testing::Values(engine::Vector2{1080, 2340}, engine::Vector2{1440, 2560}),
                         [](const auto& param) {
                             return std::to_string(static_cast<int>(param.param.x)) + "x" +
                                    std::to_string(static_cast<int>(param.param.y));
                         });

}  // namespace
