#pragma once
// Bullet's small blocks (box-tree nodes, pair records, shapes) from free lists per size class, so a
// running level that frees and takes them again, as bodies move between the box trees, never reaches
// the heap. Blocks come from chunks taken up front (ReserveBulletBlocks); an empty free list takes a
// new chunk from the heap, and blocks above the largest class go to the heap directly.
//
// Bullet's allocator hook is one per process, so this pool is too: it is installed on first use and
// stays installed (Bullet may free a block long after the world that took it is gone). Its chunks
// are kept for the process's life. Calls are serialised: loader threads build shapes too.
#include <cstddef>

namespace engine::detail {

// The heap beneath the pool: chunks, large blocks and blocks Bullet took before the pool was
// installed all come back through heapFree, so the pair must be malloc-compatible. malloc and free
// unless told; a test's counter puts its counting pair here to see every real heap allocation.
void SetBulletHeap(void* (*heapAlloc)(size_t), void (*heapFree)(void*));

// Installs the pool into Bullet (once) and makes sure `count` Bullet objects of `objectBytes` each
// (aligned to 16, as Bullet asks) can be taken without the heap.
void ReserveBulletBlocks(size_t objectBytes, int count);

// How many Bullet objects of `objectBytes` the pool can give before it reaches the heap again.
int FreeBulletBlocks(size_t objectBytes);

}  // namespace engine::detail
