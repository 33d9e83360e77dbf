#include "engine/physics/detail/RowSolvers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::detail {

namespace {

// Each form gives: the velocity along the row, from the bodies' velocity changes so far; and the
// velocity change of an impulse added to a body that moves (a fixed one takes none). Velocity rows
// work on the bodies' velocity changes, split-impulse rows on their separate push velocities.
using BodyVector = btVector3 btSolverBody::*;

struct Portable {
    template <BodyVector kLinear, BodyVector kAngular>
    static float Along(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c) {
        float along[3];
        for (int i = 0; i < 3; ++i)
            along[i] =
                (c.m_contactNormal1[i] * (a.*kLinear)[i] + c.m_relpos1CrossNormal[i] * (a.*kAngular)[i]) +
                (c.m_contactNormal2[i] * (b.*kLinear)[i] + c.m_relpos2CrossNormal[i] * (b.*kAngular)[i]);
        return (along[0] + along[1]) + along[2];
    }
    template <BodyVector kLinear, BodyVector kAngular>
    static void Apply(btSolverBody& body, const btVector3& normal, const btVector3& angular, float impulse) {
        if (!body.m_originalBody) return;
        for (int i = 0; i < 3; ++i) {
            (body.*kLinear)[i] += ((normal[i] * body.m_invMass[i]) * impulse) * body.m_linearFactor[i];
            (body.*kAngular)[i] += angular[i] * (impulse * body.m_angularFactor[i]);
        }
    }
};

#if defined(__SSE2__)

// Bullet built without SIMD aligns its vectors to 4 bytes only.
inline __m128 Load(const btVector3& v) {
    return _mm_loadu_ps(v.m_floats);
}

// Writes the fourth float too, hence the masking in Apply.
inline void Store(btVector3& v, __m128 x) {
    _mm_storeu_ps(v.m_floats, x);
}

struct Sse2 {
    template <BodyVector kLinear, BodyVector kAngular>
    static float Along(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c) {
        const __m128 along =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(Load(c.m_contactNormal1), Load(a.*kLinear)),
                                  _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.*kAngular))),
                       _mm_add_ps(_mm_mul_ps(Load(c.m_contactNormal2), Load(b.*kLinear)),
                                  _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.*kAngular))));
        const __m128 y = _mm_shuffle_ps(along, along, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 z = _mm_shuffle_ps(along, along, _MM_SHUFFLE(2, 2, 2, 2));
        return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(along, y), z));
    }
    // The fourth lanes hold whatever Bullet left there: they only ever get zero added.
    template <BodyVector kLinear, BodyVector kAngular>
    static void Apply(btSolverBody& body, const btVector3& normal, const btVector3& angular, float impulse) {
        if (!body.m_originalBody) return;
        const __m128 keepXyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
        const __m128 j = _mm_set1_ps(impulse);
        const __m128 linear =
            _mm_and_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Load(normal), Load(body.m_invMass)), j),
                                  Load(body.m_linearFactor)),
                       keepXyz);
        const __m128 spin =
            _mm_and_ps(_mm_mul_ps(Load(angular), _mm_mul_ps(j, Load(body.m_angularFactor))), keepXyz);
        Store(body.*kLinear, _mm_add_ps(Load(body.*kLinear), linear));
        Store(body.*kAngular, _mm_add_ps(Load(body.*kAngular), spin));
    }
};
using Fast = Sse2;

#else
using Fast = Portable;
#endif

constexpr BodyVector kDeltaV = &btSolverBody::m_deltaLinearVelocity;
constexpr BodyVector kDeltaW = &btSolverBody::m_deltaAngularVelocity;
constexpr BodyVector kPushV = &btSolverBody::m_pushVelocity;
constexpr BodyVector kPushW = &btSolverBody::m_turnVelocity;

template <class Form, bool kUpperLimit>
btScalar Solve(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    float delta = c.m_rhs - c.m_appliedImpulse * c.m_cfm -
                  Form::template Along<kDeltaV, kDeltaW>(a, b, c) * c.m_jacDiagABInv;
    const float sum = c.m_appliedImpulse + delta;
    if (sum < c.m_lowerLimit) {
        delta = c.m_lowerLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else if (kUpperLimit && sum > c.m_upperLimit) {
        delta = c.m_upperLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_upperLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    Form::template Apply<kDeltaV, kDeltaW>(a, c.m_contactNormal1, c.m_angularComponentA, delta);
    Form::template Apply<kDeltaV, kDeltaW>(b, c.m_contactNormal2, c.m_angularComponentB, delta);
    return delta / c.m_jacDiagABInv;
}

// A contact's split-impulse row: pushes the bodies apart by position only (a row with nothing to
// correct is left alone).
template <class Form>
btScalar SolveSplit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    if (c.m_rhsPenetration == 0) return 0;
    float delta = c.m_rhsPenetration - c.m_appliedPushImpulse * c.m_cfm -
                  Form::template Along<kPushV, kPushW>(a, b, c) * c.m_jacDiagABInv;
    const float sum = c.m_appliedPushImpulse + delta;
    if (sum < c.m_lowerLimit) {
        delta = c.m_lowerLimit - c.m_appliedPushImpulse;
        c.m_appliedPushImpulse = c.m_lowerLimit;
    } else {
        c.m_appliedPushImpulse = sum;
    }
    Form::template Apply<kPushV, kPushW>(a, c.m_contactNormal1, c.m_angularComponentA, delta);
    Form::template Apply<kPushV, kPushW>(b, c.m_contactNormal2, c.m_angularComponentB, delta);
    return delta / c.m_jacDiagABInv;
}

}  // namespace

btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return Solve<Fast, true>(a, b, c);
}

btScalar SolveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return Solve<Fast, false>(a, b, c);
}

// Skips Fast, so a build with SSE2 can run both forms side by side; without SSE2 this does the
// same as SolveRow.
btScalar SolveRowPortable(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return Solve<Portable, true>(a, b, c);
}

btScalar SolveRowLowerLimitPortable(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return Solve<Portable, false>(a, b, c);
}

btScalar SolveSplitRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return SolveSplit<Fast>(a, b, c);
}

btScalar SolveSplitRowPortable(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return SolveSplit<Portable>(a, b, c);
}

RowSolver::RowSolver() {
    m_cachedSolverMode = btContactSolverInfo().m_solverMode;
    setConstraintRowSolverGeneric(SolveRow);
    setConstraintRowSolverLowerLimit(SolveRowLowerLimit);
    m_resolveSplitPenetrationImpulse = SolveSplitRow;
}

}  // namespace engine::detail
