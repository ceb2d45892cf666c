#include "engine/core/ActionPool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace qe {

#ifdef QE_ACTION_POOL_OFF

void* ActionPool::allocate(size_t bytes) {
    return ::operator new(bytes);
}

void ActionPool::release(void* p, size_t) noexcept {
    ::operator delete(p);
}

size_t ActionPool::reservedBytes() {
    return 0;
}

#else

namespace {

constexpr size_t kGrain = 8;  // every piece is aligned to 8, enough for actions
constexpr size_t kLargest = 512;
constexpr size_t kClasses = kLargest / kGrain;
constexpr size_t kLine = 64;
// One huge page: a scene of many nodes then steps its actions without a page-table walk per
// node.
constexpr size_t kBlockBytes = 2 * 1024 * 1024;

struct FreePiece {
    FreePiece* next;
};

struct Pool {
    // Actions are made on the main thread; the lock only keeps a stray thread from corrupting
    // the lists. It is taken when an action is made or freed, never while actions run.
    std::mutex lock;
    FreePiece* free[kClasses] = {};
    char* next = nullptr;
    char* end = nullptr;
    size_t reserved = 0;
    // Never released: actions may be freed by destructors of other statics at exit.
    std::vector<char*>* blocks = new std::vector<char*>();
};

Pool& pool() {
    static Pool* p = new Pool();
    return *p;
}

char* newBlock() {
    void* b = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (!b) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(b, kBlockBytes, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(b);
}

size_t classOf(size_t bytes) {
    return (bytes + kGrain - 1) / kGrain - 1;
}

// The bytes to skip at `at` so that a piece of `size` does not straddle two cache lines: a plain
// action, stepped on its own most frames, is then one line to fetch. Larger pieces go anywhere.
size_t straddle(const char* at, size_t size) {
    size_t into = uintptr_t(at) % kLine;
    return size <= kLine && into + size > kLine ? kLine - into : 0;
}

void keep(Pool& p, char* piece, size_t bytes) {
    auto* f = reinterpret_cast<FreePiece*>(piece);
    size_t k = classOf(bytes);
    f->next = p.free[k];
    p.free[k] = f;
}

}  // namespace

void* ActionPool::allocate(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > kLargest) return ::operator new(bytes);
    Pool& p = pool();
    std::lock_guard<std::mutex> hold(p.lock);
    size_t c = classOf(bytes);
    if (FreePiece* f = p.free[c]) {
        p.free[c] = f->next;
        return f;
    }
    size_t size = (c + 1) * kGrain;
    if (size_t(p.end - p.next) < straddle(p.next, size) + size) {
        // What is left of the old block goes to the free lists of the sizes it can hold (a
        // block ends on a line, so what is left of a line stays in it).
        while (size_t(p.end - p.next) >= kGrain) {
            size_t left = size_t(p.end - p.next);
            size_t piece = left < kLargest ? left - (left % kGrain) : kLargest;
            keep(p, p.next, piece);
            p.next += piece;
        }
        char* block = newBlock();
        p.blocks->push_back(block);
        p.reserved += kBlockBytes;
        p.next = block;
        p.end = block + kBlockBytes;
    }
    // The bytes skipped are not kept for smaller pieces: those would then be handed out far
    // from the pieces made just before them.
    p.next += straddle(p.next, size);
    void* out = p.next;
    p.next += size;
    return out;
}

void ActionPool::release(void* ptr, size_t bytes) noexcept {
    if (!ptr) return;
    if (bytes == 0) bytes = 1;
    if (bytes > kLargest) {
        ::operator delete(ptr);
        return;
    }
    Pool& p = pool();
    std::lock_guard<std::mutex> hold(p.lock);
    keep(p, static_cast<char*>(ptr), bytes);
}

size_t ActionPool::reservedBytes() {
    Pool& p = pool();
    std::lock_guard<std::mutex> hold(p.lock);
    return p.reserved;
}

#endif

}  // namespace qe
