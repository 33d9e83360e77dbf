// Aiming by drag, lock-on, firing control, charge sharing, damage and death, recoil, bad templates.
#include <algorithm>
#include <cmath>

#include "game/combat/Bullet.h"
#include "game/combat/Cannon.h"
#include "game/combat/Player.h"
#include "game/combat/TestTarget.h"
#include "kit/input/PointerState.h"
#include "kit/math/QuaternionUtility.h"
#include "tests/game/combat/ShooterScene.h"

namespace shooter_test {
namespace {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// Radians across the full screen height. A point at the top edge is therefore 0.6 rad off the view
// axis, and the tests derive their expected angles from that.
constexpr float kFov = 1.2f;
// With no names the cannon and level lists given to ManualStart are both empty, so a drag or
// lock-on test runs without shots or recoil.
const std::vector<std::string> kUnarmed;

// The player template standing at the origin, eye 1.4 up, looking along +z.
struct Stage {
    ShooterScene s;
    // Every slot points at this one object, so a change here is shared by all the cannons of the
    // stage.
    SaveData::CannonLevels levels;
    Player* player = nullptr;
    Orvell::PointerState pointers;
    Player::ControlSettings control;

    explicit Stage(std::vector<std::string> cannons = {"CannonDefault"}, float lockOnAngle = 5,
                   const fs::path& content = BRAWNFIRE_CONTENT_DIR)
        : s(content) {
        player = s.Spawn<Player>("Player/Player", {0, 1.4f, 0});
        std::vector<const SaveData::CannonLevels*> lv(cannons.size(), &levels);
        if (player) player->ManualStart(nullptr, nullptr, cannons, lv, lockOnAngle);
        control.dragFactor = 1;
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            player->ManualFixedUpdate(kDt, &pointers, kFov, &control, s.bullets, nullptr);
            s.Step();
        }
    }
    engine::Rigidbody* Lock(Vector3 forward = Vector3::Forward()) {
        engine::Rigidbody* body = nullptr;
        Vector3 local;
        player->TryLockOn(body, local, forward, player->Body()->node().Position(), false);
        return body;
    }
};

engine::Rigidbody* BodyOf(FakeTarget* t) {
    return t->GetComponent<engine::Rigidbody>();
}

// The angle off the axis is the pixel distance from the centre divided by the screen height, times
// the field of view. 180 px aside gives 180 / 720 · 1.2 = 0.3 rad. The diagonal case is 254.6 px
// out, so 0.35355 of the height, and its sine is split equally over x and y by 0.7071.
TEST(Player, ScreenPointsBecomeViewDirectionsByTheirAngleFromTheCentre) {
    engine::Screen::Reset();  // 1280 x 720
    const float w = 1280, h = 720;
    const struct {
        Vector2 point;
        Vector3 expected;
    } cases[] = {
        {{w / 2, h / 2}, {0, 0, 1}},
        {{w / 2, h}, {0, std::sin(0.5f * kFov), std::cos(0.5f * kFov)}},  // half a height up
        {{w / 2 - h / 4, h / 2}, {-std::sin(0.25f * kFov), 0, std::cos(0.25f * kFov)}},
        {{w / 2 + h / 4, h / 2 + h / 4},
         {std::sin(0.35355339f * kFov) * 0.70710677f, std::sin(0.35355339f * kFov) * 0.70710677f,
          std::cos(0.35355339f * kFov)}},
    };
    for (auto& c : cases) {
        Vector3 v = Player::ScreenToView(c.point, kFov);
        EXPECT_NEAR((v - c.expected).Magnitude(), 0, 1e-5f) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(v.Magnitude(), 1, 1e-5f);
    }
    // Both axes are divided by the height, 720, so a drag counts the same in either direction: 360
    // / 720 = 0.5 and -72 / 720 = -0.1.
    EXPECT_EQ(Player::NormalizePointerDelta({360, -72}), Vector3(0.5f, -0.1f, 0));
}

TEST(Player, RollReductionTurnsTheGoalTowardALevelRightAxis) {
    using Orvell::QuaternionUtility;
    // Both signs of roll are tried, on top of a yaw, so a correction that turned only one way or
    // only worked facing +z would show up.
    for (float roll : {-40.0f, -10.0f, 5.0f, 30.0f}) {
        Quaternion q =
            Quaternion::AngleAxis(20, Vector3::Up()) * Quaternion::AngleAxis(roll, Vector3::Forward());
        Quaternion r = Player::ReduceRoll(q, 1);
        EXPECT_LT(std::fabs(QuaternionUtility::GetRollAmount(r)),
                  std::fabs(QuaternionUtility::GetRollAmount(q)))
            << roll;
        // Only about its own forward axis.
        EXPECT_GT(Vector3::Dot(r * Vector3::Forward(), q * Vector3::Forward()), 0.99999f) << roll;
    }
    // Pitch turns about the right axis and yaw about the vertical, so the right axis stays
    // horizontal. There is no roll to take out and the rotation must come back unchanged.
    Quaternion level =
        Quaternion::AngleAxis(35, Vector3::Up()) * Quaternion::AngleAxis(-20, Vector3::Right());
    EXPECT_EQ(Player::ReduceRoll(level, 1), level);
}

// Angle of the forward axis from +z toward +x, with pitch ignored; 57.29578 is 180 / π. The aims
// compared here stay far from ±180 degrees, so their plain difference needs no wrapping.
float YawDegrees(Quaternion q) {
    Vector3 f = q * Vector3::Forward();
    return std::atan2(f.x, f.z) * 57.29578f;
}

float PitchDegrees(Quaternion q) {
    return std::asin(std::clamp((q * Vector3::Forward()).y, -1.0f, 1.0f)) * 57.29578f;
}

// However a tumbling body is turned, the view looks where it looks (within 80 degrees of level),
// keeps world up and has no roll.
TEST(Player, TheViewOfATumblingBodyStaysUpright) {
    const float yaw = 30;
    const Quaternion heading = Quaternion::AngleAxis(yaw, Vector3::Up());
    const struct {
        const char* what;
        Quaternion q;
        float pitch, yaw;  // degrees of the view's forward
    } cases[] = {
        {"level", heading, 0, yaw},
        {"looking up 50", heading * Quaternion::AngleAxis(-50, Vector3::Right()), 50, yaw},
        {"tipped back past the top", heading * Quaternion::AngleAxis(-120, Vector3::Right()), 60, yaw - 180},
        {"straight up", heading * Quaternion::AngleAxis(-90, Vector3::Right()), 80, yaw},
        {"straight down", heading * Quaternion::AngleAxis(90, Vector3::Right()), -80, yaw},
        {"rolled over", heading * Quaternion::AngleAxis(170, Vector3::Forward()), 0, yaw},
        {"on its back, looking down 20",
         heading * Quaternion::AngleAxis(20, Vector3::Right()) *
             Quaternion::AngleAxis(180, Vector3::Forward()),
         -20, yaw},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Quaternion view = Player::UprightView(c.q, Player::kMaxAimPitchDegrees);
        EXPECT_NEAR(PitchDegrees(view), c.pitch, 0.05f);
        EXPECT_NEAR(std::remainder(YawDegrees(view) - c.yaw, 360.0f), 0, 0.05f);
        EXPECT_GE(Vector3::Dot(view * Vector3::Up(), Vector3::Up()), std::cos(80 * 0.017453292f) - 1e-4f);
        EXPECT_NEAR(Vector3::Dot(view * Vector3::Right(), Vector3::Up()), 0, 1e-4f);
    }
}

// A long drag up or down stops the aim goal short of straight up or down, on its heading and the
// right way up; within the limit the goal is left exactly as it is, roll and all.
TEST(Player, ALongDragStopsTheAimShortOfTheTop) {
    const Quaternion start = Quaternion::AngleAxis(30, Vector3::Up());
    for (float step : {-5.0f, 5.0f}) {
        Quaternion q = start;
        for (int i = 0; i < 40; ++i)
            q = Player::LimitPitch(q * Quaternion::AngleAxis(step, Vector3::Right()),
                                   Player::kMaxAimPitchDegrees);
        EXPECT_NEAR(PitchDegrees(q), step < 0 ? 80 : -80, 0.05f) << step;
        EXPECT_NEAR(YawDegrees(q), 30, 0.05f) << step;
        EXPECT_GT(Vector3::Dot(q * Vector3::Up(), Vector3::Up()), 0.1f) << step;
    }
    const Quaternion rolled = start * Quaternion::AngleAxis(15, Vector3::Forward());
    EXPECT_EQ(Player::LimitPitch(rolled, Player::kMaxAimPitchDegrees), rolled);
}

// A finger: the full-screen handler's casts feed the pointer state as the game's input does.
struct Finger {
    // The members are built in this order because each initializer uses the one before it: the
    // scene comes from the manager and the handler from the scene.
    engine::SceneManager manager;
    engine::Scene* scene = manager.CreateScene("Input");
    Orvell::FullScreenInputHandler* handler =
        scene->CreateNode("Input")->AddComponent<Orvell::FullScreenInputHandler>();
    std::vector<engine::RaycastResult> hits;

