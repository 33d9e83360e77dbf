// Charging, bursts, intervals, sounds, the gun's rest pose and glow, recoil, views, bad templates.
#include <cmath>

#include "game/combat/Bullet.h"
#include "game/combat/Cannon.h"
#include "game/combat/CannonView.h"
#include "tests/game/combat/ShooterScene.h"

namespace shooter_test {
namespace {

using engine::Quaternion;
using engine::Vector3;

// A floating owner body with a mount in front of it, and a cannon loaded onto the mount. Each owner
// stands apart from the others in the scene, so that they never touch.
struct Armed {
    engine::Rigidbody* owner = nullptr;
    // Null when the load failed. Arm then skips ManualStart, and the caller has to check before
    // using it.
    Cannon* cannon = nullptr;
};

Armed Arm(ShooterScene& s, const std::string& name, const SaveData::CannonLevels* levels = nullptr) {
    engine::Node* n = s.scene->CreateNode("Owner");
    // RootCount grows with each owner created as a root node, so each new owner lands at least 4
    // units further along x.
    n->SetPosition({4.0f * static_cast<float>(s.scene->RootCount()), 1.5f, 0});
    Armed a;
    a.owner = n->AddComponent<engine::Rigidbody>();
    // Nothing holds the owner up, so with gravity on it would fall during the longer tests.
    a.owner->useGravity = false;
    n->AddComponent<engine::SphereCollider>()->radius = 0.2f;
    engine::Node* mount = n->AddChild("Mount");
    mount->SetLocalPosition({0.2f, -0.3f, 0.3f});
    a.cannon = Cannon::Load(name, mount);
    if (a.cannon) a.cannon->ManualStart(nullptr, a.owner, nullptr, name, levels);
    return a;
}

void FixedStep(ShooterScene& s, Cannon* c, bool triggered, engine::Rigidbody* target = nullptr) {
    // The cannon goes first, so a bullet it fires already moves in the world step that follows.
    // The owner's own rotation is passed as the direction to rest along.
    c->ManualFixedUpdate(kDt, triggered, target, {}, c->OwnerBody()->Rotation(), s.bullets, nullptr);
    s.Step();
}

// Steps (recharging untriggered) until the cannon is full; the number of steps taken.
int StepsToFull(ShooterScene& s, Cannon* c) {
    int steps = 0;
    // The cap ends the loop for a cannon that never fills, for example at a charge ratio of 0.
    while (!c->EnergyFull() && steps < 10000) {
        FixedStep(s, c, false);
        ++steps;
    }
    return steps;
}

TEST(Cannon, ANewCannonHoldsHalfItsUnitsAndABurstEmptiesIt) {
    ShooterScene s;
    Armed a = Arm(s, "CannonDefault");
    ASSERT_NE(a.cannon, nullptr);
    // The figures below rest on three units: half of them is 1.5, which a burst spends as one full
    // shot and one of 0.5.
    ASSERT_EQ(a.cannon->settings.fireUnit, 3);
    EXPECT_FLOAT_EQ(a.cannon->Energy(), 1.5f);
    EXPECT_FLOAT_EQ(a.cannon->EnergyRatio(), 0.5f);

    // Triggered before any recharge: the first shot leaves at once.
    a.cannon->ManualFixedUpdate(0, true, nullptr, {}, Quaternion::Identity(), s.bullets, nullptr);
    s.Step();
    ASSERT_EQ(s.bullets->Actives().size(), 1u);
    EXPECT_FLOAT_EQ(s.bullets->Actives()[0]->Energy(), 1.0f);
    // Half a unit is left, so the burst is still going on after its first shot.
    EXPECT_TRUE(a.cannon->Firing());
    // Triggering again during the burst changes nothing; no recharging while it lasts.
    for (int i = 0; i < 30 && a.cannon->Firing(); ++i) FixedStep(s, a.cannon, true);
    // The trigger was held for the whole burst and still gave no third shot.
    ASSERT_EQ(s.bullets->Actives().size(), 2u);
    EXPECT_FLOAT_EQ(s.bullets->Actives()[1]->Energy(), 0.5f);  // the weaker last shot
    EXPECT_FALSE(a.cannon->Firing());
    EXPECT_FLOAT_EQ(a.cannon->Energy(), 0.0f);  // a burst always empties the cannon

    // A trigger with no energy (and none coming) starts and ends a burst without a shot.
    a.cannon->SetChargeRatio(0);
    FixedStep(s, a.cannon, true);
    EXPECT_EQ(s.bullets->Actives().size(), 2u);
    EXPECT_FALSE(a.cannon->Firing());
}

TEST(Cannon, HalfTheChargeDoublesTheRechargeTimeAndTheBurstInterval) {
    struct Measured {
        int recharge;  // steps from empty to full
        int interval;  // steps between the first two shots of a burst
    };
    // Each measurement has a scene of its own, so bullets of an earlier one are not counted as
    // shots here.
    auto measure = [](float ratio) {
        ShooterScene s;
        Armed a = Arm(s, "CannonDefault");
        Measured m{};
        // Filled up first, so the burst has more than one full shot and an interval to time.
        a.cannon->ForceReload();
        a.cannon->SetChargeRatio(ratio);
        // This step fires the first shot. The steps after it are untriggered, as a burst once
        // begun carries on by itself.
        FixedStep(s, a.cannon, true);
        while (s.bullets->Actives().size() < 2 && m.interval < 1000) {
            FixedStep(s, a.cannon, false);
            ++m.interval;
        }
        while (a.cannon->Firing()) FixedStep(s, a.cannon, false);
        // The burst has just emptied the cannon, so this counts from zero energy to full.
        m.recharge = StepsToFull(s, a.cannon);
        return m;
    };
    Measured full = measure(1);
    Measured half = measure(0.5f);
    // Fire interval 0.1 s and reload 1 s for 3 units: 5 and 50 steps of 0.02 s.
    EXPECT_NEAR(full.interval, 5, 1);
    // Shots and charge only change on whole steps, so each count may be off by one.
    EXPECT_NEAR(full.recharge, 50, 1);
    EXPECT_NEAR(half.interval, 2 * full.interval, 1);
    // At a charge ratio of 0.5 about 10 steps between shots and 100 steps to full are expected.
    EXPECT_NEAR(half.recharge, 2 * full.recharge, 1);
}

TEST(Cannon, ReloadUpgradesShortenBothIntervals) {
    ShooterScene s;
    const struct {
        int reload;
        // What both intervals are divided by. At level 1 the fire interval is 0.1 / 1.2, about
        // 0.083 s, and at level 9 the reload is 1 / 2.6246, about 0.38 s.
        float factor;
    } cases[] = {{0, 1}, {1, 1.2f}, {4, 1.767f}, {9, 2.6246f}};
    for (auto& c : cases) {
        SaveData::CannonLevels levels(c.reload, 0, 0, 0);
        Armed a = Arm(s, "CannonDefault", &levels);
        EXPECT_NEAR(a.cannon->GetFireInterval(), 0.1f / c.factor, 1e-4f) << c.reload;
        EXPECT_NEAR(a.cannon->GetReloadInterval(), 1.0f / c.factor, 1e-3f) << c.reload;
    }
    // No levels at all must give the same interval as level 0.
    Armed plain = Arm(s, "CannonDefault");
    EXPECT_FLOAT_EQ(plain.cannon->GetFireInterval(), 0.1f);
}

TEST(Cannon, FireSoundsAreTheBaseShotSpedUpInOctaveBands) {
    // The bands start at 2, 4 and 8, each start belonging to the higher band, and the pitch is p
    // divided by the band's factor: 3.9 / 2 = 1.95 and 7.9 / 4 = 1.975. Above 8 there is no
    // further band, so 16 gives a pitch of 2.
    const struct {
        float p;
        const char* name;
        float pitch;
    } cases[] = {
        {0.6f, "大砲1", 0.6f}, {1.99f, "大砲1", 1.99f},   {2, "大砲1x2", 1}, {3.9f, "大砲1x2", 1.95f},
        {4, "大砲1x4", 1},     {7.9f, "大砲1x4", 1.975f}, {8, "大砲1x8", 1}, {16, "大砲1x8", 2},
    };
    for (auto& c : cases) {
        Cannon::FireSound sound = Cannon::ChooseFireSound(c.p);
        EXPECT_EQ(*sound.name, c.name) << c.p;
        EXPECT_FLOAT_EQ(sound.pitch, c.pitch) << c.p;
    }
    // A 0.1 s interval: p = 2^u / 0.1 with u in [-1, 0] lies in [5, 10]: x4 below 8, x8 from 8 on,
    // always at a final pitch between 1 and 2.
    for (float u = -1; u <= 0.0001f; u += 0.05f) {
        // At u = -1 this is 5, played as x4 at pitch 1.25. At u = 0 it is 10, played as x8 at
        // 1.25. Just below 8 the pitch nears 2, and from 8 on it starts again at 1.
        float p = std::pow(2.0f, u) / 0.1f;
        Cannon::FireSound sound = Cannon::ChooseFireSound(p);
        EXPECT_EQ(*sound.name, p < 8 ? "大砲1x4" : "大砲1x8") << p;
        EXPECT_GE(sound.pitch, 1.0f) << p;
        EXPECT_LE(sound.pitch, 2.0f) << p;
    }
}

TEST(Cannon, WithoutATargetTheGunRestsAlongItsOwnerRaisedForFallingBullets) {
    const struct {
        const char* name;
        bool gravity;
    } cases[] = {{"CannonRapid", false}, {"CannonDefault", true}};
    for (auto& c : cases) {
        ShooterScene s;
        Armed a = Arm(s, c.name);
        ASSERT_NE(a.cannon, nullptr) << c.name;
        EXPECT_EQ(a.cannon->UseGravity(), c.gravity) << c.name;
        // Turned away from the world axes, so a gun that rested along the world's forward would
        // fail.
        Quaternion owner = Quaternion::AngleAxis(30, Vector3::Up());
        a.owner->SetRotation(owner);
        a.owner->isKinematic = true;  // held, so the gun's torque cannot turn it
        // Two seconds, to let the controller bring the gun to rest at its goal.
        for (int i = 0; i < 100; ++i) {
            a.cannon->ManualFixedUpdate(kDt, false, nullptr, {}, owner, s.bullets, nullptr);
            s.Step();
        }
        // The tilt is multiplied from the left because its axis is the owner's right in world
        // space. A negative angle about it raises the muzzle, here by 22.5 degrees.
        Quaternion expected =
            Quaternion::AngleAxis(c.gravity ? -22.5f : 0.0f, owner * Vector3::Right()) * owner;
        EXPECT_LT(Quaternion::Angle(a.cannon->GunGoal(), expected), 0.01f) << c.name;
        // The controller has turned the muzzle there.
        Vector3 muzzle = a.cannon->gunPoint->Forward();
        EXPECT_GT(Vector3::Dot(muzzle, expected * Vector3::Forward()), 0.9999f) << c.name;
        // Without a target the error reads as the largest finite float, so it cannot pass for a
        // good aim.
        EXPECT_EQ(a.cannon->GunError().x, 3.4028235e38f);
    }
}

TEST(Cannon, TheGunClimbsTowardAShotThatMeetsTheTarget) {
    ShooterScene s;
    Armed a = Arm(s, "CannonDefault");
    // The 0.2 in x matches the mount's offset to the side, so the gun mostly has to climb and
    // hardly has to turn.
    FakeTarget* target =
        s.Target("Target", a.owner->node().Position() + Vector3(0.2f, 2.5f, 25));  // ~6 deg up
    engine::Rigidbody* body = target->GetComponent<engine::Rigidbody>();
    float first = 0;
    for (int i = 0; i < 250; ++i) {
        // Not triggered at any step, so no recoil disturbs the aim.
        a.cannon->ManualFixedUpdate(kDt, false, body, {}, a.owner->Rotation(), s.bullets, nullptr);
        // Read after the first cannon step, since that step is what works out the error.
        if (i == 0) first = a.cannon->GunError().Magnitude();
        s.Step();
    }
    EXPECT_TRUE(a.cannon->HasTarget());
    EXPECT_LT(a.cannon->GunError().Magnitude(), first);
    EXPECT_LT(a.cannon->GunError().Magnitude(), 0.5f);
}

TEST(Cannon, ChargeGlowsAsTheFourthPowerAndRecoilPushesTheOwner) {
    ShooterScene s;
    Armed a = Arm(s, "CannonDefault");
    engine::Material* glow = a.cannon->GunMaterialInstanced();
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->name, "GunMaterialInstanced");
    // The renderer must draw with this very instance, or changes to its colour would not show on
    // the gun.
    EXPECT_EQ(a.cannon->gunRenderers[0]->sharedMaterial(), glow);

