#include "engine/physics/detail/BulletRoom.h"

namespace engine::detail {

namespace {

// The solver keeps its arrays to itself; a derived class may name them for any solver.
struct Arrays : btSequentialImpulseConstraintSolver {
    static void Reserve(btSequentialImpulseConstraintSolver& s, const SolverRoom& room) {
        (s.*&Arrays::m_tmpSolverBodyPool).reserve(room.bodies + 1);
        (s.*&Arrays::m_tmpSolverContactConstraintPool).reserve(room.contacts);
        (s.*&Arrays::m_tmpSolverContactFrictionConstraintPool).reserve(room.contacts);
        (s.*&Arrays::m_tmpSolverNonContactConstraintPool).reserve(room.rows);
        (s.*&Arrays::m_orderTmpConstraintPool).reserve(room.contacts);
        (s.*&Arrays::m_orderFrictionConstraintPool).reserve(room.contacts);
        (s.*&Arrays::m_orderNonContactConstraintPool).reserve(room.rows);
        (s.*&Arrays::m_tmpConstraintSizesPool).reserve(room.rows);
    }
};

}  // namespace

void ReserveSolverRoom(btSequentialImpulseConstraintSolver& solver, const SolverRoom& room) {
    Arrays::Reserve(solver, room);
}

}  // namespace engine::detail
