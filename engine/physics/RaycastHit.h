#pragma once
#include "engine/core/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class Node;

// One collider met by a ray or sphere cast.
struct RaycastHit {
    Vector3 point;       // world point on the collider; the cast's start for a start overlap
    Vector3 normal;      // surface normal; minus the cast direction for a start overlap
    float distance = 0;  // along the cast; 0 for a collider the sphere overlapped at its start
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's body; null for static scenery

    // The body's node when there is a body, else the collider's node.
    Node* node() const;
};

// Whether queries report trigger colliders.
enum class QueryTriggers { Collide, Ignore };

}  // namespace engine
