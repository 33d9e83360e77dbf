#pragma once
// Room in Bullet's solver for a crowded level from the start: its work arrays grow to the exact size
// of each new largest island, one allocation at a time, while a fight builds up.
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace engine::detail {

struct SolverRoom {
    int bodies = 0, contacts = 0, rows = 0;  // rows: joint constraint rows
};

void ReserveSolverRoom(btSequentialImpulseConstraintSolver& solver, const SolverRoom& room);

}  // namespace engine::detail
