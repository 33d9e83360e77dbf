// The solver's row step agrees with Bullet's own scalar one on every kind of row.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/physics/detail/RowSolvers.h"

namespace {

using engine::detail::SolveRow;
using engine::detail::SolveRowLowerLimit;
using engine::detail::SolveRowLowerLimitPortable;
using engine::detail::SolveRowPortable;
using engine::detail::SolveSplitRow;
using engine::detail::SolveSplitRowPortable;

// Bullet's own split-impulse row, which it keeps to itself.
struct ScalarSolver final : btSequentialImpulseConstraintSolver {
    btSingleConstraintRowSolver Split() const { return m_resolveSplitPenetrationImpulse; }
};

struct Rows {
    std::mt19937 rng{5};
    btSphereShape shape{0.5f};
    btRigidBody moving{btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &shape)};

    float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    btVector3 V(float r = 1) { return {U(-r, r), U(-r, r), U(-r, r)}; }

    btSolverBody Body(bool fixed) {
        btSolverBody b;
        b.m_worldTransform.setIdentity();
        b.m_deltaLinearVelocity = V();
        b.m_deltaAngularVelocity = V();
        b.m_pushVelocity = V();
        b.m_turnVelocity = V();
        b.m_angularFactor = btVector3(1, 1, 1);
        b.m_linearFactor = fixed ? btVector3(0, 0, 0) : btVector3(1, U(0, 1) < 0.2f ? 0 : 1, 1);
        b.m_invMass = fixed ? btVector3(0, 0, 0) : btVector3(1, 1, 1) * U(0.2f, 3);
        b.m_originalBody = fixed ? nullptr : &moving;
        return b;
    }

    btSolverConstraint Row(float applied, float lower, float upper) {
        btSolverConstraint c;
        c.m_contactNormal1 = V().normalized();
        c.m_contactNormal2 = -c.m_contactNormal1;
        c.m_relpos1CrossNormal = V(0.5f);
        c.m_relpos2CrossNormal = V(0.5f);
        c.m_angularComponentA = V(2);
        c.m_angularComponentB = V(2);
        c.m_appliedImpulse = applied;
        c.m_jacDiagABInv = U(0.1f, 2);
        c.m_rhs = U(-3, 3);
        c.m_cfm = U(0, 0.1f);
        c.m_lowerLimit = lower;
        c.m_upperLimit = upper;
        return c;
    }
};

void ExpectNear(const btVector3& a, const btVector3& b) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-5f * (1 + std::fabs(b[i])));
}

