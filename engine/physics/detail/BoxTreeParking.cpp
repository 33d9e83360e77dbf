#include "engine/physics/detail/BoxTreeParking.h"

#include <LinearMath/btAlignedAllocator.h>

#include "engine/physics/detail/WorldImpl.h"

namespace engine::detail {

namespace {

int ChildIndex(const btDbvtNode& parent, const btDbvtNode* child) {
    return parent.childs[1] == child ? 1 : 0;
}

// Box volumes from n up, after a child of n shrank: stops where a box stays as it was.
void ShrinkUp(btDbvtNode* n) {
    for (; n; n = n->parent) {
        const btDbvtVolume before = n->volume;
        Merge(n->childs[0]->volume, n->childs[1]->volume, n->volume);
        if (!NotEqual(before, n->volume)) break;
    }
}

// Box volumes from n up, after a child of n grew: stops where a box already holds its child.
void GrowUp(btDbvtNode* n, const btDbvtNode* child) {
    for (; n; child = n, n = n->parent) {
        if (n->volume.Contain(child->volume)) break;
        Merge(n->childs[0]->volume, n->childs[1]->volume, n->volume);
    }
}

void Unlink(btDbvtProxy& proxy, btDbvtProxy*& list) {
    if (proxy.links[0])
        proxy.links[0]->links[1] = proxy.links[1];
    else
        list = proxy.links[1];
    if (proxy.links[1]) proxy.links[1]->links[0] = proxy.links[0];
    proxy.links[0] = proxy.links[1] = nullptr;
}

void Link(btDbvtProxy& proxy, btDbvtProxy*& list) {
    proxy.links[0] = nullptr;
    proxy.links[1] = list;
    if (list) list->links[0] = &proxy;
    list = &proxy;
}

}  // namespace

SpareTreeNodes::~SpareTreeNodes() {
    while (first) {
        btDbvtNode* next = first->parent;
        btAlignedFree(first);
        first = next;
    }
}

void TakeOutOfTree(btDbvtBroadphase& broadphase, btDbvtProxy& proxy, SpareTreeNodes& spare) {
    const bool resting = proxy.stage == btDbvtBroadphase::STAGECOUNT;
    btDbvt& tree = broadphase.m_sets[resting ? 1 : 0];
    Unlink(proxy, broadphase.m_stageRoots[proxy.stage]);
    btDbvtNode* leaf = proxy.leaf;
    --tree.m_leaves;
    btDbvtNode* inner = leaf->parent;
    leaf->parent = nullptr;
    if (!inner) {
        tree.m_root = nullptr;
        return;
    }
    // The sibling takes the inner node's place; the inner node is kept for the way back.
    btDbvtNode* sibling = inner->childs[1 - ChildIndex(*inner, leaf)];
    btDbvtNode* above = inner->parent;
    sibling->parent = above;
    if (above) {
        above->childs[ChildIndex(*above, inner)] = sibling;
        ShrinkUp(above);
    } else {
        tree.m_root = sibling;
    }
    inner->parent = spare.first;
    spare.first = inner;
}

void PutBackInTree(btDbvtBroadphase& broadphase, btDbvtProxy& proxy, SpareTreeNodes& spare) {
    btDbvt& tree = broadphase.m_sets[0];
    btDbvtNode* leaf = proxy.leaf;
    leaf->volume = btDbvtVolume::FromMM(proxy.m_aabbMin, proxy.m_aabbMax);
    proxy.stage = broadphase.m_stageCurrent;
    Link(proxy, broadphase.m_stageRoots[proxy.stage]);
    ++tree.m_leaves;
    if (!tree.m_root) {
        tree.m_root = leaf;
        leaf->parent = nullptr;
        return;
    }
    // Down to the leaf nearer to the box at each split; the box and that leaf share a new inner node.
    btDbvtNode* at = tree.m_root;
    while (at->isinternal())
        at = at->childs[Select(leaf->volume, at->childs[0]->volume, at->childs[1]->volume)];
    btDbvtNode* inner = spare.first;
    if (inner)
        spare.first = inner->parent;
    else  // only after a box that was alone in its tree left it
        inner = static_cast<btDbvtNode*>(btAlignedAlloc(sizeof(btDbvtNode), 16));
    btDbvtNode* above = at->parent;
    inner->parent = above;
    inner->childs[0] = at;
    inner->childs[1] = leaf;
    Merge(at->volume, leaf->volume, inner->volume);
    at->parent = inner;
    leaf->parent = inner;
    if (above) {
        above->childs[ChildIndex(*above, at)] = inner;
        GrowUp(above, inner);
    } else {
        tree.m_root = inner;
    }
}

}  // namespace engine::detail

namespace engine {

int PhysicsWorld::BoxCount() const {
    return impl_->broadphase.m_sets[0].m_leaves + impl_->broadphase.m_sets[1].m_leaves;
}

}  // namespace engine
