#include <gtest/gtest.h>

#include "engine/core/Mathf.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Quaternion.h"
#include "tests/support/MathExpect.h"

using namespace engine;

namespace {

// Same rotation (q and -q are the same).
void ExpectSameRotation(Quaternion a, Quaternion b, float eps = 1e-5f) {
    // For unit quaternions the dot product is the cosine of half the angle between them, so 1e-5
    // lets through a difference of about half a degree. Operands that are not of unit length would
    // make the check meaningless.
    EXPECT_NEAR(std::fabs(Quaternion::Dot(a, b)), 1.0f, eps) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

TEST(Quaternion, AngleAxisIsLeftHandedDegrees) {
    // +90 about +Y turns forward (+Z) to right (+X); +90 about +X turns forward down.
    struct Case {
        float deg;
        Vector3 axis, in, out;
    } cases[] = {
        {90, Vector3::Up(), Vector3::Forward(), Vector3::Right()},
        {90, Vector3::Right(), Vector3::Forward(), Vector3::Down()},
        {90, Vector3::Forward(), Vector3::Right(), Vector3::Up()},
        {180, Vector3::Up(), Vector3::Right(), Vector3::Left()},
        {45, {0, 2, 0}, {1, 0, 0}, {0.70710678f, 0, -0.70710678f}},
    };
    for (const auto& c : cases) EXPECT_NEAR_V(Quaternion::AngleAxis(c.deg, c.axis) * c.in, c.out, 1e-5f);
}

TEST(Quaternion, ProductAppliesRightOperandFirst) {
    Quaternion yaw = Quaternion::AngleAxis(90, Vector3::Up());
    Quaternion pitch = Quaternion::AngleAxis(90, Vector3::Right());
    // pitch first (forward -> down), then yaw leaves down alone.
    EXPECT_NEAR_V((yaw * pitch) * Vector3::Forward(), Vector3::Down(), 1e-5f);
    // yaw first (forward -> right), then pitch leaves right alone.
    EXPECT_NEAR_V((pitch * yaw) * Vector3::Forward(), Vector3::Right(), 1e-5f);
}

TEST(Quaternion, EulerOrderIsZThenXThenY) {
    Quaternion e = Quaternion::Euler(30, 40, 50);
    Quaternion manual = Quaternion::AngleAxis(40, Vector3::Up()) *
                        Quaternion::AngleAxis(30, Vector3::Right()) *
                        Quaternion::AngleAxis(50, Vector3::Forward());
    ExpectSameRotation(e, manual);
    Vector3 back = e.EulerAngles();
    EXPECT_NEAR_V(back, {30, 40, 50}, 1e-3f);
    EXPECT_NEAR_V(Quaternion::Euler(-10, 200, 0).EulerAngles(), {350, 200, 0}, 1e-3f);
}

TEST(Quaternion, LookRotation) {
    ExpectSameRotation(Quaternion::LookRotation(Vector3::Forward()), Quaternion::Identity());
    ExpectSameRotation(Quaternion::LookRotation(Vector3::Right()), Quaternion::AngleAxis(90, Vector3::Up()));
    ExpectSameRotation(Quaternion::LookRotation({0, 0, -5}), Quaternion::AngleAxis(180, Vector3::Up()));
    // Looking straight down with up = forward: +Y ends up along +Z.
    Quaternion down = Quaternion::LookRotation(Vector3::Down(), Vector3::Forward());
    EXPECT_NEAR_V(down * Vector3::Forward(), Vector3::Down(), 1e-5f);
    EXPECT_NEAR_V(down * Vector3::Up(), Vector3::Forward(), 1e-5f);
    // A tilted up hint: forward exact, up in the plane of hint and forward.
    Quaternion q = Quaternion::LookRotation({1, 0, 1}, {0, 1, 1});
    EXPECT_NEAR_V(q * Vector3::Forward(), Vector3(1, 0, 1).Normalized(), 1e-5f);
    EXPECT_NEAR(Vector3::Dot(q * Vector3::Up(), Vector3(1, 0, 1).Normalized()), 0.0f, 1e-5f);
    EXPECT_GT((q * Vector3::Up()).y, 0.5f);
    // Degenerate inputs.
    ExpectSameRotation(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
    EXPECT_NEAR_V(Quaternion::LookRotation(Vector3::Up()) * Vector3::Forward(), Vector3::Up(), 1e-5f);
}

TEST(Quaternion, FromToRotation) {
    EXPECT_NEAR_V(Quaternion::FromToRotation(Vector3::Forward(), Vector3::Right()) * Vector3::Forward(),
                  Vector3::Right(), 1e-5f);
    ExpectSameRotation(Quaternion::FromToRotation(Vector3::Up(), Vector3::Up()), Quaternion::Identity());
    EXPECT_NEAR_V(Quaternion::FromToRotation({0, 3, 0}, {0, -1, 0}) * Vector3::Up(), Vector3::Down(), 1e-5f);
    EXPECT_NEAR_V(Quaternion::FromToRotation({1, 0, 0}, {-2, 0, 0}) * Vector3::Right(), Vector3::Left(),
                  1e-5f);
    ExpectSameRotation(Quaternion::FromToRotation(Vector3::Zero(), Vector3::Up()), Quaternion::Identity());
}

TEST(Quaternion, SlerpClampedAndUnclamped) {
    Quaternion a = Quaternion::Identity();
    Quaternion b = Quaternion::AngleAxis(90, Vector3::Up());
    ExpectSameRotation(Quaternion::Slerp(a, b, 0), a);
    ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::AngleAxis(45, Vector3::Up()));
    ExpectSameRotation(Quaternion::Slerp(a, b, 1), b);
    // Slerp stops at b for t = 2, whereas the unclamped form goes on along the same arc: 1.5 * 90
    // = 135 degrees.
    ExpectSameRotation(Quaternion::Slerp(a, b, 2), b);
    ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 1.5f), Quaternion::AngleAxis(135, Vector3::Up()));
    ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, -0.5f), Quaternion::AngleAxis(-45, Vector3::Up()));
    // Takes the short way when the operands have opposite signs.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    // Without flipping the sign of one operand, the halfway point would lie on the long arc, at
    // -135 degrees instead of 45.
    ExpectSameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::AngleAxis(45, Vector3::Up()));
}

TEST(Quaternion, InverseAndNormalisation) {
    Quaternion q = Quaternion::Euler(10, 20, 30);
    ExpectSameRotation(q * Quaternion::Inverse(q), Quaternion::Identity());
    EXPECT_EQ(Quaternion(0, 0, 0, 0).Normalized(), Quaternion::Identity());
    // Lengths as small as 1e-6 count as zero, so the result is the zero vector and not a unit
    // vector made from noise.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).Normalized(), Vector3::Zero());
    EXPECT_EQ(Vector3(0, 0, 0).Normalized(), Vector3::Zero());
}

TEST(Matrix4x4, TrsMatchesQuaternionAndInverts) {
    Quaternion r = Quaternion::Euler(15, -60, 5);
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, r, {2, 2, 2});
    Vector3 p{0.5f, -1, 4};
    EXPECT_NEAR_V(m.MultiplyPoint3x4(p), Vector3(1, 2, 3) + r * (p * 2), 1e-4f);
    EXPECT_NEAR_V(m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-4f);
}

}  // namespace
