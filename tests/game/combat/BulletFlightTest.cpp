/*
 * Flies single bullets through a small physics scene and checks their path, what they strike and
 * what they report. Each test fills a BulletRecipe, makes a template from it, fires a prototype of
 * that template and steps the scene. Results are then read from the bullet's body, the struck
 * targets and the effects the recording cannon collected. The template object is kept in a local
 * for the whole test, as the prototype pointer comes out of it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/Enemy.h"
#include "tests/game/combat/CombatScene.h"

namespace {

using namespace combat_test;

TEST(BulletFlight, LineOfSightWithoutGravitySpendsTheWholeGuideAlongTheLine) {
    CombatScene s({0, 0, 0});
    BulletRecipe recipe;
    recipe.guide = 5;
    recipe.useGravity = false;
    auto t = MakeBulletTemplate(recipe);
    Bullet* b = s.Fire(Bullet::FromTemplate(*t), {0, 1, 0}, {0, 0, 1});
    s.Step(50);
    // 50 steps of 0.02 s make one second, so a guide of 5 raises the speed from 10 to 15.
    EXPECT_NEAR(b->Body()->Velocity().z, 10 + 5 * 1.0f, 1e-2);
    EXPECT_NEAR(b->Body()->Velocity().x, 0, 1e-5);
}

TEST(BulletFlight, LineOfSightCancelsGravityWhileBelowTheLineAndSinking) {
    CombatScene s;
    BulletRecipe guided;
    guided.guide = 20;
    BulletRecipe plain;
    auto guidedTemplate = MakeBulletTemplate(guided, "Guided");
    auto plainTemplate = MakeBulletTemplate(plain, "Plain");
    // The plain bullet is the control, fired 2 units to the side so that the two do not touch.
    Bullet* g = s.Fire(Bullet::FromTemplate(*guidedTemplate), {0, 5, 0}, {0, 0, 1});
    Bullet* p = s.Fire(Bullet::FromTemplate(*plainTemplate), {2, 5, 0}, {0, 0, 1});
    s.Step(50);
    // After one second the plain bullet should be near 5 - 4.905 = 0.095. The tolerance leaves
    // room for the error of stepwise integration.
    EXPECT_NEAR(p->Body()->Position().y, 5 - 0.5f * 9.81f, 0.15f);
    // Gravity is cancelled, not undone: the guided bullet keeps the sink of its first step.
    EXPECT_NEAR(g->Body()->Velocity().y, -9.81f * kDt, 0.02f);
    // A sink of 9.81 * 0.02, about 0.196 a second, leaves the guided bullet near 4.8 after one
    // second.
    EXPECT_NEAR(g->Body()->Position().y, 5 - 9.81f * kDt, 0.05f);
    // What is left of the guide after gravity pushes along the line: 20 - 9.81.
    EXPECT_NEAR(g->Body()->Velocity().z, 10 + (20 - 9.81f), 0.3f);
}

TEST(BulletFlight, AHomingBulletHitsAMovingTargetThatAnUnguidedOneMisses) {
    for (bool homing : {false, true}) {
        SCOPED_TRACE(homing ? "homing" : "unguided");
        CombatScene s({0, 0, 0});
        BulletRecipe recipe;
        // A guide of 0 makes the unguided control, which must miss for the homing hit to mean
        // anything.
        recipe.guide = homing ? 40 : 0;
        recipe.useGravity = false;
        auto t = MakeBulletTemplate(recipe);
        TestTarget* target = s.AddTestTarget({0, 1, 8}, {0.4f, 0.4f, 0.4f}, 1, false);
        // With both set to zero the target keeps drifting at the velocity given below. The
        // unguided bullet takes about 0.8 s to cover 8 units, and by then the target is 2 units
        // aside, well clear of its 0.4 wide box.
        target->centrifugeForce = 0;
        target->velocityAmplify = 0;
        target->Body()->SetVelocity({2.5f, 0, 0});
        s.Fire(Bullet::FromTemplate(*t), {0, 1, 0}, {0, 0, 1}, target->Body());
        s.Step(100);
        EXPECT_EQ(target->Hits(), homing ? 1 : 0);
        EXPECT_EQ(s.cannon->Count(LevelEffectType::Hit), homing ? 1 : 0);
    }
}

TEST(BulletFlight, ABulletStopsHomingOnADeadTargetAndFliesItsLineOfSight) {
    CombatScene s({0, 0, 0});
    BulletRecipe recipe;
    recipe.guide = 40;
    recipe.useGravity = false;
    auto t = MakeBulletTemplate(recipe);
    // A dead enemy off to the side: the bullet must not turn toward it.
    engine::Rigidbody* corpse = s.Box("Corpse", {5, 1, 5}, {0.4f, 0.4f, 0.4f}, 1);
    corpse->useGravity = false;
    Enemy* enemy = corpse->node().AddComponent<Enemy>();
    // The enemy dies before the shot, so the bullet is handed a dead target from its first step.
    enemy->Die();
    Bullet* b = s.Fire(Bullet::FromTemplate(*t), {0, 1, 0}, {0, 0, 1}, corpse);
    s.Step(20);
    EXPECT_NEAR(b->Body()->Position().x, 0, 1e-4);
    // The guide is not lost with the target: it still speeds the bullet up along its line of fire.
    EXPECT_GT(b->Body()->Velocity().z, 10);
}

TEST(BulletFlight, ScenerySizesTheGroundHitByTheBulletsWholeKineticMeasure) {
    CombatScene s;
    s.Floor();
    BulletRecipe recipe;
    recipe.mass = 0.5f;
    auto t = MakeBulletTemplate(recipe);
    Bullet* b = s.Fire(Bullet::FromTemplate(*t), {0, 0.5f, 0}, Vector3(0, -1, 1).Normalized());
    Vector3 before;
    for (int i = 0; i < 50 && !b->Hit(); ++i) {
        // Taken before each step because the impact itself changes the velocity. When the loop
        // ends on a hit, this holds the speed the bullet came in with.
        before = b->Body()->Velocity();
        s.Step();
    }
    ASSERT_TRUE(b->Hit());
    const auto* e = s.cannon->First(LevelEffectType::GroundHit);
    ASSERT_NE(e, nullptr);
    // The measure is mass * speed² / 200. At the launch speed of 10 it would be 0.5 * 100 / 200 =
    // 0.25, and the fall adds a little.
    EXPECT_NEAR(e->strength, 0.5f * before.SqrMagnitude() / 200, 1e-3);
    EXPECT_NEAR(e->point.y, 0, 0.15f);
    // The floor takes no damage, so the strike is reported as a ground hit instead of a hit.
    EXPECT_EQ(s.cannon->Count(LevelEffectType::Hit), 0);
}

TEST(BulletFlight, AnExplosiveBulletKnocksATestTargetAndAPropOver) {
    CombatScene s;
    s.Floor();
    BulletRecipe recipe;
    recipe.explosive = true;
    recipe.useGravity = false;
    recipe.fuseRadius = 0.1f;
    recipe.power = 3000;
    recipe.powerDecay = 4;
    recipe.maxRadius = 1.2f;
    recipe.blastSpeed = 20;
    auto t = MakeBulletTemplate(recipe);
    const Bullet* tpl = Bullet::FromTemplate(*t);
    // Both boxes are 1.6 tall and centred at 0.8, so they stand on the floor. The shots come in at
    // 1.3, above the centre, where a push tips a box over.
    TestTarget* target = s.AddTestTarget({0, 0.8f, 6}, {0.4f, 1.6f, 0.4f});
    DynamicObject* prop = s.AddProp({3, 0.8f, 6}, {0.4f, 1.6f, 0.4f});
    s.Step(20);  // settle
    Bullet* b1 = s.Fire(tpl, {0, 1.3f, 0}, {0, 0, 1}, target->Body());
    Bullet* b2 = s.Fire(tpl, {3, 1.3f, 0}, {0, 0, 1}, prop->body.Get());
    // Three seconds: about 0.6 s of flight, then the blast and time for the boxes to fall.
    s.Step(150);
    EXPECT_TRUE(b1->explosion->Exploded());
    EXPECT_TRUE(b2->explosion->Exploded());
    EXPECT_GT(TiltDegrees(*target->Body()), 60);
    EXPECT_GT(TiltDegrees(*prop->body), 60);
    ASSERT_EQ(s.cannon->Count(LevelEffectType::Explosion), 2);
    EXPECT_NEAR(s.cannon->First(LevelEffectType::Explosion)->strength, 3000.0f / 10000, 1e-4);
    // Lower bounds only: each blast has to strike at least the box it was fired at.
    EXPECT_GE(s.cannon->Count(LevelEffectType::ExplosionHit), 2);
    EXPECT_GE(s.bullets->HitCount(), 2);
    // The blast is over: glow hidden, trigger off, and the bullet no longer counts as a live target.
    EXPECT_FALSE(b1->explosion->BlastActive());
    EXPECT_FALSE(b1->explosion->trigger->enabled);
    EXPECT_FALSE(b1->renderer->enabled);
}

TEST(BulletFlight, AnEnemyMissileCaughtInThePlayersBlastDetonates) {
    CombatScene s({0, 0, 0});
    BulletRecipe enemyRecipe;
    enemyRecipe.explosive = true;
    enemyRecipe.enemySide = true;
    enemyRecipe.useGravity = false;
    enemyRecipe.speed = 0.5f;
    enemyRecipe.power = 50;
    // Copied before the changes below, so the player's shell is explosive and weightless as well.
    BulletRecipe playerRecipe = enemyRecipe;
    playerRecipe.enemySide = false;
    // Both bullets are nearly at rest. In the 0.6 s of the test the missile closes only 0.3 of the
    // 1 unit between them, so they do not touch and only the blast, growing to a radius of 2, can
    // reach it.
    playerRecipe.speed = 0.01f;
    playerRecipe.maxRadius = 2;
    playerRecipe.blastSpeed = 10;
    auto enemyTemplate = MakeBulletTemplate(enemyRecipe, "EnemyMissile");
    auto playerTemplate = MakeBulletTemplate(playerRecipe, "PlayerShell");
    Bullet* missile = s.Fire(Bullet::FromTemplate(*enemyTemplate), {0, 1, 1}, {0, 0, -1});
    Bullet* shell = s.Fire(Bullet::FromTemplate(*playerTemplate), {0, 1, 0}, {0, 0, 1});
    EXPECT_FALSE(missile->NonTargetable());
    EXPECT_TRUE(shell->NonTargetable());
    // Set off by hand, so no contact or fuse is involved in what happens to the missile.
    shell->Explode();
    s.Step(30);
    EXPECT_TRUE(missile->Hit());
    EXPECT_TRUE(missile->explosion->Exploded());
    EXPECT_TRUE(missile->Dead());
}

}  // namespace

namespace {

using namespace combat_test;

TEST(BulletFlight, ABulletDrawsItsTrailAlongItsPathUntilItExplodes) {
    CombatScene s({0, 0, 0});
    engine::Node* trailNode = s.scene->CreateNode("Trails");
    auto* filter = trailNode->AddComponent<engine::MeshFilter>();
    auto* meshRenderer = trailNode->AddComponent<engine::MeshRenderer>();
    auto* trails = trailNode->AddComponent<ParticleRenderer>();
    trails->renderer = meshRenderer;
    trails->meshFilter = filter;
    ParticleRenderer::Settings settings;
    // Well above the 76 or so particles of this flight, so NextIndex can be read as the number
    // emitted.
    settings.particleCount = 256;
    trails->ManualStart(settings);
    trails->Show();
    // The near face is at z = 3.8, which a bullet at speed 10 reaches in 0.38 s.
    s.Box("Wall", {0, 1, 4}, {3, 3, 0.4f}, 10)->isKinematic = true;
    BulletRecipe recipe;
    recipe.useGravity = false;
    recipe.explosive = true;
    recipe.trailPerSecond = 200;
    auto t = MakeBulletTemplate(recipe);
    Bullet* b = s.Fire(Bullet::FromTemplate(*t), {0, 1, 0}, {0, 0, 1}, nullptr, 1, nullptr, nullptr, trails);
    int emittedInFlight = 0;
    for (int i = 0; i < 40; ++i) {
        s.Step();
        trails->ManualUpdate(kDt, nullptr);
        // Keeps the last index seen before the explosion. The loop runs on for several steps
        // afterwards, which must leave the index where it was.
        if (!b->explosion->Exploded()) emittedInFlight = trails->NextIndex();
    }
    ASSERT_TRUE(b->explosion->Exploded());
    // About 200/s over the flight of some 0.38 s.
    EXPECT_GT(emittedInFlight, 40);
    EXPECT_EQ(trails->NextIndex(), emittedInFlight);  // no trail once exploded
    for (int i = 0; i < emittedInFlight; ++i) {
        // The particles lie on the straight path, x = 0, and none has got past the middle of the
        // wall.
        EXPECT_NEAR(trails->Positions()[static_cast<size_t>(i)].x, 0, 0.05f);
        EXPECT_LT(trails->Positions()[static_cast<size_t>(i)].z, 4);
    }
}

}  // namespace
