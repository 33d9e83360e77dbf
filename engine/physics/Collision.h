#pragma once
// What a contact report carries. Seen from the receiving side: "this" is the body or collider
// whose components get the call, "other" the one it touches. Pointers are valid during the call.
#include <span>

#include "engine/core/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class Node;

struct ContactPoint {
    Vector3 point;   // world position, midway between the two surfaces
    Vector3 normal;  // unit, from the other collider towards this one
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    float separation = 0;  // negative while the shapes overlap
};

struct Collision {
    Collider* collider = nullptr;    // the other collider (of the first contact)
    Rigidbody* rigidbody = nullptr;  // the other body; null for static scenery
    Node* node = nullptr;            // the other body's node, or the static collider's node
    Vector3 relativeVelocity;        // this body's velocity minus the other's, both from before the step
    std::span<const ContactPoint> contacts;

    int ContactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

}  // namespace engine
