#pragma once
// Contacts of a body made of a few solids (a compound shape) against anything: each solid meets the
// other side through Bullet's own pair algorithm, as with Bullet's compound algorithm, but the
// per-solid algorithms live inside this one instead of in arrays and caches it allocates for each
// new pair. Bodies of more solids than it holds use Bullet's algorithm.
#include <btBulletCollisionCommon.h>

namespace engine::detail {

struct CompoundPairCreate final : btCollisionAlgorithmCreateFunc {
    static constexpr int kMaxSolids = 4;
    explicit CompoundPairCreate(bool swapped) { m_swapped = swapped; }
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
};

// Puts the two create functions in the dispatcher's table for every pair with a compound side.
void UseCompoundPairs(btCollisionDispatcher& dispatcher, CompoundPairCreate& compoundFirst,
                      CompoundPairCreate& compoundSecond);

}  // namespace engine::detail