    a.cannon->ForceReload();
    // With no charge coming in, the energy stays at exactly three units now and two after the
    // shot, which the colours below depend on.
    a.cannon->SetChargeRatio(0);
    FixedStep(s, a.cannon, false);
    const engine::Color e = a.cannon->gunEmission;
    // A full cannon glows with the whole emission colour, as 1 to the fourth power is 1.
    EXPECT_FLOAT_EQ(glow->GetColor("_EmissionColor").r, e.r);
    // One shot of three units leaves 2/3: (2/3)^4 of the colour, every channel.
    Vector3 before = a.owner->Velocity();
    FixedStep(s, a.cannon, true);
    // 16 / 81, about 0.2: a third of the charge gone takes away four fifths of the glow.
    const float x4 = std::pow(2.0f / 3.0f, 4.0f);
    // One more cannon step before the glow is read. The burst's second shot is not due yet, so the
    // energy is still 2 of 3 units.
    a.cannon->ManualFixedUpdate(kDt, false, nullptr, {}, a.owner->Rotation(), s.bullets, nullptr);
    EXPECT_NEAR(glow->GetColor("_EmissionColor").g, e.g * x4, 1e-5f);
    EXPECT_NEAR(glow->GetColor("_EmissionColor").a, e.a * x4, 1e-5f);
    // The kick goes against the shot.
    EXPECT_LT(Vector3::Dot(a.owner->Velocity() - before, a.cannon->gunPoint->Forward()), -1e-3f);
}

// Records what the cannon feeds its view.
class RecordingView final : public CannonView {
    ENGINE_COMPONENT(RecordingView)
    int started = 0;
    // Starts outside the range of a ratio, so a view that was never fed can be told from an empty
    // cannon.
    float lastRatio = -1;
    void ManualStart() override { ++started; }
    void ManualUpdate(float, float energyRatio) override { lastRatio = energyRatio; }
};

TEST(Cannon, ViewsSeeTheChargeAndTurnTheirParts) {
    ShooterScene s;
    Armed a = Arm(s, "CannonTwin");
    auto* view = a.cannon->node().AddComponent<RecordingView>();
    a.cannon->view = view;
    // Arm started the cannon before it had this view. The second start, with the view in place, is
    // the one that must reach it, and just once.
    a.cannon->ManualStart(nullptr, a.owner, nullptr, "CannonTwin", nullptr);
    EXPECT_EQ(view->started, 1);
    a.cannon->ManualUpdate(0.016f);
    EXPECT_FLOAT_EQ(view->lastRatio, 1.0f);  // 2 of 4 units: a full shot is ready
    // Below one unit the view sees the plain ratio.
    FixedStep(s, a.cannon, true);
    // The burst spends the two units the cannon began with, which brings the energy below one
    // unit.
    for (int i = 0; i < 100 && a.cannon->Firing(); ++i) FixedStep(s, a.cannon, false);
    ASSERT_LT(a.cannon->Energy(), 1.0f);
    a.cannon->ManualUpdate(0.016f);
    // Divided by the four units this cannon holds.
    EXPECT_FLOAT_EQ(view->lastRatio, a.cannon->Energy() / 4);

    // The gatling turns about its local up axis at its speed; the missile dish only while charged.
    engine::Node* root = s.scene->CreateNode("Views");
    auto* gatling = root->AddComponent<CannonViewGatling>();
    gatling->rotationRoot = root->AddChild("Barrels");
    gatling->rotationSpeed = 90;
    // 90 degrees a second for half a second gives 45 degrees, although the energy ratio passed in
    // is 0.
    gatling->ManualUpdate(0.5f, 0);
    EXPECT_LT(
        Quaternion::Angle(gatling->rotationRoot->LocalRotation(), Quaternion::AngleAxis(45, Vector3::Up())),
        0.01f);
    auto* missile = root->AddComponent<CannonViewMissile>();
    missile->rotationRoot = root->AddChild("Dish");
    missile->rotationSpeed = 600;
    // At ratio 0 the dish must not move, though its angular velocity is already set. Only the
    // charge holds it back.
    for (int i = 0; i < 10; ++i) missile->ManualUpdate(0.02f, 0);
    EXPECT_EQ(missile->rotationRoot->LocalRotation(), Quaternion::Identity());
    EXPECT_GT(missile->angularVelocity.Magnitude(), 0);
    // The same ten frames again with a full ratio, so the charge is the one difference.
    for (int i = 0; i < 10; ++i) missile->ManualUpdate(0.02f, 1);
    EXPECT_GT(Quaternion::Angle(missile->rotationRoot->LocalRotation(), Quaternion::Identity()), 0.1f);
}

TEST(Cannon, DetachLetsGoOfTheOwnerAndPutsTheGunAway) {
    ShooterScene s;
    Armed a = Arm(s, "CannonDefault");
    s.Step();
    // Checked before detaching, so that the missing joint further down is known to be the work of
    // Detach.
    ASSERT_TRUE(a.cannon->joint);
    EXPECT_EQ(a.cannon->joint->connectedBody.Get(), a.owner);
    a.cannon->Detach();
    s.Step();
    EXPECT_FALSE(a.cannon->joint);
    // The gun is switched off and not destroyed: it can still be reached through the cannon.
    EXPECT_FALSE(a.cannon->gun->node().ActiveInHierarchy());
}

TEST(Cannon, BadTemplatesAreLoggedByFileAndFieldAndTheCannonStillWorks) {
    // The broken variants are written into a copy of the cannon content, not into the real files.
    // It is declared before the scene that reads from its path, so it outlives that scene.
    ContentCopy content({"Cannons"});
    // Writes a copy of CannonDefault with one piece of text replaced. The text must match the file
    // exactly, so a reformatted CannonDefault.json fails the check here. That check only leaves
    // the lambda, and the test itself goes on.
    auto variant = [&](const std::string& name, const std::string& from, const std::string& to) {
        std::ifstream in(content.path() / "Cannons/CannonDefault.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        content.Write("Cannons/" + name + ".json", text);
    };
    variant("NoUnits", "\"fireUnit\": 3", "\"fireUnit\": 0");
    variant("NoInterval", "\"fireInterval\": 0.1", "\"fireInterval\": 0");
    // The comma after the 1 is part of the search, so a longer number beginning with 1 does not
    // match.
    variant("NegativeReload", "\"reloadInterval\": 1,", "\"reloadInterval\": -1,");
    // The values expected after loading: the bad field gives way to a usable value, 1 unit, 0.1 s
    // or 1 s, and the other two keep what the file says.
    const struct {
        const char* name;
        const char* field;
        int fireUnit;
        float fireInterval, reloadInterval;
    } cases[] = {
        {"NoUnits", "fireUnit", 1, 0.1f, 1},
        {"NoInterval", "fireInterval", 3, 0.1f, 1},
        {"NegativeReload", "reloadInterval", 3, 0.1f, 1},
    };
    ShooterScene s(content.path());
    for (auto& c : cases) {
        // Cleared for each case, so an error about an earlier template cannot count for this one.
        s.log().Clear();
        Armed a = Arm(s, c.name);
        ASSERT_NE(a.cannon, nullptr) << c.name;
        EXPECT_TRUE(s.log().Contains(engine::LogType::Error, std::string("Cannons/") + c.name + ".json"));
        EXPECT_TRUE(s.log().Contains(engine::LogType::Error, std::string("Cannon.settings.") + c.field));
        EXPECT_EQ(a.cannon->settings.fireUnit, c.fireUnit);
        EXPECT_FLOAT_EQ(a.cannon->settings.fireInterval, c.fireInterval);
        EXPECT_FLOAT_EQ(a.cannon->settings.reloadInterval, c.reloadInterval);
        // Bullets of the earlier cases may still be flying in this shared scene, so the shot is
        // counted against the number before it.
        size_t fired = s.bullets->Actives().size();
        // New cannons start half full. The one with a single unit therefore holds 0.5, which is
        // still enough for one weaker shot.
        FixedStep(s, a.cannon, true);
        EXPECT_EQ(s.bullets->Actives().size(), fired + 1) << c.name;
        // Dividing by a unit count or an interval of zero would show up here as infinity or NaN.
        EXPECT_TRUE(std::isfinite(a.cannon->Energy()));
    }
    s.log().Clear();
    engine::Node* mount = s.scene->CreateNode("Mount");
    // A name without a file gives null and a logged error, and leaves no half-built gun under the
    // mount.
    EXPECT_EQ(Cannon::Load("Nope", mount), nullptr);
    EXPECT_TRUE(s.log().Contains(engine::LogType::Error, "Cannons/Nope.json"));
    EXPECT_EQ(mount->ChildCount(), 0u);
}

}  // namespace
}  // namespace shooter_test