    // Only the handler learns the new position here. The pointer state takes it over in
    // UpdatePositions, so several fingers can be cast first and then move in one and the same
    // step.
    void Cast(Orvell::PointerState& state, int id, Vector2 at) {
        engine::PointerEventData e;
        e.pointerId = id;
        e.position = at;
        e.screenWidth = engine::Screen::width();
        e.screenHeight = engine::Screen::height();
        hits.clear();
        handler->Raycast(e, hits);
        (void)state;
    }
    // The position getters take no finger id, so this finger's cast has to come directly before
    // they are read.
    void Down(Orvell::PointerState& state, int id, Vector2 at) {
        Cast(state, id, at);
        state.OnDown(id, handler->ScreenPosition(), handler->NormalizedScreenPosition());
    }
    // Moves the finger and advances the pointer state once, as one fixed step sees it.
    void Move(Orvell::PointerState& state, int id, Vector2 to) {
        Cast(state, id, to);
        state.UpdatePositions(*handler);
    }
};

TEST(Player, DragsTurnTheAimGoalAndAHeldFingerKeepsIt) {
    const Vector2 centre(640, 360), right(740, 360);
    // 100 px is 100 / 720 · 1.2 = 0.1667 rad, about 9.55 degrees. With factor 1 a drag to the
    // right turns the aim left by that much, a negative factor reverses it, and the drags of two
    // fingers add up to 19.1 degrees.
    const float turn = Vector3::Angle(Player::ScreenToView(centre, kFov), Player::ScreenToView(right, kFov));
    const struct {
        float factor;
        int fingers;
        float yaw;  // degrees of aim change after one drag of every finger
    } cases[] = {{1, 1, -turn}, {0.5f, 1, -0.5f * turn}, {-1, 1, turn}, {1, 2, -2 * turn}};
    for (auto& c : cases) {
        Stage st(kUnarmed);
        Finger finger;
        st.control.dragFactor = c.factor;
        for (int id = 0; id < c.fingers; ++id) finger.Down(st.pointers, id, centre);
        Quaternion start = st.player->AimGoal();
        // The finger has not been cast anywhere new since it went down, so this advance yields no
        // motion and Aim must return the goal as it was.
        st.pointers.UpdatePositions(*finger.handler);
        EXPECT_EQ(st.player->Aim(kFov, st.pointers, st.control), start);  // held, not moved
        for (int id = 0; id < c.fingers; ++id) finger.Cast(st.pointers, id, right);
        st.pointers.UpdatePositions(*finger.handler);
        st.Step();
        EXPECT_NEAR(YawDegrees(st.player->AimGoal()) - YawDegrees(start), c.yaw, 0.05f) << c.factor;
        // The next step sees no new motion: the goal stays.
        Quaternion after = st.player->AimGoal();
        st.pointers.UpdatePositions(*finger.handler);
        st.Step();
        EXPECT_LT(Quaternion::Angle(st.player->AimGoal(), after), 1e-3f);
    }
}

TEST(Player, TheBodyFollowsTheAimAndHoldsItsPlace) {
    Stage st(kUnarmed);
    Finger finger;
    finger.Down(st.pointers, 0, {640, 360});
    finger.Move(st.pointers, 0, {840, 300});
    st.Step();
    Quaternion goal = st.player->AimGoal();
    // The goal was read before the finger is lifted. From here on no drag is meant to move it, and
    // the body alone has to catch up.
    st.pointers.OnUp(0);
    st.Step(150);
    EXPECT_LT(Quaternion::Angle(st.player->Body()->Rotation(), goal), 1.0f);
    EXPECT_LT((st.player->Body()->node().Position() - Vector3(0, 1.4f, 0)).Magnitude(), 0.01f);
    // 62.83 rad/s is 20π, or ten turns a second.
    EXPECT_NEAR(st.player->Body()->maxAngularVelocity, 62.831856f, 1e-4f);
}

TEST(Player, TheRayTargetWinsOverANearerTargetOfTheSphereCasts) {
    Stage st(kUnarmed);
    FakeTarget* far = st.s.Target("Far", {0, 1.4f, 20});
    // Off the ray by 0.04 beyond its radius: only the first sphere cast (radius 0.05) meets it.
    FakeTarget* near = st.s.Target("Near", {0.54f, 1.4f, 5});
    st.s.Step();
    // The far target lies on the ray itself, so it wins at distance 20 although the sphere cast
    // would meet the other one at about 5.
    EXPECT_EQ(st.Lock(), BodyOf(far));
    // Without the ray's target the nearer one is found; targets that may not be locked are skipped.
    const struct {
        const char* why;
        void (*spoil)(FakeTarget*);
    } spoilers[] = {
        {"dead", [](FakeTarget* t) { t->dead = true; }},
        {"non-targetable", [](FakeTarget* t) { t->nonTargetable = true; }},
        {"cut off", [](FakeTarget* t) { t->connected = false; }},
    };
    // Each row spoils the far target, expects the near one, then spoils that in the same way and
    // expects nothing. Both are restored between rows, so only one reason is at work at a time.
    for (auto& sp : spoilers) {
        far->dead = far->nonTargetable = false;
        far->connected = true;
        sp.spoil(far);
        EXPECT_EQ(st.Lock(), BodyOf(near)) << sp.why;
        sp.spoil(near);
        EXPECT_EQ(st.Lock(), nullptr) << sp.why;
        near->dead = near->nonTargetable = false;
        near->connected = true;
    }
}

// The cone's radius at 250 is 250 · tan 5° = 21.9, ample for a target 3 aside. The thin cast
// reaches only 0.05 from the axis, while the edge of a target of radius 0.5 is still 2.5 away.
TEST(Player, LockOnSegmentsWidenWithDistance) {
    // 300 ahead and 3 aside: outside the ray, inside the second segment's cone (250 x tan 5 deg).
    const struct {
        int div;
        bool found;
    } cases[] = {{3, true}, {2, false}, {1, false}, {0, false}};  // 2: [0, 1000] thin, then past it
    for (auto& c : cases) {
        // A new stage for each row, so the target of one row cannot be locked in the next.
        Stage st(kUnarmed);
        st.player->settings.lockOnDiv = c.div;
        FakeTarget* t = st.s.Target("Aside", {3, 1.4f, 300});
        st.s.Step();
        EXPECT_EQ(st.Lock() == BodyOf(t), c.found) << c.div;
    }
    // lockOnDiv 1: one sphere cast of radius 0.05 from the eye, with no end.
    Stage st(kUnarmed);
    st.player->settings.lockOnDiv = 1;
    // The edge is 0.54 - 0.5 = 0.04 off the axis, just within the cast's 0.05. The distance of
    // 3000 shows that the cast does not stop at 1000.
    FakeTarget* t = st.s.Target("Grazed", {0.54f, 1.4f, 3000});
    st.s.Step();
    EXPECT_EQ(st.Lock(), BodyOf(t));
}

TEST(Player, TheLastLockOnQueryIsRecordedWithItsCastAndHit) {
    // Ahead: the ray finds it. Aside at 300: the second sphere cast (from 250 ahead, 3 segments of
    // lockOnDistance 1000). Nothing: every cast misses, the last one's length capped for drawing.
    const struct {
        const char* what;
        bool target;
        Vector3 at;
        int casts;
        bool cast;  // a sphere cast, not the ray, ended the query
    } cases[] = {
        {"ahead", true, {0, 1.4f, 15}, 1, false},
        {"aside", true, {3, 1.4f, 300}, 3, true},
        {"nothing", false, {}, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stage st(kUnarmed);
        EXPECT_EQ(st.player->LastLockOn().casts, 0);
        FakeTarget* t = c.target ? st.s.Target("T", c.at) : nullptr;
        st.s.Step();
        st.Lock();
        const Player::LockOnTrace& r = st.player->LastLockOn();
        EXPECT_EQ(r.casts, c.casts);
        EXPECT_EQ(r.hit, c.target);
        EXPECT_NEAR((r.origin - Vector3(0, 1.4f, 0)).Magnitude(), 0, 1e-3f);
        EXPECT_NEAR((r.direction - Vector3::Forward()).Magnitude(), 0, 1e-5f);
        EXPECT_EQ(r.castRadius > 0, c.cast);
        EXPECT_LE(r.castLength, st.player->settings.lockOnDistance);
        if (t) {
            // Points at the target: the hit lies near it and in front of the player.
            EXPECT_LT((r.hitPoint - t->node().Position()).Magnitude(), 1.5f);
            EXPECT_GT(Vector3::Dot(r.hitPoint - r.origin, r.direction), 0);
        }
    }
}

TEST(Player, AmongEqualHitsTheFirstListedWinsAndPointsFollowTheTarget) {
    Stage st(kUnarmed);
    FakeTarget* a = st.s.Target("A", {0, 1.4f, 6});
    FakeTarget* b = st.s.Target("B", {0, 1.4f, 9});
    st.s.Step();
    // The hits are made by hand because real casts would hardly give two equal distances. Only the
    // collider and body are taken from the target; the point need not lie on its surface.
    auto hitOn = [](FakeTarget* t, Vector3 point, float distance) {
        engine::RaycastHit h;
        h.point = point;
        h.distance = distance;
        h.collider = t->GetComponent<engine::SphereCollider>();
        h.rigidbody = t->GetComponent<engine::Rigidbody>();
        return h;
    };
    const Vector3 eye(0, 1.4f, 0), p(0, 1.4f, 5.5f);
    engine::Rigidbody* body = nullptr;
    Vector3 local;
    // B stands farther away but is listed first, and with equal distances the order of the list
    // decides. Swapping the two entries below gives A.
    ASSERT_TRUE(
        Player::ProcessRaycastHit(body, local, {hitOn(b, p, 5.5f), hitOn(a, p, 5.5f)}, eye, eye, false));
    EXPECT_EQ(body, BodyOf(b));
    EXPECT_NEAR(local.Magnitude(), 0, 1e-5f);  // its centre of mass
    ASSERT_TRUE(
        Player::ProcessRaycastHit(body, local, {hitOn(a, p, 5.5f), hitOn(b, p, 5.5f)}, eye, eye, true));
    EXPECT_EQ(body, BodyOf(a));
    EXPECT_NEAR((local - Vector3(0, 0, -0.5f)).Magnitude(), 0, 1e-5f);  // the struck point, forced
    // A cast that starts inside a collider counts from its start, aiming at the nearest surface point.
    a->lockOnPoint = true;
    const Vector3 begin(0, 1.4f, 6.2f);
    const Vector3 farB(0, 1.4f, 8.5f);
    // A is listed second and still wins over B, so list order matters only in a tie. The start at
    // z 6.2 lies inside A, which spans 5.5 to 6.5, hence the offset 6.2 - 6 = 0.2.
    ASSERT_TRUE(Player::ProcessRaycastHit(body, local, {hitOn(b, farB, 8.5f), hitOn(a, begin, 0)}, begin, eye,
                                          false));
    EXPECT_EQ(body, BodyOf(a));
    EXPECT_NEAR((local - Vector3(0, 0, 0.2f)).Magnitude(), 0, 1e-4f);  // inside: the start itself
    // An empty list of hits is a plain miss, reported by the return value.
    EXPECT_FALSE(Player::ProcessRaycastHit(body, local, {}, eye, eye, false));
}

TEST(Player, ManualFireFiresWhenTheLastFingerIsLifted) {
    Stage st;
    Finger finger;
    // Switches to manual firing, where lifting the last finger is the trigger and no target is
    // needed.
    st.control.fireOnUp = true;
    st.Step();
    finger.Down(st.pointers, 0, {640, 360});
    finger.Down(st.pointers, 1, {300, 200});
    for (int i = 0; i < 30; ++i) {
        st.pointers.UpdatePositions(*finger.handler);
        st.Step();
    }
    EXPECT_TRUE(st.s.bullets->Actives().empty());  // pressing and holding does not fire
    st.pointers.OnUp(0);
    st.Step();
    EXPECT_TRUE(st.s.bullets->Actives().empty());  // one finger is still down
    st.pointers.OnUp(1);
    // Called without the scene's step, so the bullet counted next can only come from the player's
    // own update.
    st.player->ManualFixedUpdate(kDt, &st.pointers, kFov, &st.control, st.s.bullets, nullptr);
    EXPECT_EQ(st.s.bullets->Actives().size(), 1u);  // in the very step of the release
}

TEST(Player, AutomaticFireNeedsALockedTargetAndAFullCannon) {
    Stage st;
    st.Step(80);  // full by now, but nothing to aim at
    ASSERT_TRUE(st.player->GetCannon(0)->EnergyFull());
    EXPECT_TRUE(st.s.bullets->Actives().empty());
    EXPECT_FALSE(st.player->HasTarget());
    // The cannon is already full, so the lock is the only condition still missing and the first
    // shot must come in the very next step.
    st.s.Target("Ahead", {0, 1.4f, 15});
    st.Step();
    EXPECT_TRUE(st.player->HasTarget());
    EXPECT_EQ(st.s.bullets->Actives().size(), 1u);
    st.Step(30);  // the burst runs out; recharging is not full yet, so no new burst
    // The burst is three bullets: one in the step of the lock and two more during these 30 steps.
    // A fourth would mean that a new burst began before the cannon was full again.
    EXPECT_EQ(st.s.bullets->Actives().size(), 3u);
    EXPECT_FALSE(st.player->GetCannon(0)->EnergyFull());
}

// The share is one divided by the number of cannons still recharging: 1/2 for two, 1 for one, and
// 0 when none is left, where the division would fail. There is no target, so neither cannon spends
// energy in between.
TEST(Player, TwoRechargingCannonsShareTheCharge) {
    Stage st({"CannonDefault", "CannonTwin"});
    Cannon* a = st.player->GetCannon(0);
    Cannon* b = st.player->GetCannon(1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(st.player->CannonNames(), (std::vector<std::string>{"CannonDefault", "CannonTwin"}));
    st.Step();
    EXPECT_FLOAT_EQ(a->ChargeRatio(), 0.5f);
    EXPECT_FLOAT_EQ(b->ChargeRatio(), 0.5f);
    EXPECT_NEAR(st.player->GetCannonEnergyRatio(), (a->EnergyRatio() + b->EnergyRatio()) / 2, 1e-6f);
    a->ForceReload();
    st.Step();
    EXPECT_FLOAT_EQ(a->ChargeRatio(), 1.0f);  // one recharging: it gets all of it
    // Both cannons report the same share, even the one that is already full.
    EXPECT_FLOAT_EQ(b->ChargeRatio(), 1.0f);
    b->ForceReload();
    st.Step();
    EXPECT_FLOAT_EQ(a->ChargeRatio(), 0.0f);
    EXPECT_FLOAT_EQ(st.player->GetCannonEnergyRatio(), 1.0f);
}

TEST(Player, DamageWeakensTheControlAndAtItsLimitTheRagdollTakesOver) {
    Stage st;
    const float limit = st.player->settings.deathDamage;
    ASSERT_GT(limit, 0);
    st.player->TakeDamage(limit / 2);
    // A hit of zero must neither kill nor change anything that matters here.
    st.player->TakeDamage(0);
    EXPECT_FALSE(st.player->Dead());
    // Shock decays; damage stays. With no shock left the controllers act at exp(-2).
    st.Step(1000);
    EXPECT_LT(st.player->Shock(), 1e-6f * limit);
    // With the damage at half its limit, exp(-2) leaves about 0.135 of the full control.
    EXPECT_NEAR(st.player->WeakeningFactor(), std::exp(-2.0f), 1e-4f);

    // Set just before the fatal hit, so that the hips can be seen to take over the body's velocity
    // when the ragdoll starts.
    st.player->Body()->SetVelocity({1, 2, 3});
    // Halving a float is exact, so the two halves add up to the limit with no rounding and the
    // comparison is tested right at its edge.
    st.player->TakeDamage(limit / 2);  // reaches the limit exactly: "greater or equal"
    EXPECT_TRUE(st.player->Dead());
    EXPECT_TRUE(st.player->bodyRoot->ActiveSelf());
    EXPECT_EQ(st.player->bodyHips->Velocity(), Vector3(1, 2, 3));
    EXPECT_FALSE(st.player->GetCannon(0)->gun->node().ActiveInHierarchy());
    EXPECT_EQ(st.player->DeadPosition(), st.player->bodyHips->WorldCenterOfMass());
    // A dead player only records its velocity; its collisions still count.
    st.player->TakeDamage(1);
    EXPECT_FLOAT_EQ(st.player->Damage(), limit + 1);
    // Read before the update, which records it. The scene is not stepped in between, so the
    // recorded value must match exactly. Asking for a body other than the player's own gives a
    // zero vector.
    Vector3 before = st.player->Body()->Velocity();
    st.player->ManualFixedUpdate(kDt, &st.pointers, kFov, &st.control, st.s.bullets, nullptr);
    EXPECT_EQ(st.player->GetVelocityBeforeHit(st.player->Body()), before);
    EXPECT_EQ(st.player->GetVelocityBeforeHit(st.player->bodyHips.Get()), Vector3());
    st.s.Step(100);  // the ragdoll falls without trouble
    EXPECT_LT(st.player->DeadPosition().y, 1.0f);
}

TEST(Player, CollisionsWithMovingBodiesHurtAndScenerySparesIt) {
    Stage st(kUnarmed);
    st.s.Step();
    // A ball thrown at the eye: its owner remembers its velocity before each step.
    engine::Node* n = st.s.scene->CreateNode("Ball");
    n->SetPosition({0, 1.4f, 3});
    auto* rb = n->AddComponent<engine::Rigidbody>();
    rb->useGravity = false;
    rb->mass = 2;
    n->AddComponent<engine::SphereCollider>()->radius = 0.2f;
    auto* owner = n->AddComponent<TestTarget>();
    owner->body = rb;
    owner->centrifugeForce = 0;
    owner->velocityAmplify = 0;
    owner->ManualStart();
    rb->SetVelocity({0, 0, -10});
    // Stops at the first damage, so later contacts do not matter. The 30 steps are a bound in case
    // the ball misses.
    for (int i = 0; i < 30 && st.player->Damage() == 0; ++i) {
        owner->ManualFixedUpdate(kDt);
        st.Step();
    }
    EXPECT_GT(st.player->Damage(), 1.0f);
    EXPECT_GT(st.player->Shock(), 0);

    Stage quiet(kUnarmed);
    // The wall's near face is at z 0.4 and the body is sent toward it at speed 3. Scenery has no
    // moving body behind it, so the damage must be exactly 0, not merely small.
    quiet.s.StaticBox("Wall", {0, 1.4f, 0.5f}, {2, 2, 0.2f});
    quiet.player->Body()->SetVelocity({0, 0, 3});
    quiet.Step(20);
    EXPECT_EQ(quiet.player->Damage(), 0);
}

TEST(Player, RecoilPushesTheBodyAndItsControllerBringsItBack) {
    Stage st({"CannonHeavy"});
    const Vector3 home = st.player->Body()->node().Position();
    // The distance measured below comes from this kick and the cannon's own shots together.
    st.player->Body()->AddForce({0, 0, -0.6f}, engine::ForceMode::Impulse);  // a heavy kick
    st.s.Target("Ahead", {0, 1.4f, 30});
    st.player->GetCannon(0)->ForceReload();
    float farthest = 0;
    for (int i = 0; i < 40; ++i) {
        st.Step();
        // The controller is already pulling back during these steps, so the largest distance is
        // kept; the last position alone could hide the push.
        farthest = std::max(farthest, (st.player->Body()->node().Position() - home).Magnitude());
    }
    EXPECT_FALSE(st.s.bullets->Actives().empty());
    EXPECT_GT(farthest, 0.01f);
    // Without a target the automatic fire ends. Further shots would keep pushing the body and it
    // could not settle at its place.
    st.s.scene->Find("Ahead")->SetActive(false);
    st.Step(250);
    EXPECT_LT((st.player->Body()->node().Position() - home).Magnitude(), 0.005f);
}

TEST(Player, ChangingACannonReplacesTheOldOne) {
    Stage st({"CannonDefault"});
    Cannon* old = st.player->GetCannon(0);
    ASSERT_NE(old, nullptr);
    // The watch is taken while the old cannon still exists. After the change the old pointer must
    // not be followed, so the watch is asked instead.
    engine::LifetimeWatch watch = old->Watch();
    st.player->ChangeCannon(0, "CannonRapid", &st.levels);
    st.s.Step();
    EXPECT_FALSE(watch.Alive());
    ASSERT_NE(st.player->GetCannon(0), nullptr);
    EXPECT_EQ(st.player->GetCannon(0)->CannonName(), "CannonRapid");
    EXPECT_EQ(st.player->CannonNames()[0], "CannonRapid");
    // An empty name clears the slot, and no levels are needed for that.
    st.player->ChangeCannon(0, "", nullptr);
    EXPECT_EQ(st.player->GetCannon(0), nullptr);
    EXPECT_FLOAT_EQ(st.player->GetCannonEnergyRatio(), 0.0f);  // no cannon: 0, not a division by zero
    EXPECT_FALSE(st.player->HasTarget());
}

TEST(Player, BadContentIsLoggedAndThePlayerPlaysOn) {
    ContentCopy content({"Player", "Cannons"});
    std::ifstream in(content.path() / "Player/Player.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = text.find("\"deathDamage\": ");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find_first_of(",\n}", at) - at, "\"deathDamage\": 0");
    content.Write("Player/Player.json", text);

    Stage st({"Nope", "CannonTwin", "CannonDefault"}, 5, content.path());
    ASSERT_NE(st.player, nullptr);
    EXPECT_TRUE(st.s.log().Contains(engine::LogType::Error, "Player.settings.deathDamage"));
    EXPECT_FLOAT_EQ(st.player->settings.deathDamage, 1);
    EXPECT_TRUE(st.s.log().Contains(engine::LogType::Error, "Cannons/Nope.json"));
    EXPECT_TRUE(st.s.log().Contains(engine::LogType::Error, "no mount for cannon slot 2"));
    EXPECT_EQ(st.player->GetCannon(0), nullptr);
    ASSERT_NE(st.player->GetCannon(1), nullptr);
    st.s.Target("Ahead", {0, 1.4f, 15});
    st.player->GetCannon(1)->ForceReload();
    st.Step(5);
    EXPECT_FALSE(st.s.bullets->Actives().empty());
    EXPECT_TRUE(std::isfinite(st.player->WeakeningFactor()));
}

}  // namespace
}  // namespace shooter_test
