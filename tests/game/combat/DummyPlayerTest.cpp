// The settings scene's dummy shooter and the test scene that drives it.
#include "game/combat/Bullet.h"
#include "game/combat/DummyPlayer.h"
#include "game/combat/ShootTest.h"
#include "game/combat/TestTarget.h"
#include "tests/game/combat/ShooterScene.h"

namespace shooter_test {
namespace {

using engine::Vector3;

float YawTo(const engine::Rigidbody* body, Vector3 point) {
    Vector3 d = point - body->WorldCenterOfMass();
    Vector3 f = body->Rotation() * Vector3::Forward();
    return Vector3::Angle(Vector3(f.x, 0, f.z), Vector3(d.x, 0, d.z));
}

TEST(DummyPlayer, TurnsToItsTargetFiresWhenFullAndStopsWhenReleased) {
    ShooterScene s;
    DummyPlayer* dummy = s.Spawn<DummyPlayer>("Player/DummyPlayer", {0, 1, 0});
    ASSERT_NE(dummy, nullptr);
    SaveData::CannonLevels levels;
    dummy->ManualStart("CannonHoming", s.scene->CreateNode("BulletRoot"), &levels);
    ASSERT_TRUE(dummy->cannon);
    EXPECT_EQ(dummy->CannonName(), "CannonHoming");
    EXPECT_EQ(dummy->cannon->GetEffectPlayer(), nullptr);  // its hits show no effects

    // Without a target it rests and never fires.
    for (int i = 0; i < 100; ++i) {
        dummy->ManualFixedUpdate(kDt, s.bullets, nullptr);
        dummy->ManualUpdate(kDt);
        s.Step();
    }
    EXPECT_TRUE(s.bullets->Actives().empty());
    EXPECT_TRUE(dummy->cannon->EnergyFull());

    FakeTarget* target = s.Target("Target", {6, 1.5f, 8});
    dummy->SetTarget(target->GetComponent<engine::Rigidbody>());
    for (int i = 0; i < 150; ++i) {
        dummy->ManualFixedUpdate(kDt, s.bullets, nullptr);
        s.Step();
    }
    EXPECT_LT(YawTo(dummy->body.Get(), target->node().Position()), 5.0f);
    EXPECT_FALSE(s.bullets->Actives().empty());

    // Released in the middle of a burst: the burst ends and nothing more is fired.
    dummy->cannon->ForceReload();
    dummy->ManualFixedUpdate(kDt, s.bullets, nullptr);
    ASSERT_TRUE(dummy->cannon->Firing());
    dummy->ResetTarget();
    EXPECT_FALSE(dummy->cannon->Firing());
    size_t fired = s.bullets->Actives().size();
    for (int i = 0; i < 100; ++i) {
        dummy->ManualFixedUpdate(kDt, s.bullets, nullptr);
        s.Step();
    }
    EXPECT_EQ(s.bullets->Actives().size(), fired);

    // A cannon name without a template leaves the dummy unarmed but working.
    DummyPlayer* unarmed = s.Spawn<DummyPlayer>("Player/DummyPlayer", {3, 1, 0});
    unarmed->ManualStart("Nope", nullptr, &levels);
    EXPECT_EQ(unarmed->CannonName(), "");
    unarmed->SetTarget(target->GetComponent<engine::Rigidbody>());
    unarmed->ManualFixedUpdate(kDt, s.bullets, nullptr);
    unarmed->StopFire();
}

TEST(ShootTest, FiresTheDefaultCannonAtACirclingTargetAndStepsItsWorld) {
    ShooterScene s;
    DummyPlayer* dummy = s.Spawn<DummyPlayer>("Player/DummyPlayer", {0, 1, 0});
    engine::Node* t = s.scene->CreateNode("Target");
    t->SetPosition({2, 1.5f, 10});
    auto* body = t->AddComponent<engine::Rigidbody>();
    body->useGravity = false;
    t->AddComponent<engine::SphereCollider>()->radius = 0.6f;
    auto* target = t->AddComponent<TestTarget>();
    target->body = body;
    body->SetVelocity({1.5f, 0, 0});  // the sideways push keeps a moving target circling
    auto* test = s.scene->CreateNode("ShootTest")->AddComponent<ShootTest>();
    test->player = dummy;
    test->target = target;
    test->bulletManager = s.bullets;
    const Vector3 start = t->Position();

    for (int i = 0; i < 300; ++i) {
        engine::Time::State().deltaTime = kDt;
        s.manager.FixedUpdate();  // Start, then the test's own fixed step (which steps the world)
        s.manager.Update();
        s.manager.EndOfFrame();
    }
    EXPECT_EQ(dummy->CannonName(), "CannonDefault");
    EXPECT_EQ(dummy->target.Get(), body);
    EXPECT_FALSE(s.bullets->Actives().empty());
    EXPECT_GT((t->Position() - start).Magnitude(), 0.1f);  // circling
    EXPECT_GT(target->Time(), 0);
}

}  // namespace
}  // namespace shooter_test
