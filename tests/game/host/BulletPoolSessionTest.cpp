// Level after level, the player's and the gunners' cannons are new objects: the bullet pool follows
// the cannons alive now instead of adding up every cannon there ever was.
#include <gtest/gtest.h>

#include <vector>

#include "game/combat/BulletManager.h"
#include "game/flow/Main.h"
#include "tests/game/host/FlowHarness.h"

namespace {

using namespace flow_test;

// A player and, when asked, two gunners far off on a floor; the test ends each level by killing them.
std::string ShooterLevel(const std::string& name, int gunners) {
    std::string children = R"({"template": "Player/Player", "name": "Player", "position": [0, 1.2, 0]})";
    children +=
        R"(, {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [300, 1, 300]}]})";
    for (int i = 0; i < gunners; ++i)
        children += R"(, {"template": "Robots/Gunner", "name": "Enemy", "position": [)" +
                    std::to_string(4 * i) + R"(, 0, 80]})";
    return R"({"name": ")" + name + R"(", "components": [{"type": "Level"}], "children": [)" + children +
           "]}";
}

// Levels take turns: the player alone, then the player and two gunners. Each boundary gives back
// what the level's cannons do not need, so sizes repeat with the turns instead of growing.
TEST(BulletPoolSession, ThePoolAfterFiftyLevelsIsThePoolAfterFive) {
    TempFolder data;
    // No interstitial: nobody here would close it.
    FlowHarness game({TableJson(R"("Alone", "Gunners")"),
                      {{"Alone", ShooterLevel("Alone", 0)}, {"Gunners", ShooterLevel("Gunners", 2)}}},
                     data.path(), {{"InterstitialInterval", "100000"}});
    ASSERT_TRUE(game.host().Ok());
    BulletManager* bullets = game.main().bulletManager.Get();
    ASSERT_NE(bullets, nullptr);
    std::vector<size_t> sizes(1, 0);  // after each level, from level 1
    for (int64_t level = 1; level <= 50; ++level) {
        ASSERT_TRUE(game.WaitForLevel());
        // A few steps in play: every cannon has made its reservation.
        game.Frames(3);
        for (auto& enemy : game.main().CurrentLevel()->Enemies()) enemy->Die();
        ASSERT_TRUE(game.RunUntil([&] { return game.main().LevelEndCount() >= level; }, 6000))
            << "level " << level;
        sizes.push_back(bullets->Size());
    }
    EXPECT_GT(sizes[5], 0u);        // the player's cannon alone
    EXPECT_GT(sizes[6], sizes[5]);  // and the gunners' on top
    EXPECT_EQ(sizes[49], sizes[5]);
    EXPECT_EQ(sizes[50], sizes[6]);
}

}  // namespace
