#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "engine/storage/KeyValueStore.h"
#include "game/combat/Player.h"
#include "game/config/AbTests.h"
#include "game/flow/Main.h"
#include "kit/services/SystemService.h"
#include "tests/game/host/FlowHarness.h"

namespace {

using namespace flow_test;

// These levels use LevelJson's default second argument and bring no kill pay: two clears give 210,
// which is the clear money alone.
GameContent ThreeLevels() {
    return {TableJson(R"("A", "B", "C")"),
            {{"A", LevelJson("A")}, {"B", LevelJson("B")}, {"C", LevelJson("C")}}};
}

TEST(MainFlow, ClearedLevelsAdvancePayAndSave) {
    TempDir data;
    FlowHarness game(ThreeLevels(), data.Path());
    ASSERT_TRUE(game.host().Ok());
    ASSERT_TRUE(game.PlayUntilLevelEnds(2));
    EXPECT_EQ(game.save().levelIndex, 2);
    EXPECT_EQ(game.save().temporaryLevelIndex, 2);
    EXPECT_EQ(game.main().ClearedCount(), 2);
    // Clear money at levels 0 and 1: 100 and RoundForMoney(100 * g(1)) = 110.
    EXPECT_NEAR(game.save().money, 210, 1e-6);
    EXPECT_TRUE(game.log().Contains("Load Level: 2 C"));
    // The A/B table ("25", "27" or "28") is not in this content: the default is used.
    EXPECT_TRUE(game.log().Contains("not found. Use default: 16"));
    ASSERT_TRUE(game.WaitForLevel());
    EXPECT_EQ(game.main().CurrentLevel()->GetNode()->name, "C");
}

TEST(MainFlow, SecondRunContinuesFromTheSavedProgress) {
    TempDir data;
    GameContent content{TableJson(R"("A", "B", "C")"),
                        {{"A", LevelJson("A", 1)}, {"B", LevelJson("B", 1)}, {"C", LevelJson("C", 1)}}};
    {
        FlowHarness game(content, data.Path());
        for (int ended = 1; ended <= 2; ++ended) {
            ASSERT_TRUE(game.WaitForLevel());
            game.main().CurrentLevel()->ForceClear();
            ASSERT_TRUE(game.PlayUntilLevelEnds(ended));
        }
    }
    FlowHarness again(content, data.Path());
    ASSERT_TRUE(again.WaitForLevel());
    EXPECT_EQ(again.save().levelIndex, 2);
    EXPECT_NEAR(again.save().money, 210 + 10 + 11, 1e-6);  // a kill at level 0 (10) and at level 1 (11)
    EXPECT_EQ(again.main().CurrentLevel()->GetNode()->name, "C");
}

TEST(MainFlow, PreviousAtIndexZeroWrapsToTheLastLevel) {
    TempDir data;
    FlowHarness game({TableJson(R"("A", "B", "C")"),
                      {{"A", LevelJson("A", 1)}, {"B", LevelJson("B", 1)}, {"C", LevelJson("C", 1)}}},
                     data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    game.main().RequestLevelMove(-1);
    ASSERT_TRUE(game.PlayUntilLevelEnds(1));
    EXPECT_EQ(game.save().temporaryLevelIndex, -1);
    EXPECT_EQ(game.save().levelIndex, 0);
    ASSERT_TRUE(game.WaitForLevel());
    EXPECT_EQ(game.main().CurrentLevel()->GetNode()->name, "C");
    EXPECT_EQ(game.save().money, 0);
}

TEST(MainFlow, NextAtTheLatestLevelRaisesBothIndexesWithoutClearMoney) {
    TempDir data;
    FlowHarness game({TableJson(R"("A", "B")"), {{"A", LevelJson("A", 1)}, {"B", LevelJson("B", 1)}}},
                     data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    game.main().RequestLevelMove(+1);
    ASSERT_TRUE(game.PlayUntilLevelEnds(1));
    EXPECT_EQ(game.save().levelIndex, 1);
    EXPECT_EQ(game.save().temporaryLevelIndex, 1);
    EXPECT_EQ(game.save().money, 0);
    EXPECT_EQ(game.main().ClearedCount(), 0);
}

TEST(MainFlow, FailedPastLevelIsPlayedAgain) {
    TempDir data;
    GameContent content{TableJson(R"("A", "B", "C")"),
                        {{"A", LevelJson("A", 1)}, {"B", LevelJson("B", 1)}, {"C", LevelJson("C", 1)}}};
    FlowHarness game(content, data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    game.main().RequestLevelMove(+2);  // progress 2
    ASSERT_TRUE(game.PlayUntilLevelEnds(1));
    ASSERT_TRUE(game.WaitForLevel());
    game.main().RequestLevelMove(-1);  // replay level 1
    ASSERT_TRUE(game.PlayUntilLevelEnds(2));
    ASSERT_TRUE(game.WaitForLevel());
    ASSERT_EQ(game.save().temporaryLevelIndex, 1);
    game.main().CurrentLevel()->GetPlayer()->Kill();
    ASSERT_TRUE(game.PlayUntilLevelEnds(3));
    EXPECT_EQ(game.main().FailedCount(), 1);
    EXPECT_EQ(game.save().temporaryLevelIndex, 1);
    EXPECT_EQ(game.save().levelIndex, 2);
    // A failure relaxes the offer thresholds.
    EXPECT_NEAR(game.save().upgradePriceMoneyRatio, 1.0, 1e-12);
    ASSERT_TRUE(game.WaitForLevel());
    EXPECT_EQ(game.main().CurrentLevel()->GetNode()->name, "B");
}

TEST(MainFlow, EnemyDeathsPayTheKillReward) {
    TempDir data;
    FlowHarness game({TableJson(R"("A")"), {{"A", LevelJson("A", 2)}}}, data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    for (auto& enemy : game.main().CurrentLevel()->Enemies()) enemy->Die();
    ASSERT_TRUE(game.PlayUntilLevelEnds(1));
    // Two kills of 10 at level 0, then the clear money of 100.
    EXPECT_NEAR(game.save().money, 120, 1e-6);
    EXPECT_EQ(game.main().ClearedCount(), 1);
}

TEST(MainFlow, MissingLevelIsLoggedSkippedAndSaved) {
    TempDir data;
    FlowHarness game({TableJson(R"("A", "Gone", "C")"), {{"A", LevelJson("A")}, {"C", LevelJson("C")}}},
                     data.Path());
    ASSERT_TRUE(game.PlayUntilLevelEnds(1));
    ASSERT_TRUE(game.WaitForLevel());
    EXPECT_TRUE(game.log().Contains(engine::LogType::Exception, "LevelLoadFailure: 1"));
    EXPECT_TRUE(game.log().Contains(engine::LogType::Exception, "レベルがないよ!! Levels/Test/Gone"));
    EXPECT_EQ(game.main().CurrentLevel()->GetNode()->name, "C");
    EXPECT_EQ(game.save().levelIndex, 2);
    // The skip was saved before the next level started.
    engine::KeyValueStore& store = game.host().Store();
    std::string record = store.GetString(Orvell::HyperCasual::SystemService::playerPrefsSaveDataKey);
    EXPECT_NE(record.find("\\\"levelIndex\\\":2"), std::string::npos) << record;
}

TEST(MainFlow, BrokenOrMissingTablesKeepTheGameRunning) {
    struct Case {
        std::string table;
        const char* log;
    } cases[] = {
        {"{\"levelNames\": [", "LevelTable"},
        {"{\"levelNames\": 3}", "levelNames"},
        {"", "LevelTable 16 could not be loaded either"},
    };
    for (const auto& c : cases) {
        TempDir data;
        FlowHarness game({c.table, {{"A", LevelJson("A")}}}, data.Path());
        game.Frames(30);
        EXPECT_TRUE(game.log().Contains(c.log)) << c.table;
        EXPECT_EQ(game.main().CurrentLevel(), nullptr);
    }
}

TEST(MainFlow, UnreadableGameRecordStartsFreshAsVersionZeroAndIsReplaced) {
    TempDir data;
    {
        engine::KeyValueStore store;
        ASSERT_TRUE(store.Open(data.Path()));
        store.SetString(Orvell::HyperCasual::SystemService::playerPrefsSaveDataKey,
                        R"({"userData": "this is not json"})");
        store.Save();
    }
    FlowHarness game(ThreeLevels(), data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    EXPECT_TRUE(game.log().Contains("SaveData.CareCompatibility: upgrade 0 -> 19"));
    EXPECT_EQ(game.save().version, 19);
    std::string record =
        game.host().Store().GetString(Orvell::HyperCasual::SystemService::playerPrefsSaveDataKey);
    EXPECT_EQ(record.find("this is not json"), std::string::npos);
    EXPECT_NE(record.find("\\\"version\\\":19"), std::string::npos) << record;
}

TEST(MainFlow, ASwitchedLevelTableAndLightingRestartTheLevelWithThem) {
    TempDir data;
    GameContent content{TableJson(R"("A", "B")"),
                        {{"A", LevelJson("A", 1)}, {"B", LevelJson("B", 1)}, {"C", LevelJson("C", 1)}},
                        {{"28", TableJson(R"("C")")}}};
    // Table 25 is not in this content: the default table plays.
    FlowHarness game(content, data.Path(), {{"LevelTable", "25"}, {"Lighting", "0"}});
    ASSERT_TRUE(game.WaitForLevel());
    EXPECT_EQ(game.main().CurrentLevel()->node().name, "A");
    engine::SceneManager& scenes = engine::SceneLoader::Current()->Scenes();
    const engine::Scene* gameScene = scenes.GetActiveScene();
    std::string why;
    ASSERT_TRUE(game.main().ForceAbValue("LevelTable", "28", why, true)) << why;
    ASSERT_TRUE(game.main().ForceAbValue("Lighting", "28", why, true)) << why;
    auto playing = [&](const char* name) {
        const Level* level = game.main().CurrentLevel();
        return level && !level->End() && level->node().name == name;
    };
    ASSERT_TRUE(game.RunUntil([&] { return playing("C"); }, 600));
    EXPECT_EQ(game.main().GetLevelTable()->Count(), 1);
    EXPECT_EQ(game.save().levelIndex, 0);  // a restart, not a move
    ASSERT_TRUE(scenes.GetActiveScene());
    EXPECT_EQ(scenes.GetActiveScene()->Name(), "Lighting28");
    engine::Resources& resources = engine::SceneLoader::Current()->GetResources();
    EXPECT_EQ(resources.Overlay<engine::Material>(), "Materials/28");

    // Back to the game's own lighting: the look's scene goes dark, the scene active before it is again.
    ASSERT_TRUE(game.main().ForceAbValue("Lighting", "0", why, true)) << why;
    ASSERT_TRUE(game.RunUntil([&] { return scenes.GetActiveScene() == gameScene && playing("C"); }, 600));
    const engine::Scene* look = scenes.FindScene("Lighting28");
    ASSERT_TRUE(look);
    for (size_t i = 0; i < look->RootCount(); ++i) EXPECT_FALSE(look->Root(i)->ActiveSelf());
    EXPECT_EQ(resources.Overlay<engine::Material>(), "");  // the plain materials load again
}

}  // namespace

namespace {

TEST(MainFlow, OlderProgressKeyRaisesBothIndexes) {
    TempDir data;
    {
        engine::KeyValueStore store;
        ASSERT_TRUE(store.Open(data.Path()));
        store.SetInt(Main::levelIndexKey, 2);
        store.Save();
    }
    FlowHarness game({TableJson(R"("A", "B", "C")"),
                      {{"A", LevelJson("A", 1)}, {"B", LevelJson("B", 1)}, {"C", LevelJson("C", 1)}}},
                     data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    EXPECT_EQ(game.save().levelIndex, 2);
    EXPECT_EQ(game.save().temporaryLevelIndex, 2);
    EXPECT_EQ(game.main().CurrentLevel()->GetNode()->name, "C");
}

TEST(MainFlow, DeathCameraHoldsThenClosesInOnTheFallenPlayer) {
    TempDir data;
    FlowHarness game({TableJson(R"("A")"), {{"A", LevelJson("A", 1)}}}, data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    game.Frames(2);
    Player* player = game.main().CurrentLevel()->GetPlayer();
    engine::Node* camera = game.main().controlCameraTransform.Get();
    ASSERT_TRUE(player && camera);
    EXPECT_EQ(camera->Position(), player->node().Position());  // follows the player exactly
    const engine::Vector3 start = camera->Position();
    player->Kill();
    game.Frames(10);  // the first 0.25 s the camera stays with the player
    EXPECT_EQ(camera->Position(), start);
    game.Frames(40);
    // Behind and above the hips, looking at them.
    const engine::Vector3 hips = player->HipsCenter();
    EXPECT_GT(camera->Position().y, start.y + 0.5f);
    EXPECT_GT(engine::Vector3::Dot(camera->Forward(), (hips - camera->Position()).Normalized()), 0.9f);
    ASSERT_TRUE(game.PlayUntilLevelEnds(1));
    EXPECT_EQ(game.main().FailedCount(), 1);
    EXPECT_EQ(game.save().levelIndex, 0);
}

// Robots shove a badly hurt player about: its weakened controllers hardly resist, the body tumbles,
// and the view must stay the right way up for as long as the player lives.
TEST(MainFlow, ShovesThatTumbleTheLivingPlayerKeepTheViewUpright) {
    TempDir data;
    // The shipped player; the far walker keeps the level from clearing.
    std::string level = LevelJson("A", 1);
    const std::string plain =
        R"({"name": "Player", "position": [0, 1, 0], "components": [{"type": "Player"}]})";
    level.replace(level.find(plain), plain.size(),
                  R"({"template": "Player/Player", "name": "Player", "position": [0, 1.5, 0]})");
    FlowHarness game({TableJson(R"("A")"), {{"A", level}}}, data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    Player* player = game.main().CurrentLevel()->GetPlayer();
    engine::Node* camera = game.main().controlCameraTransform.Get();
    ASSERT_TRUE(player && player->Body() && camera);
    player->TakeDamage(player->settings.deathDamage * 0.9f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> side(-1, 1);
    float lowestUp = 1;
    for (int frame = 0; frame < 300; ++frame) {
        // A punch every few frames, off the body's centre so that it spins as well.
        if (frame % 6 == 0) {
            const engine::Vector3 push(side(random), side(random), side(random));
            const engine::Vector3 at = player->Body()->node().Position() +
                                       engine::Vector3(side(random), side(random), side(random)) * 0.2f;
            player->Body()->AddForceAtPosition(push.Normalized() * 6.0f, at, engine::ForceMode::Impulse);
        }
        game.Frames(1);
        ASSERT_FALSE(player->Dead());
        lowestUp = std::min(lowestUp, engine::Vector3::Dot(camera->Up(), engine::Vector3::Up()));
    }
    // Within 80 degrees of upright, however the body turned.
    EXPECT_GE(lowestUp, 0.17f);
    const float bodyUp = engine::Vector3::Dot(player->Body()->node().Up(), engine::Vector3::Up());
    EXPECT_LT(bodyUp, 0.9f) << "the shoves should have tipped the body";
}

// The inspector's tools: failing the level counts a failure, given money is saved at once (a second
// run reads it back), and a forced A/B value replaces the drawn one while a bad one is refused.
TEST(MainFlow, ToolsFailTheLevelGiveMoneyAndForceAnAbValue) {
    TempDir data;
    GameContent content{TableJson(R"("A", "B")"), {{"A", LevelJson("A", 1)}, {"B", LevelJson("B", 1)}}};
    {
        FlowHarness game(content, data.Path());
        ASSERT_TRUE(game.WaitForLevel());
        game.main().CurrentLevel()->ForceFail();
        ASSERT_TRUE(game.PlayUntilLevelEnds(1));
        EXPECT_EQ(game.main().FailedCount(), 1);
        EXPECT_EQ(game.main().ClearedCount(), 0);
        ASSERT_TRUE(game.WaitForLevel());
        // A frame of play splits its fixed steps into physics and game code, and times the particle job.
        // It is the last frame's alone: no more than that frame took.
        game.Frames(30);
        const auto start = std::chrono::steady_clock::now();
        game.Frames(1);
        const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const Main::FrameSplit& split = game.main().LastFrameSplit();
        EXPECT_GT(split.physics, 0);
        EXPECT_GT(split.game, 0);
        EXPECT_LE(split.physics + split.game + split.particles, frame);
        const double before = game.save().money;
        game.main().GiveMoney(500);
        EXPECT_NEAR(game.save().money, before + 500, 1e-6);

        // A refused value leaves the last one in force.
        struct Case {
            const char *name, *value;
            bool ok;
            int levelMove;
        };
        const Case cases[] = {{"LevelMove", "19", true, 19},
                              {"LevelMove", "0", true, 0},
                              {"LevelMove", "19", true, 19},
                              {"LevelMove", "7", false, 19},
                              {"NoSuchTest", "0", false, 19}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + "=" + c.value);
            std::string why;
            EXPECT_EQ(game.main().ForceAbValue(c.name, c.value, why), c.ok) << why;
            EXPECT_EQ(why.empty(), c.ok) << why;
            EXPECT_EQ(game.main().GetAbTests()->LevelMoveVersion(), c.levelMove);
        }
    }
    FlowHarness again(content, data.Path());
    ASSERT_TRUE(again.WaitForLevel());
    EXPECT_NEAR(again.save().money, 500, 1e-6);  // nothing else was earned: the failed level pays nothing
}

}  // namespace
