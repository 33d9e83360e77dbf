#pragma once
// Counts heap allocations made anywhere in the process while an AllocationCounter is alive.
// Under the sanitizers it listens through their allocation hook (their checks stay intact);
// otherwise the test program's global operator new counts, and so does Bullet's allocator in
// programs that link it (it allocates through malloc, which the operators never see): beneath the
// engine's pool for Bullet where the program has it, in Bullet's own hook where not.
//
// Shared by the tests and the benchmarks. Tests hold an AllocationCounter; a benchmark may set
// g_counting and read g_allocations around the part it measures. The definitions live here:
// include this header from exactly one source file per program.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TEST_SUPPORT_SANITIZER_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TEST_SUPPORT_SANITIZER_HOOK 1
#endif
#endif

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void Note() {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if defined(TEST_SUPPORT_SANITIZER_HOOK)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
void MallocHook(const volatile void*, size_t) {
    Note();
}
void FreeHook(const volatile void*) {}
const int g_installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
// Bullet allocates through malloc, which the hook sees.
const bool g_bulletCounted = true;
}  // namespace

#else

// Only programs that link Bullet define it; the others see a null address.
void btAlignedAllocSetCustom(void* (*allocFunc)(size_t), void (*freeFunc)(void*)) __attribute__((weak));
// Programs with the engine's physics give Bullet a pool; the counter then sits beneath it and sees
// what reaches the heap (a pool's refill, a large block), not blocks handed out again.
namespace engine::detail {
void SetBulletHeap(void* (*heapAlloc)(size_t), void (*heapFree)(void*)) __attribute__((weak));
}

namespace {
void* BulletAllocate(size_t size) {
    Note();
    return std::malloc(size);
}
void BulletFree(void* p) {
    std::free(p);
}
// True when the program links Bullet and its heap allocations now pass the counter.
const bool g_bulletCounted = [] {
    if (&engine::detail::SetBulletHeap != nullptr) {
        engine::detail::SetBulletHeap(BulletAllocate, BulletFree);
        return true;
    }
    if (&btAlignedAllocSetCustom == nullptr) return false;
    btAlignedAllocSetCustom(BulletAllocate, BulletFree);
    return true;
}();
}  // namespace

// Replacing the global operators lets the compiler see malloc paired with delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    Note();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align) {
    Note();
    std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

#endif

namespace test_support {

class AllocationCounter {
public:
    AllocationCounter() {
        g_allocations.store(0);
        g_counting.store(true);
    }
    ~AllocationCounter() { g_counting.store(false); }
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long Count() const { return g_allocations.load(); }
};

}  // namespace test_support
