// Shots turn in heading toward their target, so that side-mounted barrels meet a robot close in front.
#include <cmath>

#include "game/combat/Bullet.h"
#include "game/combat/Cannon.h"
#include "game/combat/FireDirection.h"
#include "tests/game/combat/ShooterScene.h"

namespace shooter_test {
namespace {

using engine::Vector3;

float Degrees(Vector3 a, Vector3 b) {
    return std::acos(std::clamp(Vector3::Dot(a.Normalized(), b.Normalized()), -1.0f, 1.0f)) * 57.29578f;
}

TEST(FireDirection, AShotTurnsInHeadingOnlyAndNeverRoundToTheSideOrBack) {
    // A muzzle pitched 18 degrees down, as the player's eye is.
    const float pitch = 18 / 57.29578f;
    const Vector3 forward(0, -std::sin(pitch), std::cos(pitch));
    const Vector3 up(0, std::cos(pitch), std::sin(pitch));
    const Vector3 right = Vector3::Cross(up, forward);
    struct Case {
        const char* name;
        Vector3 to;          // from the muzzle to the target
        float expectedTurn;  // degrees, about the muzzle's up axis
    } cases[] = {
        {"ahead", forward * 5, 0},
        {"ahead and higher: the pitch stays the gun's", forward * 5 + up * 1.5f, 0},
        {"close in, beside the line", forward * 0.13f + right * 0.22f, 59.4f},
        {"far, the mounts' own offset", forward * 9 - right * 0.22f, 1.4f},
        {"past the most it turns", forward * 0.1f + right * 0.5f, 0},
        {"square to the side", right * 2, 0},
        {"behind", forward * -2 + right * 0.2f, 0},
        {"at the muzzle", Vector3(), 0},
    };
    for (const Case& c : cases) {
        const Vector3 d = fire_direction::TowardTarget(forward, up, c.to);
        EXPECT_NEAR(d.Magnitude(), 1, 1e-5f) << c.name;
        EXPECT_NEAR(Vector3::Dot(d, up), 0, 1e-5f) << c.name;
        EXPECT_NEAR(Degrees(d, forward), c.expectedTurn, 0.1f) << c.name;
        if (c.expectedTurn > 0) {
            // Turned to the target's side: its heading is the target's.
            const Vector3 flat = c.to - up * Vector3::Dot(c.to, up);
            EXPECT_NEAR(Degrees(d, flat), 0, 0.1f) << c.name;
        }
    }
}

// A pellet cannon on a mount beside its owner's centre, and a target on the centre line a metre past
// the muzzle: the shot leaves toward the target, where the barrel points 12 degrees beside it. With
// no target it leaves along the barrel.
TEST(FireDirection, ASideMountedCannonFiresAtATargetCloseInFront) {
    ShooterScene s;
    engine::Node* n = s.scene->CreateNode("Owner");
    n->SetPosition({0, 1.5f, 0});
    auto* owner = n->AddComponent<engine::Rigidbody>();
    owner->useGravity = false;
    owner->isKinematic = true;
    engine::Node* mount = n->AddChild("Mount");
    mount->SetLocalPosition({0.22f, -0.3f, 0.3f});
    Cannon* cannon = Cannon::Load("CannonTwin", mount);
    ASSERT_NE(cannon, nullptr);
    cannon->ManualStart(nullptr, owner, nullptr, "CannonTwin", nullptr);
    const Vector3 muzzle = cannon->gunPoint->Position();
    FakeTarget* target = s.Target("Target", {0, muzzle.y, muzzle.z + 1}, 0.1f);
    engine::Rigidbody* body = target->GetComponent<engine::Rigidbody>();

    auto heading = [](Vector3 v) { return Vector3(v.x, 0, v.z); };
    for (engine::Rigidbody* aimedAt : {body, static_cast<engine::Rigidbody*>(nullptr)}) {
        cannon->ForceReload();
        for (int i = 0; i < 20; ++i) {
            cannon->ManualFixedUpdate(kDt, false, aimedAt, {}, owner->Rotation(), s.bullets, nullptr);
            s.Step();
        }
        const size_t before = s.bullets->Actives().size();
        cannon->ManualFixedUpdate(kDt, true, aimedAt, {}, owner->Rotation(), s.bullets, nullptr);
        ASSERT_EQ(s.bullets->Actives().size(), before + 1);
        const Vector3 v = s.bullets->Actives().back()->Body()->Velocity();
        const Vector3 barrel = cannon->gunPoint->Forward();
        if (aimedAt) {
            EXPECT_NEAR(Degrees(heading(barrel), heading(body->node().Position() - muzzle)), 12.4f, 0.5f);
            EXPECT_LT(Degrees(heading(v), heading(body->node().Position() - muzzle)), 0.5f);
        } else {
            EXPECT_LT(Degrees(v, barrel), 0.1f);
        }
        // The pitch is the gun's either way.
        EXPECT_NEAR(v.Normalized().y, barrel.y, 1e-3f);
        s.Step(60);
    }
}

}  // namespace
}  // namespace shooter_test