// Free rows, rows pushed against either limit, contact rows, against a fixed body or another
// moving one: the impulse kept and both bodies' velocity changes match the reference.
TEST(RowSolver, MatchesTheScalarReferenceOnEveryKindOfRow) {
    Rows r;
    btSequentialImpulseConstraintSolver reference;
    for (int i = 0; i < 400; ++i) {
        const bool lowerOnly = i % 2 == 1;
        const bool fixedB = i % 5 == 0;
        // Tight limits make the clamps bite often; wide ones leave the row free.
        const float bound = i % 3 == 0 ? 0.05f : 50.0f;
        const float applied = r.U(-bound, bound);
        btSolverConstraint c = r.Row(applied, lowerOnly ? 0.0f : -bound, bound);
        if (lowerOnly) c.m_appliedImpulse = std::fabs(applied);
        btSolverBody a = r.Body(false), b = r.Body(fixedB);
        btSolverBody a2 = a, b2 = b, a3 = a, b3 = b;
        btSolverConstraint c2 = c, c3 = c;
        const btScalar got = lowerOnly ? SolveRowLowerLimit(a, b, c) : SolveRow(a, b, c);
        const btScalar want = lowerOnly ? reference.getScalarConstraintRowSolverLowerLimit()(a2, b2, c2)
                                        : reference.getScalarConstraintRowSolverGeneric()(a2, b2, c2);
        EXPECT_NEAR(got, want, 1e-4f * (1 + std::fabs(want))) << i;
        EXPECT_NEAR(c.m_appliedImpulse, c2.m_appliedImpulse, 1e-5f * (1 + std::fabs(c2.m_appliedImpulse)))
            << i;
        ExpectNear(a.m_deltaLinearVelocity, a2.m_deltaLinearVelocity);
        ExpectNear(a.m_deltaAngularVelocity, a2.m_deltaAngularVelocity);
        ExpectNear(b.m_deltaLinearVelocity, b2.m_deltaLinearVelocity);
        ExpectNear(b.m_deltaAngularVelocity, b2.m_deltaAngularVelocity);
        // A fixed body never takes a velocity change (b3 is still the row's starting state).
        if (fixedB) {
            EXPECT_EQ(b.m_deltaLinearVelocity, b3.m_deltaLinearVelocity);
        }
        // The portable form, which the web build runs, gives the very same floats.
        const btScalar portable =
            lowerOnly ? SolveRowLowerLimitPortable(a3, b3, c3) : SolveRowPortable(a3, b3, c3);
        EXPECT_EQ(got, portable) << i;
        EXPECT_EQ(c.m_appliedImpulse, c3.m_appliedImpulse) << i;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(a.m_deltaLinearVelocity[k], a3.m_deltaLinearVelocity[k]) << i;
            EXPECT_EQ(a.m_deltaAngularVelocity[k], a3.m_deltaAngularVelocity[k]) << i;
            EXPECT_EQ(b.m_deltaLinearVelocity[k], b3.m_deltaLinearVelocity[k]) << i;
            EXPECT_EQ(b.m_deltaAngularVelocity[k], b3.m_deltaAngularVelocity[k]) << i;
        }
    }
}

// Split-impulse rows push contacts apart by position: against a fixed body or another moving
// one, with the lower limit biting or not, and with nothing to correct.
TEST(RowSolver, SplitImpulseRowsMatchTheScalarReferenceAndThePortableForm) {
    Rows r;
    ScalarSolver reference;
    for (int i = 0; i < 300; ++i) {
        btSolverConstraint c = r.Row(0, 0, 1e30f);
        c.m_appliedPushImpulse = i % 3 == 0 ? 0.0f : r.U(0, 0.2f);
        c.m_rhsPenetration = i % 7 == 0 ? 0.0f : r.U(-1, 2);
        btSolverBody a = r.Body(false), b = r.Body(i % 4 == 0);
        btSolverBody a2 = a, b2 = b, a3 = a, b3 = b;
        btSolverConstraint c2 = c, c3 = c;
        const btScalar got = SolveSplitRow(a, b, c);
        const btScalar want = reference.Split()(a2, b2, c2);
        EXPECT_NEAR(got, want, 1e-4f * (1 + std::fabs(want))) << i;
        EXPECT_NEAR(c.m_appliedPushImpulse, c2.m_appliedPushImpulse,
                    1e-5f * (1 + std::fabs(c2.m_appliedPushImpulse)))
            << i;
        ExpectNear(a.m_pushVelocity, a2.m_pushVelocity);
        ExpectNear(a.m_turnVelocity, a2.m_turnVelocity);
        ExpectNear(b.m_pushVelocity, b2.m_pushVelocity);
        ExpectNear(b.m_turnVelocity, b2.m_turnVelocity);
        // Velocity changes are not a split row's business.
        EXPECT_EQ(a.m_deltaLinearVelocity, a3.m_deltaLinearVelocity);
        const btScalar portable = SolveSplitRowPortable(a3, b3, c3);
        EXPECT_EQ(got, portable) << i;
        EXPECT_EQ(c.m_appliedPushImpulse, c3.m_appliedPushImpulse) << i;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(a.m_pushVelocity[k], a3.m_pushVelocity[k]) << i;
            EXPECT_EQ(a.m_turnVelocity[k], a3.m_turnVelocity[k]) << i;
            EXPECT_EQ(b.m_pushVelocity[k], b3.m_pushVelocity[k]) << i;
            EXPECT_EQ(b.m_turnVelocity[k], b3.m_turnVelocity[k]) << i;
        }
    }
}

}  // namespace
