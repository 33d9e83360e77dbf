#include "engine/physics/PoseHash.h"

#include <cstring>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

struct Fnv1a {
    uint64_t value = 14695981039346656037ull;
    void Add(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            value ^= (bits >> (8 * i)) & 0xffu;
            value *= 1099511628211ull;
        }
    }
};

void HashNode(const Node& node, Fnv1a& hash, int& count) {
    if (!node.ActiveInHierarchy()) return;
    if (node.GetComponent<Rigidbody>()) {
        const Vector3 p = node.Position();
        const Quaternion r = node.Rotation();
        for (float f : {p.x, p.y, p.z, r.x, r.y, r.z, r.w}) hash.Add(f);
        ++count;
    }
    for (size_t i = 0; i < node.ChildCount(); ++i) HashNode(*node.Child(i), hash, count);
}

}  // namespace

uint64_t HashBodyPoses(const Scene& scene, int* bodyCount) {
    Fnv1a hash;
    int count = 0;
    for (size_t i = 0; i < scene.RootCount(); ++i) HashNode(*scene.Root(i), hash, count);
    if (bodyCount) *bodyCount = count;
    return hash.value;
}

}  // namespace engine
