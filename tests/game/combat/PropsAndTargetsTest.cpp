/*
 * Runs the combat roles of props, test targets, the acceleration estimator and the collision
 * detector on small hand-built setups. Most tests place bodies in a CombatScene, step it and then
 * read the component's state or the effects the scene's cannon recorded. The estimator test needs
 * no scene, since it feeds velocities from two loose bodies directly. Expected numbers follow from
 * the step of 0.02 s, so a changed step length shifts them.
 */
#include <gtest/gtest.h>

#include "engine/physics/Joint.h"
#include "game/combat/AccelEstimator.h"
#include "game/combat/CollisionDetector.h"
#include "game/combat/Enemy.h"
#include "tests/game/combat/CombatScene.h"

namespace {

using namespace combat_test;

// A kinematic post holding a loose top by a fixed joint, the top carrying the prop role.
struct JointedTower {
    engine::Rigidbody* post;
    engine::Rigidbody* top;
    engine::FixedJoint* joint;
    DynamicObject* prop;

    // The boxes meet exactly: the post is 1 high around y 0.5 and ends at 1, the top is 0.5 high
    // around y 1.25 and begins at 1. The joint sits on the top's node and points at the post.
    explicit JointedTower(CombatScene& s) {
        post = s.Box("Post", {0, 0.5f, 5}, {0.4f, 1, 0.4f}, 2);
        // Kinematic until the hit; the test reads this flag again to see that the break also
        // released the post.
        post->isKinematic = true;
        top = s.Box("Top", {0, 1.25f, 5}, {0.4f, 0.5f, 0.4f}, 1);
        joint = top->node().AddComponent<engine::FixedJoint>();
        joint->connectedBody = post;
        prop = top->node().AddComponent<DynamicObject>();
        // There is no template to wire the role here, so its body and the joints it may break are
        // set by hand.
        prop->body = top;
        prop->breakJoints.push_back(joint);
        s.props.push_back(prop);
    }
};

TEST(DynamicObject, AHitBreaksItsJointsOnceAndFreesBothBodies) {
    CombatScene s;
    s.Floor();
    JointedTower tower(s);
    s.Step(10);
    EXPECT_NEAR(tower.top->Position().y, 1.25f, 0.02f);  // held up by the joint

    BulletRecipe recipe;
    recipe.useGravity = false;
    recipe.mass = 0.5f;
    auto t = MakeBulletTemplate(recipe);
    const Bullet* tpl = Bullet::FromTemplate(*t);
    s.Fire(tpl, {0, 1.25f, 2}, {0, 0, 1}, tower.top);
    s.Step(20);
    // Destruction is only requested at this point, so the joint can still be read. The EndOfFrame
    // call before the second shot completes it, and the joint pointer is not used after that.
    EXPECT_TRUE(tower.joint->DestroyRequested());
    EXPECT_FALSE(tower.post->isKinematic);
    // The hit effect is sized by the collision damage of bullet and prop.
    const auto* hit = s.cannon->First(LevelEffectType::Hit);
    ASSERT_NE(hit, nullptr);
    EXPECT_GT(hit->strength, 0);
    EXPECT_LT(hit->strength, 0.5f * 100 / 200);

    // A second hit finds no joint left and still reports its damage.
    s.manager.EndOfFrame();
    s.Fire(tpl, {0.1f, 1.1f, 2}, {0, 0, 1}, tower.top);
    s.Step(20);
    EXPECT_EQ(s.cannon->Count(LevelEffectType::Hit), 2);
    // Tilt and shift along z are added, so either a turn or a push is enough to show that the top
    // came loose.
    EXPECT_GT(TiltDegrees(*tower.top) + std::abs(tower.top->Position().z - 5), 0.01f);
}

TEST(DynamicObject, RecordsOnlyItsOwnBodysVelocityBeforeTheStep) {
    CombatScene s({0, 0, 0});
    DynamicObject* prop = s.AddProp({0, 1, 0}, {1, 1, 1});
    engine::Rigidbody* other = s.Box("Other", {3, 1, 0}, {1, 1, 1}, 1);
    prop->body->SetVelocity({1, 2, 3});
    // This call takes the record. The velocity set afterwards must not show, so y reads 2 and not
    // 9.
    prop->ManualFixedUpdate(kDt);
    prop->body->SetVelocity({9, 9, 9});
    EXPECT_FLOAT_EQ(prop->GetVelocityBeforeHit(prop->body.Get()).y, 2);
    EXPECT_FLOAT_EQ(prop->GetVelocityBeforeHit(other).y, 0);
    EXPECT_FALSE(prop->LockOnPointEnabled());
    prop->lockOnPointEnabled = true;
    EXPECT_TRUE(prop->LockOnPointEnabled());
}

TEST(TestTarget, CirclesAroundItsStartPointAndCountsDirectHits) {
    CombatScene s({0, 0, 0});
    TestTarget* target = s.AddTestTarget({0, 2, 5}, {0.5f, 0.5f, 0.5f}, 1, false);
    target->Body()->SetVelocity({1, 0, 0});
    float maxDistance = 0;
    for (int i = 0; i < 300; ++i) {
        s.Step();
        // Tracked at each step, because a target that swung far out could be back near home by the
        // last one.
        maxDistance = std::max(maxDistance, Vector3::Distance(target->Body()->Position(), {0, 2, 5}));
    }
    EXPECT_NEAR(target->Time(), 300 * kDt, 1e-3);
    // The spring keeps it near home, the sideways push keeps it moving.
    EXPECT_LT(maxDistance, 3);
    EXPECT_GT(target->Body()->Velocity().Magnitude(), 0.3f);
    // Gravity is zero and the push was along x, so the height has no reason to change.
    EXPECT_NEAR(target->Body()->Position().y, 2, 1e-3);
    EXPECT_EQ(target->InitialPosition().z, 5);

    BulletRecipe recipe;
    recipe.useGravity = false;
    recipe.guide = 60;
    auto t = MakeBulletTemplate(recipe);
    s.Fire(Bullet::FromTemplate(*t), {0, 2, 0}, {0, 0, 1}, target->Body());
    s.Step(100);
    EXPECT_EQ(target->Hits(), 1);
}

TEST(AccelEstimator, IsZeroUntilFullThenMeasuresOverTheWholeRingAndRestartsOnANewTarget) {
    engine::Rigidbody a, b;
    AccelEstimator estimator(4, 0.02f);
    EXPECT_EQ(estimator.EstimatedAccel().x, 0);
    // Four samples (0, 0.1, 0.2, 0.3) fill the ring, yet the estimate is still zero after the
    // fourth: a fifth is needed to span four intervals.
    for (int i = 0; i < 4; ++i) {
        a.SetVelocity({0.1f * static_cast<float>(i), 0, 0});
        estimator.Update(&a);
        EXPECT_EQ(estimator.EstimatedAccel().x, 0);
    }
    a.SetVelocity({0.4f, 0, 0});
    estimator.Update(&a);
    // (0.4 - 0) over 4 samples of 0.02 s.
    EXPECT_NEAR(estimator.EstimatedAccel().x, 0.4f / 0.08f, 1e-3);
    // The oldest sample has moved on from 0 to 0.1, giving 0.5 / 0.08 = 6.25.
    a.SetVelocity({0.6f, 0, 0});
    estimator.Update(&a);
    EXPECT_NEAR(estimator.EstimatedAccel().x, (0.6f - 0.1f) / 0.08f, 1e-3);

    // A jump between two bodies is not acceleration. Had the old samples been kept, 5 would be
    // compared with 0.2 and give 60.
    b.SetVelocity({5, 0, 0});
    estimator.Update(&b);
    EXPECT_EQ(estimator.EstimatedAccel().x, 0);
    estimator.Update(nullptr);
    EXPECT_EQ(estimator.EstimatedAccel().x, 0);
}

TEST(CollisionDetector, FindsTheEnemyAboveItAndDropsContactsWithoutOne) {
    CombatScene s;
    s.Floor();
    engine::Node* enemyNode = s.scene->CreateNode("Enemy");
    Enemy* enemy = enemyNode->AddComponent<Enemy>();
    engine::Rigidbody* part = s.Box("Part", {0, 1, 0}, {0.5f, 0.5f, 0.5f}, 1, enemyNode);
    auto* partDetector = part->node().AddComponent<CollisionDetector>();
    engine::Rigidbody* loose = s.Box("Loose", {3, 1, 0}, {0.5f, 0.5f, 0.5f}, 1);
    auto* looseDetector = loose->node().AddComponent<CollisionDetector>();
    // 60 steps let both boxes drop from y 1 to the floor, so each detector has had contacts before
    // its owner is read.
    s.Step(60);
    EXPECT_EQ(partDetector->Owner(), enemy);
    EXPECT_EQ(looseDetector->Owner(), nullptr);
}

}  // namespace
