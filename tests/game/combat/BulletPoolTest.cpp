#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/Enemy.h"
#include "tests/game/combat/CombatScene.h"

namespace {

using namespace combat_test;

TEST(BulletPool, HalfEnergyShotFliesAtHalfSpeedWithAQuarterGuideAndAHalfSizeModel) {
    CombatScene s({0, 0, 0});
    BulletRecipe recipe;
    recipe.speed = 12;
    recipe.guide = 8;
    recipe.mass = 0.2f;
    auto t = MakeBulletTemplate(recipe);
    const Bullet* tpl = Bullet::FromTemplate(*t);
    ASSERT_NE(tpl, nullptr);

    Vector3 recoil = s.bullets->Fire({.bulletTemplate = tpl,
                                      .cannon = s.cannon,
                                      .direction = {0, 0, 1},
                                      .cannonToTarget = {0, 0, 1},
                                      .position = {0, 1, 0},
                                      .energy = 0.25f});
    Bullet* b = s.bullets->Actives().back();
    EXPECT_NEAR(b->Body()->Velocity().z, 6, 1e-4);
    EXPECT_NEAR(b->ActualGuide(), 2, 1e-5);
    EXPECT_NEAR(b->renderer->node().LocalScale().x, 0.05f, 1e-6);
    // Level 0: the recoil is the whole momentum, backwards.
    EXPECT_NEAR(recoil.z, -6 * 0.2f, 1e-5);

    // Upgraded speed: √F faster, and the kick is the momentum times F^-0.25.
    SaveData::CannonLevels levels(0, 9, 0, 0);
    const float f = LevelTable::CalcCannonLevelFactor(9);
    recoil = s.bullets->Fire({.bulletTemplate = tpl,
                              .cannon = s.cannon,
                              .direction = {1, 0, 0},
                              .cannonToTarget = {1, 0, 0},
                              .position = {0, 1, 0},
                              .cannonLevels = &levels});
    b = s.bullets->Actives().back();
    EXPECT_NEAR(b->Body()->Velocity().x, 12 * std::sqrt(f), 1e-3);
    EXPECT_NEAR(recoil.x, -12 * std::sqrt(f) * 0.2f * std::pow(f, -0.25f), 1e-3);
    EXPECT_NEAR(b->renderer->node().LocalScale().x, 0.1f, 1e-6);
}

}  // namespace

