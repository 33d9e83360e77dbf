/*
 * Registers the concrete physics components with the given registry; the abstract bases Collider
 * and Joint are absent because they cannot be instantiated on their own.
 */
#include "engine/physics/PhysicsRegistration.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void RegisterPhysicsComponents(ComponentRegistry& registry) {
    registry.Register<Rigidbody>();
    registry.Register<SphereCollider>();
    registry.Register<CapsuleCollider>();
    registry.Register<BoxCollider>();
    registry.Register<FixedJoint>();
    registry.Register<HingeJoint>();
    registry.Register<CharacterJoint>();
}

}  // namespace engine
