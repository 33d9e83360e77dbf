#pragma once
// A parked object's box leaves the broadphase tree, so no tree pass, pair search or query meets it
// while it is off. Bullet's own remove and insert free and allocate tree nodes; these keep the box's
// leaf and the inner node it leaves behind, so parking and coming back allocate nothing.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace engine::detail {

// Inner nodes taken out of a tree, waiting to hold a box coming back (linked through parent).
struct SpareTreeNodes {
    btDbvtNode* first = nullptr;
    ~SpareTreeNodes();
};

// Takes the proxy's box out of its tree and its stage list. Its pairs must be gone already.
void TakeOutOfTree(btDbvtBroadphase& broadphase, btDbvtProxy& proxy, SpareTreeNodes& spare);
// Puts a box taken out back into the moving tree, where it was.
void PutBackInTree(btDbvtBroadphase& broadphase, btDbvtProxy& proxy, SpareTreeNodes& spare);

}  // namespace engine::detail
