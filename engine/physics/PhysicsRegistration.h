#pragma once
#include "engine/scene/ComponentRegistry.h"

namespace engine {

// Rigidbody, SphereCollider, CapsuleCollider, BoxCollider, FixedJoint, HingeJoint, CharacterJoint.
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace engine
