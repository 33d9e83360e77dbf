#include "engine/physics/detail/RowSolvers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::detail {

namespace {

#if defined(__SSE2__)

// Bullet built without SIMD aligns its vectors to 4 bytes only.
inline __m128 Load(const btVector3& v) {
    return _mm_loadu_ps(v.m_floats);
}

inline void Store(btVector3& v, __m128 x) {
    _mm_storeu_ps(v.m_floats, x);
}

// x + y + z of a lane-wise product sum; the fourth lane is never read.
inline float Sum3(__m128 v) {
    const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(v, y), z));
}

// The impulse the row wants before clamping, from the bodies' velocity changes so far.
inline float Wanted(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c) {
    const __m128 along =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(Load(c.m_contactNormal1), Load(a.m_deltaLinearVelocity)),
                              _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity))),
                   _mm_add_ps(_mm_mul_ps(Load(c.m_contactNormal2), Load(b.m_deltaLinearVelocity)),
                              _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity))));
    return c.m_rhs - c.m_appliedImpulse * c.m_cfm - Sum3(along) * c.m_jacDiagABInv;
}

// Adds the impulse's velocity change to a body that moves (a fixed one keeps none). The fourth
// lanes hold whatever Bullet left there: they only ever get zero added.
inline void Apply(btSolverBody& body, const btVector3& normal, const btVector3& angular, float impulse) {
    if (!body.m_originalBody) return;
    const __m128 keepXyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 j = _mm_set1_ps(impulse);
    const __m128 linear =
        _mm_and_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Load(normal), Load(body.internalGetInvMass())), j),
                              Load(body.m_linearFactor)),
                   keepXyz);
    const __m128 spin =
        _mm_and_ps(_mm_mul_ps(Load(angular), _mm_mul_ps(j, Load(body.m_angularFactor))), keepXyz);
    Store(body.m_deltaLinearVelocity, _mm_add_ps(Load(body.m_deltaLinearVelocity), linear));
    Store(body.m_deltaAngularVelocity, _mm_add_ps(Load(body.m_deltaAngularVelocity), spin));
}

#endif

}  // namespace

#if defined(__SSE2__)

btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    float delta = Wanted(a, b, c);
    const float sum = c.m_appliedImpulse + delta;
    if (sum < c.m_lowerLimit) {
        delta = c.m_lowerLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else if (sum > c.m_upperLimit) {
        delta = c.m_upperLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_upperLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    Apply(a, c.m_contactNormal1, c.m_angularComponentA, delta);
    Apply(b, c.m_contactNormal2, c.m_angularComponentB, delta);
    return delta / c.m_jacDiagABInv;
}

btScalar SolveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    float delta = Wanted(a, b, c);
    const float sum = c.m_appliedImpulse + delta;
    if (sum < c.m_lowerLimit) {
        delta = c.m_lowerLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    Apply(a, c.m_contactNormal1, c.m_angularComponentA, delta);
    Apply(b, c.m_contactNormal2, c.m_angularComponentB, delta);
    return delta / c.m_jacDiagABInv;
}

RowSolver::RowSolver() {
    m_cachedSolverMode = btContactSolverInfo().m_solverMode;
    setConstraintRowSolverGeneric(SolveRow);
    setConstraintRowSolverLowerLimit(SolveRowLowerLimit);
}

#else

namespace {
btSequentialImpulseConstraintSolver& Reference() {
    static btSequentialImpulseConstraintSolver solver;
    return solver;
}
}  // namespace

btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return Reference().getScalarConstraintRowSolverGeneric()(a, b, c);
}

btScalar SolveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return Reference().getScalarConstraintRowSolverLowerLimit()(a, b, c);
}

RowSolver::RowSolver() = default;

#endif

}  // namespace engine::detail
