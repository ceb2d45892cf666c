// The action pool: pieces asked for one after another lie one after another with nothing between
// them (but that a piece of at most a cache line never straddles two), a freed piece goes to the
// next action of its size, and making and freeing actions over and over takes no more memory. The
// sanitizer build gives each piece its own allocation, so there is nothing to check there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/ActionPool.h"
#include "engine/core/Actions.h"

namespace {

using qe::ActionPool;

qe::ActionPtr fiveInARow() {
    return qe::repeatForever(qe::sequence(qe::moveBy(0.5f, {10, 5}), qe::rotateBy(0.3f, 90),
                                          qe::scaleTo(0.2f, 1.5f), qe::moveBy(0.5f, {-10, -5}),
                                          qe::scaleTo(0.2f, 1.0f)));
}

TEST(ActionPool, PiecesFollowOneAnotherAndFreedOnesAreTakenAgain) {
    if (!ActionPool::kPooled) GTEST_SKIP() << "the sanitizer build does not pool actions";
    struct Case {
        size_t bytes;
        size_t stride;
    };
    for (const Case c : {Case{8, 8}, Case{72, 72}, Case{73, 80}, Case{512, 512}}) {
        auto* a = static_cast<char*>(ActionPool::allocate(c.bytes));
        auto* b = static_cast<char*>(ActionPool::allocate(c.bytes));
        EXPECT_EQ(uintptr_t(a) % 8, 0u) << c.bytes;
        // A new block may start between the two; then the next pair follows on.
        if (b - a != long(c.stride)) {
            a = b;
            b = static_cast<char*>(ActionPool::allocate(c.bytes));
        }
        EXPECT_EQ(b - a, long(c.stride)) << c.bytes;
        ActionPool::release(b, c.bytes);
        EXPECT_EQ(ActionPool::allocate(c.bytes), b) << c.bytes;
        ActionPool::release(b, c.bytes);
        ActionPool::release(a, c.bytes);
    }
}

TEST(ActionPool, APieceOfAtMostALineLiesInOne) {
    if (!ActionPool::kPooled) GTEST_SKIP() << "the sanitizer build does not pool actions";
    // Sizes in an order that leaves every offset within a line, over more than one block.
    const size_t sizes[] = {8, 24, 40, 56, 64, 72, 16, 48, 136, 32};
    std::vector<std::pair<char*, size_t>> taken;
    for (int i = 0; i < 40000; ++i) {
        size_t bytes = sizes[size_t(i) % 10];
        auto* p = static_cast<char*>(ActionPool::allocate(bytes));
        if (bytes <= 64) {
            ASSERT_EQ(uintptr_t(p) / 64, uintptr_t(p + bytes - 1) / 64) << bytes << " at " << i;
        }
        taken.emplace_back(p, bytes);
    }
    // No two pieces share a byte.
    std::sort(taken.begin(), taken.end());
    for (size_t i = 1; i < taken.size(); ++i)
        ASSERT_LE(taken[i - 1].first + taken[i - 1].second, taken[i].first);
    for (auto& [p, bytes] : taken) ActionPool::release(p, bytes);
}

TEST(ActionPool, AnActionTreeLiesTogetherAndMakingItAgainTakesNoMoreMemory) {
    if (!ActionPool::kPooled) GTEST_SKIP() << "the sanitizer build does not pool actions";
    qe::ActionPtr tree = fiveInARow();
    const char* lo = nullptr;
    const char* hi = nullptr;
    tree->span(lo, hi);
    ASSERT_NE(lo, nullptr);
    // Seven actions and the sequence's list, each with no header: well under 1 kB.
    EXPECT_LT(hi - lo, 1024);
    tree.reset();
    std::vector<qe::ActionPtr> many;
    for (int i = 0; i < 1000; ++i) many.push_back(fiveInARow());
    many.clear();
    const size_t reserved = ActionPool::reservedBytes();
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 1000; ++i) many.push_back(fiveInARow());
        many.clear();
    }
    EXPECT_EQ(ActionPool::reservedBytes(), reserved);
}

}  // namespace
