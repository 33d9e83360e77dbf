// Enemy rules on the shipped walker: scaling by the enemy multiplier, cutting, dying at the limit,
// the legless trunk, the flyer's landing, the two attack kinds, contact damage and bad templates.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "tests/game/robots/RobotScene.h"
#include "tests/support/TempDir.h"

namespace {

using namespace robots_test;
namespace fs = std::filesystem;

engine::Collider* ColliderOf(engine::Rigidbody* body) {
    return body->node().GetComponent<engine::Collider>();
}

// A contact report as a part's detector passes it on: this part touches the other collider.
void Touch(Enemy& e, engine::Rigidbody* part, engine::Collider* other, Vector3 normal) {
    engine::ContactPoint contact;
    contact.point = part->WorldCenterOfMass();
    contact.normal = normal;
    contact.thisCollider = ColliderOf(part);
    contact.otherCollider = other;
    engine::Collision c;
    c.collider = other;
    c.rigidbody = other->attachedRigidbody();
    c.node = other->GetNode();
    // The span only points at the local contact, so the collision is valid just for the duration
    // of this call and the handler must not keep it.
    c.contacts = std::span<const engine::ContactPoint>(&contact, 1);
    e.HandleCollisionEnter(c);
}

TEST(Enemy, TheMultiplierScalesMassesAndLimitsAndWeakensShock) {
    float mass1 = 0, settingMass1 = 0, limit1 = 0, shock1 = 0;
    for (float mul : {1.0f, 2.0f}) {
        SCOPED_TRACE(mul);
        RobotScene s;
        Enemy* e = s.AddRobot("Walker", {0, 0, 0}, 0, mul);
        ASSERT_NE(e, nullptr);
        e->MutableDamage().shock = 50;
        float mass = 0, settingMass = 0;
        for (int i = 0; i < Enemy::kPartCount; ++i) {
            mass += e->Part(i)->LiveMass();
            settingMass += e->Part(i)->mass;
        }
        if (mul == 1) {
            mass1 = mass, settingMass1 = settingMass, limit1 = e->MaxDamage().upperArmL,
            shock1 = std::log(e->CalcShockFactor());
            continue;
        }
        EXPECT_NEAR(mass, 2 * mass1, 1e-4f);
        EXPECT_FLOAT_EQ(e->MaxDamage().upperArmL, 2 * limit1);
        EXPECT_FLOAT_EQ(std::log(e->CalcShockFactor()), shock1 / 2);
        // The scaling lives in the running state: the settings read as loaded.
        EXPECT_FLOAT_EQ(settingMass, settingMass1);
        EXPECT_FLOAT_EQ(e->settings.maxDamage.upperArmL, limit1);
    }
}

// A limb's damage is booked twice, on the part and on main, and cutting a part also disconnects
// what hangs from it. With a limit of 100 the upper arm takes 99 and holds, then 2 more make 101
// and cut it; main ends at 101 + 7 = 108.
TEST(Enemy, AnUpperArmCutTakesTheLowerArmAndBothDamagesCountToMain) {
    RobotScene s;
    Enemy* e = s.AddRobot("Walker", {0, 0, 0});
    ASSERT_NE(e, nullptr);
    const float limit = e->settings.maxDamage.upperArmL;
    e->OnDamage(e->lowerArmL.Get(), 7);
    e->OnDamage(e->upperArmL.Get(), limit - 1);
    EXPECT_TRUE(e->IsConnected(e->upperArmL.Get())) << "at its limit it holds";
    e->OnDamage(e->upperArmL.Get(), 2);
    EXPECT_FALSE(e->IsConnected(e->upperArmL.Get()));
    EXPECT_FALSE(e->IsConnected(e->lowerArmL.Get()));
    EXPECT_TRUE(e->IsConnected(e->upperArmR.Get()));
    EXPECT_FLOAT_EQ(e->GetDamage().main, limit + 1 + 7);
    // A cut part takes no more damage.
    const float main = e->GetDamage().main;
    // The hit is aimed at the lower arm, which took only 7 points itself and came off with the
    // upper arm; neither its own count nor main may move.
    e->OnDamage(e->lowerArmL.Get(), 50);
    EXPECT_FLOAT_EQ(e->GetDamage().main, main);
    EXPECT_FLOAT_EQ(e->GetDamage().lowerArmL, 7);
}

// The limit is exclusive: damage equal to it is survived, and the extra 0.01 kills. Hits on the
// hips count to main, so no limb's limit comes into play.
TEST(Enemy, MainAtItsLimitHoldsAndAnyMoreKills) {
    RobotScene s;
    Enemy* e = s.AddRobot("Walker", {0, 0, 0});
    ASSERT_NE(e, nullptr);
    const float limit = e->settings.maxDamage.main;
    e->OnDamage(e->hips.Get(), limit);
    EXPECT_FALSE(e->Dead());
    EXPECT_TRUE(e->IsConnected(e->head.Get()));
    e->OnDamage(e->hips.Get(), 0.01f);
    EXPECT_TRUE(e->Dead());
    // Death disconnects the other parts from the hips. The loop starts at 1 to leave out the hips,
    // the root that still counts as connected.
    for (int i = 1; i < Enemy::kPartCount; ++i)
        EXPECT_FALSE(e->IsConnected(e->Part(i))) << Enemy::PartName(i);
    EXPECT_TRUE(e->IsConnected(e->hips.Get()));
}

TEST(Enemy, DamageRecoversByTheMarginBelowTheLimitAndCutPartsKeepTheirs) {
    RobotScene s;
    Enemy* e = s.AddRobot("Walker", {0, 0, 0});
    ASSERT_NE(e, nullptr);
    e->settings.damageRecovery = 0.5f;
    const float limit = e->settings.maxDamage.head;
    // With a head limit of 100 the damage is 75 and the margin 25; at a recovery of 0.5 one step
    // takes off 25 * 0.5 * kDt. The closer a part is to its limit, the slower it recovers.
    e->OnDamage(e->head.Get(), limit * 0.75f);
    e->OnDamage(e->lowerArmR.Get(), e->settings.maxDamage.lowerArmR + 5);
    const float cut = e->GetDamage().lowerArmR;
    // With shock at zero, the expected value rests on margin, rate and step length alone.
    e->MutableDamage().shock = 0;
    s.Step();
    EXPECT_NEAR(e->GetDamage().head, limit * 0.75f - limit * 0.25f * 0.5f * kDt, 1e-3f);
    EXPECT_FLOAT_EQ(e->GetDamage().lowerArmR, cut);
}

TEST(Enemy, ALeglessTrunkTurnsOnTheGroundButNotInTheAir) {
    for (bool grounded : {false, true}) {
        SCOPED_TRACE(grounded);
        RobotScene s;
        // Without gravity the airborne walker stays near its height of 5 for the whole run and
        // does not come down to the ground.
        if (!grounded) s.world->SetGravity({0, 0, 0});
        Enemy* e = s.AddRobot("Walker", {0, grounded ? 0.0f : 5.0f, 0});
        ASSERT_NE(e, nullptr);
        for (engine::Rigidbody* leg :
             {e->upperLegL.Get(), e->upperLegR.Get(), e->lowerLegL.Get(), e->lowerLegR.Get()})
            e->Cut(leg);
        s.Step();
        // Turned off its goal by hand: only the trunk's controller could bring it back.
        e->hips->SetAngularVelocity({0, 0, 0});
        s.Seconds(3);
        // The dot product is 1 when the front points straight down; above 0.8 means within about
        // 37 degrees of that.
        const float faceDown = Vector3::Dot(e->hips->node().Forward(), Vector3::Down());
        if (grounded) {
            EXPECT_GT(faceDown, 0.8f) << "it lies with its front down";
        } else {
            EXPECT_LT(e->hips->AngularVelocity().Magnitude(), 0.05f);
            EXPECT_LT(TiltDegrees(*e->hips), 5.0f);
        }
    }
}

TEST(Enemy, AFlyerInsideTheLandingCylinderWalksAndLooksAtThePlayer) {
    RobotScene s;
    // The player is about 1.6 away horizontally (the root of 1.5² + 0.5²), which has to count as
    // inside the cylinder; the later move to z = 12 puts it outside.
    Player* player = s.AddPlayer({1.5f, 1.2f, 0.5f});
    Enemy* e = s.AddRobot("Flyer", {0, 0, 0});
    ASSERT_NE(e, nullptr);
    s.Seconds(1);
    EXPECT_EQ(e->PropellerVelocity(), 0.0f);
    EXPECT_GT(e->GroundPointCount(), 0);
    Vector3 toPlayer = (player->Position() - e->head->node().Position()).Normalized();
    EXPECT_GT(Vector3::Dot(e->head->node().Forward(), toPlayer), 0.9f);
    // Outside the cylinder the propeller lifts it.
    player->node().SetPosition({0, 1.2f, 12});
    // The player was moved through its node, so the physics world has to take over the new
    // position before it steps.
    s.world->SyncTransforms();
    s.Step(5);
    EXPECT_GT(e->PropellerVelocity(), 0.0f);
}

TEST(Enemy, AttackPidKpZeroSelectsImpulseAttacksOtherwiseTimedSwings) {
    for (float kp : {0.0f, 1.0f}) {
        SCOPED_TRACE(kp);
        RobotScene s;
        s.AddPlayer({0, 1.2f, 1.2f});
        auto t = s.content.Load("Robots/Walker");
        engine::Node* n = t->Instantiate(s.scene);
        Enemy* e = n->GetComponent<Enemy>();
        e->settings.attackPid.kp = kp;
        e->settings.punchForce = 4;
        e->settings.kickForce = 0;
        e->settings.attackIntervalMin = e->settings.attackIntervalMax = 0.5f;
        e->settings.attackDuration = 0.2f;
        e->ManualStart(nullptr, nullptr, 1);
        s.enemies.push_back(e);
        float biggestJump = 0;
        bool swung = false;
        for (int i = 0; i < 50; ++i) {  // one window, then the wait for the next
            const Vector3 before = e->lowerArmL->Velocity() + e->lowerArmR->Velocity();
            s.Step();
            const Vector3 after = e->lowerArmL->Velocity() + e->lowerArmR->Velocity();
            biggestJump = std::max(biggestJump, (after - before).Magnitude());
            swung = swung || e->CurrentAttackType() != Enemy::AttackType::None;
        }
        if (kp == 0) {
            EXPECT_FALSE(swung);
            EXPECT_GT(biggestJump, 3.0f) << "a velocity change of punchForce in one step";
        } else {
            EXPECT_TRUE(swung);
            EXPECT_EQ(e->CurrentAttackType(), Enemy::AttackType::None) << "the window has ended";
            EXPECT_LT(biggestJump, 3.0f);
        }
    }
}

TEST(Enemy, EnemiesCollidingDamageEachOtherButItsOwnPartsDoNot) {
    RobotScene s;
    Enemy* a = s.AddRobot("Walker", {0, 0, 0});
    Enemy* b = s.AddRobot("Walker", {3, 0, 0});
    ASSERT_TRUE(a && b);
    s.Step();
    a->upperArmR->SetVelocity({4, 0, 0});
    s.Step();  // records the velocity before the (reported) hit
    // The step just taken may have altered the arm's velocity, so it is set again. The fixed
    // updates below then run without a physics step, leaving 4 as the speed before the hit.
    a->upperArmR->SetVelocity({4, 0, 0});
    for (Enemy* e : {a, b}) e->ManualFixedUpdate(kDt, nullptr, nullptr, nullptr);
    // First comes a contact with the walker's own hips, which must do nothing; then the same arm
    // meets the other walker's hips, reported to both sides with opposite normals.
    Touch(*a, a->upperArmR.Get(), ColliderOf(a->hips.Get()), {-1, 0, 0});
    EXPECT_EQ(a->GetDamage().upperArmR, 0.0f);
    Touch(*a, a->upperArmR.Get(), ColliderOf(b->hips.Get()), {-1, 0, 0});
    Touch(*b, b->hips.Get(), ColliderOf(a->upperArmR.Get()), {1, 0, 0});
    EXPECT_GT(a->GetDamage().upperArmR, 0.0f);
    EXPECT_GT(b->GetDamage().main, 0.0f);
    EXPECT_NEAR(a->GetDamage().upperArmR, b->GetDamage().main, 1e-3f) << "one impact, one damage";
    // Lower legs take no contact damage: they walk on the ground.
    Touch(*a, a->lowerLegL.Get(), ColliderOf(b->hips.Get()), {0, 1, 0});
    EXPECT_EQ(a->GetDamage().lowerLegL, 0.0f);
}

TEST(Enemy, FarFromThePlayerItHoldsItsAttacksAndOutOfTheWorldItDies) {
    RobotScene s;
    s.world->SetGravity({0, 0, 0});
    s.AddPlayer({0, 1.2f, 0});
    Enemy* far = s.AddRobot("Walker", {0, 0, 60});
    Enemy* fallen = s.AddRobot("Walker", {0, -150, 0});
    ASSERT_TRUE(far && fallen);
    const float timer = far->AttackTimer();
    s.Step();
    // The check asks for more than 9 instead of exactly 10, which leaves room for the time the
    // timer loses during the step itself.
    EXPECT_GT(far->AttackTimer(), timer + 9) << "ten seconds more for every step out there";
    EXPECT_FALSE(far->Dead());
    EXPECT_TRUE(fallen->Dead());
    ASSERT_TRUE(fallen->renderer);
    EXPECT_EQ(fallen->renderer->sharedMaterial(), fallen->deadMaterial.Get());
    for (auto& r : fallen->additionalRenderers) EXPECT_EQ(r->sharedMaterial(), fallen->deadMaterial.Get());
}

// A broken copy of the walker in a content folder of its own.
TEST(Enemy, ABrokenTemplateIsLoggedByNameAndFieldAndLeftOut) {
    struct Case {
        const char* field;
        std::function<void(nlohmann::json&)> breakIt;
    };
    auto part = [](nlohmann::json& t, const std::string& name) -> nlohmann::json& {
        for (auto& c : t["children"])
            if (c["name"] == name) return c;
        return t;
    };
    const Case cases[] = {
        {"head is not set", [](nlohmann::json& t) { t["components"][0].erase("head"); }},
        {"lowerLegL joint.connectedBody",
         [&](nlohmann::json& t) {
             for (auto& c : part(t, "LowerLegL")["components"])
                 if (c["type"] == "HingeJoint") c.erase("connectedBody");
         }},
        {"upperArmR has no joint",
         [&](nlohmann::json& t) {
             auto& comps = part(t, "UpperArmR")["components"];
             for (size_t i = 0; i < comps.size(); ++i)
                 if (comps[i]["type"] == "CharacterJoint") comps.erase(i);
         }},
        {"settings.maxDamage.main",
         [](nlohmann::json& t) { t["components"][0]["settings"]["maxDamage"]["main"] = 0; }},
        {"mass", [&](nlohmann::json& t) { part(t, "Head")["components"][0]["mass"] = -1; }},
    };
    std::ifstream in(fs::path(BRAWNFIRE_CONTENT_DIR) / "Robots/Walker.json");
    const nlohmann::json walker = nlohmann::json::parse(in);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const TempDir temp("brawnfire-broken-robot");
        const fs::path& dir = temp.Path();
        fs::create_directories(dir / "Robots");
        // The walker's paints come along; only the field under test is broken.
        fs::copy(fs::path(BRAWNFIRE_CONTENT_DIR) / "Robots/Materials", dir / "Robots/Materials");
        nlohmann::json broken = walker;
        broken["name"] = "Broken";
        broken["components"][0].erase("deadMaterial");
        c.breakIt(broken);
        std::ofstream(dir / "Robots/Broken.json") << broken.dump();
        engine::LogCapture log;
        Content content(dir.string());
        engine::SceneManager manager;
        engine::Scene* scene = manager.CreateScene("Broken");
        scene->AddSystem<engine::PhysicsWorld>();
        auto t = content.Load("Robots/Broken");
        ASSERT_NE(t, nullptr);
        Enemy* e = t->Instantiate(scene)->GetComponent<Enemy>();
        e->ManualStart(nullptr, nullptr, 1);
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "Broken")) << c.field;
        EXPECT_TRUE(log.Contains(c.field));
        EXPECT_TRUE(e->Dead());
        EXPECT_TRUE(e->Broken());
        EXPECT_FALSE(e->node().ActiveSelf());
        e->ManualFixedUpdate(kDt, nullptr, nullptr, nullptr);
        e->ManualUpdate(kDt);
        e->Die();
    }
}

}  // namespace
