#pragma once
// The constraint solver's innermost step, one row of a joint or contact. Bullet as packaged here
// is built without SIMD and solves rows with plain scalar code: about a fifth of a busy step.
#include <btBulletDynamicsCommon.h>

namespace engine::detail {

// Bullet's sequential impulse solver solving rows with the functions below. Bullet puts its own
// back whenever the solver mode it is given differs from the one it last saw, so the world must
// keep the default mode.
struct RowSolver final : btSequentialImpulseConstraintSolver {
    RowSolver();
};

// A row with both limits, and a row bounded only from below (contacts): on SSE2 where the
// machine has it. The portable forms do the same float operations in the same order, so the web
// build's game plays out exactly as the desktop's.
btScalar SolveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
btScalar SolveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
btScalar SolveRowPortable(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
btScalar SolveRowLowerLimitPortable(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
// A contact's split-impulse row (on the bodies' push velocities), in both forms.
btScalar SolveSplitRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
btScalar SolveSplitRowPortable(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);

}  // namespace engine::detail
