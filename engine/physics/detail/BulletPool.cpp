#include "engine/physics/detail/BulletPool.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace engine::detail {

namespace {

constexpr size_t kGrain = 16;  // block sizes step by this; every block is aligned to it
constexpr int kClasses = 16;   // up to 256 bytes; larger blocks go to the heap
constexpr size_t kLargest = kGrain * kClasses;
constexpr size_t kRefillBytes = 8192;  // one heap allocation when a free list runs dry
constexpr int kMaxChunks = 4096;

struct FreeBlock {
    FreeBlock* next;
};

struct Chunk {
    char* begin;
    char* end;
    int sizeClass;
};

class Pool {
public:
    void* Allocate(size_t size) {
        if (size > kLargest) return heapAlloc_(size);
        const int c = ClassOf(size);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!free_[c] && !Refill(c, std::max<int>(1, static_cast<int>(kRefillBytes / BlockBytes(c)))))
            return heapAlloc_(BlockBytes(c));
        FreeBlock* b = free_[c];
        free_[c] = b->next;
        --freeCount_[c];
        return b;
    }

    void Free(void* p) {
        if (!p) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (const Chunk* chunk = Find(static_cast<char*>(p))) {
                auto* b = static_cast<FreeBlock*>(p);
                b->next = free_[chunk->sizeClass];
                free_[chunk->sizeClass] = b;
                ++freeCount_[chunk->sizeClass];
                return;
            }
        }
        heapFree_(p);
    }

    void Reserve(size_t rawBytes, int count) {
        Install();
        if (rawBytes > kLargest || count <= 0) return;
        const int c = ClassOf(rawBytes);
        std::lock_guard<std::mutex> lock(mutex_);
        if (freeCount_[c] < count) Refill(c, count - freeCount_[c]);
    }

    int FreeCount(size_t rawBytes) {
        if (rawBytes > kLargest) return 0;
        std::lock_guard<std::mutex> lock(mutex_);
        return freeCount_[ClassOf(rawBytes)];
    }

    void SetHeap(void* (*heapAlloc)(size_t), void (*heapFree)(void*)) {
        std::lock_guard<std::mutex> lock(mutex_);
        heapAlloc_ = heapAlloc ? heapAlloc : std::malloc;
        heapFree_ = heapFree ? heapFree : std::free;
    }

    void Install() {
        std::call_once(installed_, [] { btAlignedAllocSetCustom(AllocateHook, FreeHook); });
    }

private:
    static void* AllocateHook(size_t size);
    static void FreeHook(void* p);

    static int ClassOf(size_t size) {
        return static_cast<int>((std::max<size_t>(size, 1) + kGrain - 1) / kGrain) - 1;
    }
    static size_t BlockBytes(int c) { return static_cast<size_t>(c + 1) * kGrain; }

    // Takes one chunk of `blocks` blocks for class c from the heap; false when the chunk table is full
    // or the heap says no.
    bool Refill(int c, int blocks) {
        if (chunkCount_ == kMaxChunks) return false;
        const size_t bytes = BlockBytes(c);
        auto* mem = static_cast<char*>(heapAlloc_(bytes * static_cast<size_t>(blocks)));
        if (!mem) return false;
        Chunk chunk{mem, mem + bytes * static_cast<size_t>(blocks), c};
        Chunk* at = std::upper_bound(chunks_, chunks_ + chunkCount_, mem,
                                     [](const char* p, const Chunk& k) { return p < k.begin; });
        std::move_backward(at, chunks_ + chunkCount_, chunks_ + chunkCount_ + 1);
        *at = chunk;
        ++chunkCount_;
        for (int i = blocks - 1; i >= 0; --i) {
            auto* b = reinterpret_cast<FreeBlock*>(mem + bytes * static_cast<size_t>(i));
            b->next = free_[c];
            free_[c] = b;
        }
        freeCount_[c] += blocks;
        return true;
    }

    const Chunk* Find(const char* p) const {
        const Chunk* at = std::upper_bound(chunks_, chunks_ + chunkCount_, p,
                                           [](const char* q, const Chunk& k) { return q < k.begin; });
        if (at == chunks_) return nullptr;
        --at;
        return p < at->end ? at : nullptr;
    }

    std::mutex mutex_;
    std::once_flag installed_;
    void* (*heapAlloc_)(size_t) = std::malloc;
    void (*heapFree_)(void*) = std::free;
    FreeBlock* free_[kClasses] = {};
    int freeCount_[kClasses] = {};
    Chunk chunks_[kMaxChunks] = {};  // sorted by address
    int chunkCount_ = 0;
};

// Constant-initialised: a test's counter may set the heap from its own static initialisation.
constinit Pool g_pool;

void* Pool::AllocateHook(size_t size) {
    return g_pool.Allocate(size);
}
void Pool::FreeHook(void* p) {
    g_pool.Free(p);
}

// Bullet's own aligned wrapper adds room for the alignment and a back pointer before it calls us.
size_t RawBytes(size_t objectBytes) {
    return objectBytes + sizeof(void*) + 15;
}

}  // namespace

void SetBulletHeap(void* (*heapAlloc)(size_t), void (*heapFree)(void*)) {
    g_pool.SetHeap(heapAlloc, heapFree);
    g_pool.Install();
}

void ReserveBulletBlocks(size_t objectBytes, int count) {
    g_pool.Reserve(RawBytes(objectBytes), count);
}

int FreeBulletBlocks(size_t objectBytes) {
    return g_pool.FreeCount(RawBytes(objectBytes));
}

}  // namespace engine::detail
