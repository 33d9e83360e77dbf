// The HUD of the real main scene inside the running game (headless, no graphics).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Screen.h"
#include "engine/ui/EventSystem.h"
#include "game/config/AbTests.h"
#include "game/flow/Main.h"
#include "kit/input/FullScreenInputHandler.h"
#include "tests/game/host/FlowHarness.h"

namespace {

using namespace flow_test;

// Starts the whole game on a one-level content set and a fresh data folder, then calls the HUD's
// own methods directly and checks which nodes appear, where they sit and what they read. The tests
// wait for the level first, because the game drives the HUD during loading. After that,
// OnLevelStart and OnLevelEnd are called in pairs to replay many save states on one HUD. The last
// test adds its own event system, so touches go through real hit testing to either the settings
// button or the aiming surface.
GameContent OneLevel(const std::string& extra = R"(, "moneyEnabled": true)") {
    return {TableJson(R"("A")", extra), {{"A", LevelJson("A", 1)}}};
}

// The path is relative to the HUD's root node. A wrong path is reported as a non-fatal failure
// naming that path, and the null pointer is still returned.
engine::Node* HudNode(FlowHarness& game, const std::string& path) {
    engine::Node* n = game.main().mainUi->node().Find(path);
    EXPECT_NE(n, nullptr) << path;
    return n;
}

// Holds one cannon record with both flags set, so a test that wants a second cannon waiting must
// add that record itself.
SaveData Progress(int levelIndex, int temporaryLevelIndex) {
    SaveData s;
    s.levelIndex = levelIndex;
    s.temporaryLevelIndex = temporaryLevelIndex;
    s.cannons.push_back({"CannonDefault", true, true, {}});
    return s;
}

TEST(MainUiHud, BlackScreenCoversTheFirstFrameOnly) {
    TempDir data;
    FlowHarness game(OneLevel(), data.Path());
    MainUi& ui = *game.main().mainUi;
    EXPECT_TRUE(ui.BlackScreenVisible());
    ASSERT_TRUE(game.RunUntil([&] { return game.main().CurrentLevel() != nullptr; }));
    EXPECT_TRUE(ui.BlackScreenVisible());  // the level's first frame is still covered
    game.Frames(1);
    EXPECT_FALSE(ui.BlackScreenVisible());
}

TEST(MainUiHud, MoneyAtZeroStaysHiddenUntilTheFirstChangeAndOnlyWhereMoneyIsPlayed) {
    for (bool moneyEnabled : {true, false}) {
        SCOPED_TRACE(moneyEnabled ? "money on" : "money off");
        TempDir data;
        FlowHarness game(OneLevel(moneyEnabled ? R"(, "moneyEnabled": true)" : ""), data.Path());
        ASSERT_TRUE(game.WaitForLevel());
        MainUi& ui = *game.main().mainUi;
        engine::Node* money = HudNode(game, "SafeArea/Money");
        EXPECT_FALSE(money->ActiveSelf());
        ui.ModifyMoney(25);
        EXPECT_EQ(money->ActiveSelf(), moneyEnabled);
        game.Frames(120);
        EXPECT_EQ(money->GetComponent<MoneyView>()->text->text, "25");
    }
}

TEST(MainUiHud, LevelNumberOnlyWhenTheAbFlagSaysSoAndNeverOnTheFirstLevel) {
    TempDir data;
    FlowHarness game(OneLevel(), data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    MainUi& ui = *game.main().mainUi;
    // The A/B default is "off": the level number is not shown in play.
    ASSERT_FALSE(game.main().GetAbTests()->LevelIndexViewEnabled());
    EXPECT_FALSE(ui.levelIndexView->Shown());

    struct Case {
        bool flag;
        int levelIndex, temporaryLevelIndex;
        int shown;  // 0: hidden
    } cases[] = {
        {true, 0, 0, 0}, {false, 5, 5, 0}, {true, 5, 5, 6},
        {true, 9, 2, 3}, {false, 0, 0, 0}, {true, 1, 0, 1},
    };
    for (const Case& c : cases) {
        ui.OnLevelStart(c.flag, Progress(c.levelIndex, c.temporaryLevelIndex), false, false);
        EXPECT_EQ(ui.levelIndexView->Shown(), c.shown > 0) << c.flag << " " << c.levelIndex;
        if (c.shown > 0) {
            EXPECT_EQ(ui.levelIndexView->index, c.shown);
        }
        ui.OnLevelEnd();
    }
}

TEST(MainUiHud, SettingsButtonAndItsBadge) {
    TempDir data;
    FlowHarness game(OneLevel(), data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    MainUi& ui = *game.main().mainUi;
    SettingsButton& button = *ui.settingsButton;

    struct Case {
        const char* what;
        int levelIndex;
        bool doubleCannon, secondCannon, levelMove, suspended;
        bool shown, badge;
    } cases[] = {
        {"first level, one cannon", 0, false, false, true, false, false, false},
        {"later level, level move on", 3, false, false, true, false, true, false},
        {"later level, level move off", 3, false, false, false, false, false, false},
        {"double cannon unlocked", 0, true, false, false, false, true, false},
        {"a new cannon waits", 0, false, true, false, false, true, true},
        {"a new cannon waits, settings visited", 0, false, true, false, true, true, false},
        {"a new cannon waits, button hidden", 3, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SaveData s = Progress(c.levelIndex, c.levelIndex);
        s.doubleCannonUnlocked = c.doubleCannon;
        if (c.secondCannon) s.cannons.push_back({"CannonSecond", false, false, {}});
        ui.OnLevelStart(false, s, c.suspended, c.levelMove);
        EXPECT_EQ(button.Shown(), c.shown) << c.what;
        EXPECT_EQ(button.Shown() && button.BudgeShown(), c.badge) << c.what;
        ui.OnLevelEnd();
        EXPECT_FALSE(button.Shown() || button.BudgeShown()) << c.what;
    }

    // A shown badge goes when asked, and with the button.
    SaveData fresh = Progress(0, 0);
    fresh.cannons.push_back({"CannonSecond", false, false, {}});
    ui.OnLevelStart(false, fresh, false, false);
    ASSERT_TRUE(button.BudgeShown());
    ui.HideSettingsBudge();
    EXPECT_FALSE(button.BudgeShown());
    EXPECT_TRUE(button.Shown());
}

TEST(MainUiHud, VersionsMoveTheSettingsButtonAndEnlargeTheAnimatedBanner) {
    TempDir data;
    FlowHarness game(OneLevel(), data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    MainUi& ui = *game.main().mainUi;
    auto* button = HudNode(game, "SafeArea/SettingsButton")->GetComponent<engine::RectTransform>();
    auto* banner = ui.levelComplete.Get();
    bool topLeft = game.main().GetAbTests()->MainUiVersion() >= 13;
    EXPECT_EQ(button->anchorMin, topLeft ? engine::Vector2(0, 1) : engine::Vector2(1, 1));
    EXPECT_EQ(button->anchoredPosition, topLeft ? engine::Vector2(58, -200) : engine::Vector2(-72, -200));
    // Banner version 0 (the A/B default) keeps the scene's still banner.
    EXPECT_FALSE(banner->animationEnabled);
    EXPECT_EQ(banner->node().LocalScale(), engine::Vector3(1, 1, 1));

    ui.ManualStart(13, 15, 0, true, 1);
    EXPECT_EQ(button->anchorMin, engine::Vector2(0, 1));
    EXPECT_EQ(button->anchorMax, engine::Vector2(0, 1));
    EXPECT_EQ(button->anchoredPosition, engine::Vector2(58, -200));
    EXPECT_TRUE(banner->animationEnabled);
    EXPECT_EQ(banner->node().LocalScale(), engine::Vector3(1.25f, 1.25f, 1));
    ui.OnLevelComplete(100);
    EXPECT_TRUE(banner->Shown());
    EXPECT_TRUE(banner->back->enabled);
    game.Frames(30);
    EXPECT_GT(banner->main->node().LocalScale().x, 0.99f);
}

TEST(MainUiHud, ManualFireDoublesTheSightAndItsLockOnRadius) {
    float radius[2] = {};
    for (int manual = 0; manual < 2; ++manual) {
        TempDir data;
        FlowHarness game(OneLevel(manual ? R"(, "manualFire": true)" : ""), data.Path());
        ASSERT_TRUE(game.WaitForLevel());
        MainUi& ui = *game.main().mainUi;
        engine::Node* reticle = HudNode(game, "TargetSight/Reticle");
        float scale = manual ? 2.0f : 1.0f;
        EXPECT_EQ(reticle->LocalScale(), engine::Vector3(scale, scale, 1));
        radius[manual] = ui.GetTargetSigntRadiusNormalizedByHeight();
        // The radius is the drawn circle's, on this screen.
        engine::Vector2 corners[4];
        reticle->GetComponent<engine::RectTransform>()->GetScreenCorners(corners);
        EXPECT_NEAR(radius[manual], (corners[1].y - corners[0].y) * 0.5f / engine::Screen::height(), 1e-5f);
        // Without manual fire the charge always reads full: the gauge is empty.
        if (!manual) {
            EXPECT_FLOAT_EQ(ui.targetSight->gauge->fillAmount, 0);
        }
    }
    EXPECT_GT(radius[0], 0.05f);
    EXPECT_LT(radius[0], 0.1f);
    EXPECT_NEAR(radius[1], 2 * radius[0], 1e-6f);
}

// Touches that start on the HUD's labels and pictures aim (they reach the full-screen surface
// and the controller); a tap on the settings button is the button's alone.
TEST(MainUiHud, DragsOnLabelsAimAndTheSettingsButtonKeepsItsTaps) {
    TempDir data;
    FlowHarness game(OneLevel(), data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    MainUi& ui = *game.main().mainUi;
    SaveData s = Progress(4, 4);
    s.doubleCannonUnlocked = true;
    s.cannons.push_back({"CannonSecond", false, false, {}});
    ui.OnLevelStart(true, s, false, false);  // level number, settings button and badge shown
    ui.ModifyMoney(1500);                    // counter and a fly text shown
    ui.OnLevelComplete(0);                   // banner shown
    game.Frames(2);

    const int w = engine::Screen::width(), h = engine::Screen::height();
    engine::EventSystem events(game.host().Scenes());
    auto centre = [&](const std::string& path) {
        engine::Vector2 c[4];
        HudNode(game, path)->GetComponent<engine::RectTransform>()->GetScreenCorners(c);
        return (c[0] + c[2]) * 0.5f;
    };
    auto* input = game.main().inputHandler.Get();
    engine::Node* mainNode = game.main().GetNode();

    int id = 0;
    for (const char* path : {"SafeArea/Money/Label", "SafeArea/Money/Coin", "SafeArea/Money/FlyTexts/Fly0",
                             "SafeArea/LevelIndex/Units", "SafeArea/LevelIndex/Label", "TargetSight/Reticle",
                             "LevelComplete/Main", "SafeArea/SettingsButton/Badge"}) {
        SCOPED_TRACE(path);
        engine::Vector2 from = centre(path), to = from + engine::Vector2(60, -150);
        if (std::string(path).find("Badge") != std::string::npos)
            to = from;  // the badge is part of the button
        std::vector<engine::PointerEvent> down{{id, engine::PointerPhase::Down, from},
                                               {id, engine::PointerPhase::Move, to}};
        events.Process(down, w, h);
        const engine::PointerEventData* p = events.FindPointer(id);
        ASSERT_NE(p, nullptr);
        bool onButton = std::string(path).find("SettingsButton") != std::string::npos;
        if (onButton) {
            EXPECT_EQ(p->pointerPress.Get(), HudNode(game, "SafeArea/SettingsButton"));
        } else {
            // Nothing of the HUD was hit: the full-screen surface took the touch.
            EXPECT_EQ(p->pointerPressRaycast.module.Get(), input);
            EXPECT_EQ(p->pointerPress.Get(), mainNode);
            EXPECT_EQ(input->ScreenPosition(), to);  // what the player's aim reads
        }
        std::vector<engine::PointerEvent> up{{id, engine::PointerPhase::Up, to}};
        events.Process(up, w, h);
        EXPECT_EQ(ui.SettingsButtonTapped(), onButton);
        ui.ResetSettingsButton();
        ++id;
    }

    std::vector<engine::PointerEvent> tap{{id, engine::PointerPhase::Down, centre("SafeArea/SettingsButton")},
                                          {id, engine::PointerPhase::Up, centre("SafeArea/SettingsButton")}};
    events.Process(tap, w, h);
    EXPECT_TRUE(ui.SettingsButtonTapped());
}

}  // namespace