namespace {

using namespace combat_test;

TEST(BulletPool, ABulletIsPooledInTheFrameItsLifeEndsAndReusedByTheNextShot) {
    CombatScene s({0, 0, 0});
    BulletRecipe recipe;
    // With steps of 0.02 s the bullet is alive at 0.08 s after four steps and past its life at
    // 0.10 s after the fifth.
    recipe.life = 0.09f;
    recipe.useGravity = false;
    auto t = MakeBulletTemplate(recipe);
    const Bullet* tpl = Bullet::FromTemplate(*t);
    Bullet* first = s.Fire(tpl, {0, 1, 0}, {0, 0, 1});
    Bullet* second = s.Fire(tpl, {1, 1, 0}, {0, 0, 1});
    // The first bullet is still in flight, so the second shot cannot reuse it.
    EXPECT_NE(first, second);
    s.Step(4);
    EXPECT_EQ(s.bullets->Actives().size(), 2u);
    s.Step(1);  // time passes life: the frame step still runs, then both go back
    EXPECT_TRUE(s.bullets->Actives().empty());
    EXPECT_EQ(s.bullets->PooledCount(tpl), 2u);
    EXPECT_FALSE(first->node().ActiveSelf());

    Bullet* again = s.Fire(tpl, {0, 1, 0}, {0, 0, 1});
    // Either of the two may come back: the order in which the pool hands them out is left open.
    EXPECT_TRUE(again == first || again == second);
    EXPECT_TRUE(again->node().ActiveSelf());
    // The clock must restart, or the reused bullet would be past its life at once.
    EXPECT_EQ(again->Time(), 0);
    EXPECT_EQ(s.bullets->PooledCount(tpl), 1u);
    s.Step(2);
    EXPECT_NEAR(again->Body()->Position().z, 10 * 2 * kDt, 1e-3);  // flies from the new muzzle
}

TEST(BulletPool, KillAllRecallsEveryBulletAndDoesNothingBeforeStart) {
    CombatScene s({0, 0, 0});
    auto t = MakeBulletTemplate({});
    const Bullet* tpl = Bullet::FromTemplate(*t);
    for (int i = 0; i < 3; ++i) s.Fire(tpl, {static_cast<float>(i), 1, 0}, {0, 0, 1});
    s.bullets->KillAll();
    EXPECT_TRUE(s.bullets->Actives().empty());
    // They are back in the pool as soon as the call returns, with no step in between.
    EXPECT_EQ(s.bullets->PooledCount(tpl), 3u);

    // This manager is never started, and KillAll must neither fail on it nor start it.
    BulletManager* unstarted = s.scene->CreateNode("Other")->AddComponent<BulletManager>();
    unstarted->KillAll();
    EXPECT_FALSE(unstarted->Started());
}

TEST(BulletPool, CountsShotsAndDamagingHitsOfThePlayersSideOnly) {
    CombatScene s({0, 0, 0});
    BulletRecipe recipe;
    recipe.useGravity = false;
    auto t = MakeBulletTemplate(recipe);
    const Bullet* tpl = Bullet::FromTemplate(*t);
    // One target in front of each shot, 3 units apart, so that each bullet meets its own.
    s.AddTestTarget({0, 1, 2}, {1, 1, 0.5f}, 1, false);
    s.AddTestTarget({3, 1, 2}, {1, 1, 0.5f}, 1, false);

    engine::Node* enemyNode = s.scene->CreateNode("Enemy");
    enemyNode->AddComponent<Enemy>();
    // Both shots use the same template, so the cannon tells the sides apart. This one hangs below
    // a node with an Enemy component, which makes its shots the enemy's.
    auto* enemyCannon = s.scene->CreateNode("EnemyCannon", enemyNode)->AddComponent<RecordingCannon>();

    s.Fire(tpl, {0, 1, 0}, {0, 0, 1});
    s.Fire(tpl, {3, 1, 0}, {0, 0, 1}, nullptr, 1, nullptr, enemyCannon);
    s.Step(20);
    EXPECT_EQ(s.testTargets[0]->Hits(), 1);
    EXPECT_EQ(s.testTargets[1]->Hits(), 1);
    // Both bullets did damage, yet only the player's shot and hit are counted.
    EXPECT_EQ(s.bullets->ShotCount(), 1);
    EXPECT_EQ(s.bullets->HitCount(), 1);
    // Each cannon heard of its own bullet's hit, sized by the damage: 100 / 200.
    ASSERT_EQ(s.cannon->Count(LevelEffectType::Hit), 1);
    EXPECT_FLOAT_EQ(s.cannon->First(LevelEffectType::Hit)->strength, 0.5f);
    EXPECT_EQ(enemyCannon->Count(LevelEffectType::Hit), 1);
}

}  // namespace

namespace {

using namespace combat_test;

TEST(BulletPool, AnExplodedBulletRecalledAndFiredAgainFliesArmed) {
    CombatScene s({0, 0, 0});
    s.Box("Wall", {0, 1, 2}, {4, 4, 0.5f}, 10)->isKinematic = true;
    BulletRecipe recipe;
    recipe.explosive = true;
    recipe.useGravity = false;
    recipe.maxRadius = 2;
    recipe.blastSpeed = 10;
    auto t = MakeBulletTemplate(recipe);
    const Bullet* tpl = Bullet::FromTemplate(*t);
    Bullet* b = s.Fire(tpl, {0, 1, 0}, {0, 0, 1});
    // The wall's near face is at 1.75, reached in less than half of these 0.4 s.
    s.Step(20);
    ASSERT_TRUE(b->explosion->Exploded());
    // An exploded bullet is frozen and has its collider off. Both must be undone before it can fly
    // again.
    EXPECT_TRUE(b->Body()->isKinematic);
    EXPECT_FALSE(b->collider->enabled);
    s.bullets->KillAll();
    s.Step();

    // Fired at x = 5, clear of the wall, which ends at x = 2.
    Bullet* again = s.Fire(tpl, {5, 1, 0}, {0, 0, 1});
    // It has to be the same object, or the checks below would only look at a fresh bullet.
    ASSERT_EQ(again, b);
    EXPECT_FALSE(again->explosion->Exploded());
    EXPECT_TRUE(again->collider->enabled);
    EXPECT_TRUE(again->renderer->enabled);
    // The trigger is back at the fuse radius, not at the size the blast had grown to.
    EXPECT_FLOAT_EQ(again->explosion->trigger->radius, recipe.fuseRadius);
    s.Step(3);
    EXPECT_FALSE(again->Body()->isKinematic);
    EXPECT_NEAR(again->Body()->Velocity().z, 10, 1e-3);
    EXPECT_NEAR(again->Body()->Position().x, 5, 1e-4);
}

}  // namespace
