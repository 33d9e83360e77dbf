#pragma once
// The scene passes walk every body, collider and joint record, each reaching a component, a node
// and a Bullet object that live apart on the heap. In a crowd those are cache misses, one after
// the other, and most of those passes' time. Asking for the records a few places ahead hides them.
#include <cstddef>

namespace engine::detail {

// Starts loading the first bytes of *p (whole cache lines) without waiting for them. Written out
// line by line and always inlined: a prefetch has no visible effect, so the compiler deletes a loop
// or a call that does nothing else.
template <size_t Bytes>
[[gnu::always_inline]] inline void PrefetchLines(const char* c) {
    __builtin_prefetch(c);
    if constexpr (Bytes > 64) PrefetchLines<Bytes - 64>(c + 64);
}
template <size_t Bytes, class T>
[[gnu::always_inline]] inline void PrefetchBytes(const T* p) {
    PrefetchLines<Bytes>(reinterpret_cast<const char*>(p));
}
template <class T>
[[gnu::always_inline]] inline void Prefetch(const T* p) {
    PrefetchLines<sizeof(T)>(reinterpret_cast<const char*>(p));
}

// How far ahead a pass over records loads: the record itself, then (once it has arrived) the
// component it points to, then that component's node.
inline constexpr size_t kAheadRecord = 12, kAheadComponent = 8, kAheadNode = 4;

}  // namespace engine::detail
