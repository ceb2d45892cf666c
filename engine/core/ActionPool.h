// Where actions live. A frame steps every running action of every acting node, so the actions of
// one node are best next to each other and next to the nodes made just before and after it: the
// pool hands out memory for actions (and their small arrays) from large blocks in the order they
// are asked for, without a header per allocation, and keeps freed pieces for the next action of
// the same size. A piece of at most a cache line never straddles two: the action a node steps
// on its own most frames is then one line. Blocks are kept for the life of the process; the pool's
// size levels off at the most actions alive at once.
//
// The sanitizer build gives every piece its own allocation instead, so that it still sees an
// action that is leaked or used after it was freed.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QE_ACTION_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QE_ACTION_POOL_OFF 1
#endif
#endif

namespace qe {

class ActionPool {
  public:
#ifdef QE_ACTION_POOL_OFF
    static constexpr bool kPooled = false;
#else
    static constexpr bool kPooled = true;
#endif

    static void* allocate(size_t bytes);
    static void release(void* p, size_t bytes) noexcept;

    // Bytes of the blocks taken from the system so far (0 in the sanitizer build).
    static size_t reservedBytes();
};

// An allocator for containers that belong to actions.
template <class T>
struct ActionPoolAllocator {
    using value_type = T;
    ActionPoolAllocator() = default;
    template <class U>
    ActionPoolAllocator(const ActionPoolAllocator<U>&) {}
    static_assert(alignof(T) <= 8, "the pool aligns to 8 bytes");
    T* allocate(size_t n) { return static_cast<T*>(ActionPool::allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { ActionPool::release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const ActionPoolAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const ActionPoolAllocator<U>&) const {
        return false;
    }
};

}  // namespace qe
