// A level in play allocates nothing per frame or fixed step once its pools are warm: the flow's
// routines, the services' timers, the sound manager and the shared hit effects.
#include <algorithm>
#include <chrono>
#include <thread>

#include "game/combat/Player.h"
#include "kit/input/PointerState.h"
#include "kit/services/AdService.h"
#include "kit/services/CloudAnalyticsWrapper.h"
#include "kit/services/SystemService.h"
#include "tests/game/combat/ShooterScene.h"
#include "tests/game/host/FlowHarness.h"
#include "tests/support/AllocationCounter.h"

namespace flow_test {

// The ad network's first loads record rows as they arrive: runs frames until none is in flight.
static bool AdsSettled(FlowHarness& game) {
    auto* ads = game.main().systemService->adService.Get();
    if (!ads) return false;
    auto settled = [&] {
        const float rewarded = ads->RewardedLoadTimer();
        return ads->InterstitialReady() && (rewarded > Orvell::HyperCasual::AdService::kBound ||
                                            rewarded < -Orvell::HyperCasual::AdService::kBound);
    };
    for (int i = 0; i < 60 * 30 && !settled(); ++i) game.Frames(1);
    return settled();
}

TEST(SteadyFrame, APlayedLevelAllocatesNothingOnceWarm) {
    TempDir data;
    FlowHarness game({TableJson(R"("A")"), {{"A", LevelJson("A", 1)}}}, data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    // The analytics flush their start-up queue once the SDK's check (another thread) has ended.
    auto* cloud = game.main().systemService->GetCloudAnalytics();
    ASSERT_NE(cloud, nullptr);
    for (int i = 0; i < 5000 && cloud->Initializing(); ++i) {
        game.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(cloud->Initializing());
    ASSERT_TRUE(AdsSettled(game));
    Level* level = game.main().CurrentLevel();
    const engine::Vector3 near(0, 1, 3);

    // Warm-up: one hit effect in the pool, the hit and ground-hit clips cached, timers running.
    level->PlayEffect(Level::EffectType::Hit, near, 1);
    level->PlayEffect(Level::EffectType::GroundHit, near, 1);
    level->PlayEffect(Level::EffectType::ExplosionHit, near, 1);
    level->PlayEffect(Level::EffectType::Explosion, near, 1);
    game.Frames(120);

    long allocations = 0;
    {
        test_support::AllocationCounter counter;
        for (int i = 0; i < 600; ++i) {
            if (i % 60 == 0) {
                level->PlayEffect(Level::EffectType::Hit, near, 0.5f);
                level->PlayEffect(Level::EffectType::GroundHit, near, 2);
                level->PlayEffect(Level::EffectType::ExplosionHit, near, 0.1f);
                level->PlayEffect(Level::EffectType::Explosion, near, 3);
            }
            game.Frames(1);
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_FALSE(level->End());
}

}  // namespace flow_test

namespace shooter_test {

// The player firing two cannons without pause at a target: once the bullet pools are warm, its fixed
// step (lock-on, controllers, cannons, firing through the pool) and its views' frame steps allocate
// nothing.
TEST(SteadyFrame, ThePlayerFiringContinuouslyAllocatesNothingOnceWarm) {
    ShooterScene s;
    auto* player = s.Spawn<Player>("Player/Player", {0, 1.4f, 0});
    ASSERT_NE(player, nullptr);
    SaveData::CannonLevels levels(2, 1, 1, 1);
    player->ManualStart(nullptr, nullptr, {"CannonRapid", "CannonHeavy"}, {&levels, &levels}, 5);
    ASSERT_TRUE(player->GetCannon(0) && player->GetCannon(1));
    // Held in place, so the hits cannot knock it out of the line of fire.
    s.Target("Target", {0, 1.4f, 12}, 1.0f)->GetComponent<engine::Rigidbody>()->isKinematic = true;
    Orvell::PointerState pointers;
    Player::ControlSettings control;
    auto step = [&] {
        player->ManualFixedUpdate(kDt, &pointers, 1.2f, &control, s.bullets, nullptr);
        s.Step();
        s.bullets->ManualUpdate(kDt);
        player->ManualUpdate(kDt);
    };
    for (int i = 0; i < 700; ++i) step();
    const size_t fired = s.bullets->Actives().size();
    ASSERT_GT(fired, 0u);

    // Counted over the player's own work only: the bullets and the physics world have theirs.
    long allocations = 0;
    int64_t shotsBefore = s.bullets->ShotCount();
    for (int i = 0; i < 300; ++i) {
        {
            test_support::AllocationCounter counter;
            player->ManualFixedUpdate(kDt, &pointers, 1.2f, &control, s.bullets, nullptr);
            allocations += counter.Count();
        }
        s.Step();
        s.bullets->ManualUpdate(kDt);
        {
            test_support::AllocationCounter counter;
            player->ManualUpdate(kDt);
            allocations += counter.Count();
        }
    }
    EXPECT_GT(s.bullets->ShotCount(), shotsBefore + 20);  // it really kept firing
    EXPECT_EQ(allocations, 0);
}

}  // namespace shooter_test

namespace flow_test {

// The HUD counting money up rewrites its label only when the whole-unit value changes, into
// storage it already holds.
TEST(SteadyFrame, TheHudCountingMoneyUpAllocatesNothing) {
    TempDir data;
    FlowHarness game({TableJson(R"("A")", R"(, "moneyEnabled": true)"), {{"A", LevelJson("A", 1)}}},
                     data.Path());
    ASSERT_TRUE(game.WaitForLevel());
    auto* cloud = game.main().systemService->GetCloudAnalytics();
    ASSERT_NE(cloud, nullptr);
    for (int i = 0; i < 5000 && cloud->Initializing(); ++i) {
        game.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(AdsSettled(game));
    MainUi& ui = *game.main().mainUi;
    ui.ModifyMoney(10);
    game.Frames(120);
    const std::string& label = ui.money->text->text;
    ASSERT_EQ(label, "10");

    long allocations = 0;
    int changes = 0;
    char previous[64] = "10";
    {
        test_support::AllocationCounter counter;
        ui.ModifyMoney(1234567);
        for (int i = 0; i < 300; ++i) {
            game.Frames(1);
            if (label != previous) {
                ++changes;
                label.copy(previous, sizeof previous - 1);
                previous[std::min(label.size(), sizeof previous - 1)] = '\0';
            }
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(label, "1,234,577");
    EXPECT_GT(changes, 20);   // it counted, frame by frame
    EXPECT_LT(changes, 300);  // and stopped rewriting once it reached the balance
}

}  // namespace flow_test
