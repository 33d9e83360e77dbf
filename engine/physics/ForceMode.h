#pragma once

namespace engine {

// How a value given to AddForce / AddTorque acts on the next step.
//   Force          mass-dependent, spread over the step:   dv = F / m * dt
//   Acceleration   mass-independent, over the step:        dv = a * dt
//   Impulse        mass-dependent, at once:                 dv = J / m
//   VelocityChange mass-independent, at once:               dv = v
// Torques use the world inertia tensor in place of the mass; Acceleration and VelocityChange
// torques ignore the inertia entirely.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

}  // namespace engine
