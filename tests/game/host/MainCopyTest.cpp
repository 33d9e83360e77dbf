// A copy of a running Main (as Instantiate makes it) keeps the scene settings and starts afresh.
#include <gtest/gtest.h>

#include <memory>

#include "game/flow/Main.h"
#include "tests/game/host/FlowHarness.h"

namespace {

using namespace flow_test;

TEST(MainCopy, KeepsSettingsAndReferencesButNotTheRunningGame) {
    TempDir data;
    FlowHarness game({TableJson(R"("A", "B")"), {{"A", LevelJson("A")}, {"B", LevelJson("B")}}}, data.Path());
    game.main().deathCameraSpeed = 7;
    ASSERT_TRUE(game.PlayUntilLevelEnds(1));
    ASSERT_TRUE(game.WaitForLevel());
    ASSERT_NE(game.main().GetAbTests(), nullptr);

    std::unique_ptr<Main> copy(static_cast<Main*>(game.main().Clone().release()));
    EXPECT_EQ(copy->deathCameraSpeed, 7);
    EXPECT_EQ(copy->systemService.Get(), game.main().systemService.Get());
    EXPECT_EQ(copy->SoundManager(), game.main().SoundManager());
    EXPECT_EQ(copy->CurrentLevel(), nullptr);
    EXPECT_EQ(copy->GetAbTests(), nullptr);
    EXPECT_EQ(copy->GetLevelTable(), nullptr);
    EXPECT_EQ(copy->LevelEndCount(), 0);
    EXPECT_EQ(copy->GetSaveData().levelIndex, 0);
    EXPECT_EQ(Main::Instance(), &game.main());
}

}  // namespace
