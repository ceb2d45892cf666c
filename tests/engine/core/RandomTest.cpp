/*
 * Draws from the engine's shared generator under fixed seeds and checks repeatability, bounds and
 * evenness. Each test seeds first, because the sequence is global state that earlier draws move
 * on.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/core/Random.h"

using namespace qe;

TEST(EngineRandom, SameSeedSameSequence) {
    Random::seed(42);
    std::vector<int> a, b;
    for (int i = 0; i < 100; ++i) a.push_back(randomInt(1, 16));
    Random::seed(42);
    for (int i = 0; i < 100; ++i) b.push_back(randomInt(1, 16));
    EXPECT_EQ(a, b);
    Random::seed(43);
    std::vector<int> c;
    for (int i = 0; i < 100; ++i) c.push_back(randomInt(1, 16));
    EXPECT_NE(a, c);
}

TEST(EngineRandom, InclusiveRangeCoversEveryValueEvenly) {
    Random::seed(7);
    std::map<int, int> counts;
    for (int i = 0; i < 50000; ++i) ++counts[randomInt(1, 5)];
    ASSERT_EQ(counts.size(), 5u);
    EXPECT_EQ(counts.begin()->first, 1);
    EXPECT_EQ(counts.rbegin()->first, 5);
    // 50000 draws over five values make 10000 each, with a standard deviation near 89, so 500
    // leaves wide room.
    for (auto& kv : counts) EXPECT_NEAR(kv.second, 10000, 500) << kv.first;
    EXPECT_EQ(randomInt(3, 3), 3);
    // Bounds given in reverse order still yield a value between them.
    int swapped = randomInt(9, 2);
    EXPECT_GE(swapped, 2);
    EXPECT_LE(swapped, 9);
    int wide = randomInt(INT32_MIN, INT32_MAX);  // full range does not overflow
    (void)wide;
    for (int i = 0; i < 1000; ++i) {
        double r = random01();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}
