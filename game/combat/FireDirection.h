#pragma once

#include "engine/core/Vector3.h"

// A gun turns on its hinge in pitch only; its heading is its owner's. Mounted beside the line of
// sight, its shots would pass a robot that stands close in front of the owner, so each shot is
// turned about the gun's up axis toward the target (the barrels converge on it). The pitch stays the
// gun's, which already allows for the fall of the shot.
namespace fire_direction {

// The most a shot is turned: a target further round than this (beside or behind the muzzle) is
// left to the owner to face.
constexpr float kMaxTurnDegrees = 75;

// forward, up: the muzzle's axes (unit); to: from the muzzle to the target point.
engine::Vector3 TowardTarget(engine::Vector3 forward, engine::Vector3 up, engine::Vector3 to);

}  // namespace fire_direction
