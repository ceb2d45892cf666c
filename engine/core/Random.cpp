/*
 * Both draw functions take raw 32-bit outputs from one shared generator, so each call, rejected
 * draws included, shifts what later callers get.
 */
#include "engine/core/Random.h"

#include <utility>

#include "engine/services/Engine.h"

namespace qe {

namespace {
struct RandomSource {
    std::mt19937 engine{Random::kDefaultSeed};
};
}  // namespace

std::mt19937& Random::engine() {
    return Engine::current().get<RandomSource>(ServiceStage::Counters, "random").engine;
}

void Random::seed(uint32_t s) {
    engine().seed(s);
}

int Random::randomInt(int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;  // 1 .. 2^32
    std::mt19937& e = engine();
    if (span == (uint64_t(1) << 32)) return int(int64_t(lo) + int64_t(e()));
    // Rejection keeps every value equally likely.
    const uint64_t limit = ((uint64_t(1) << 32) / span) * span;
    uint64_t x;
    // For a span of 6 the limit is 4294967292, so the top four outputs are drawn again.
    do {
        x = e();
    } while (x >= limit);
    return int(int64_t(lo) + int64_t(x % span));
}

double Random::random01() {
    std::mt19937& e = engine();
    // The high 27 bits must be drawn first: swapping the two draws changes every seeded sequence.
    uint64_t hi = e() >> 5, lo = e() >> 6;  // 53 random bits
    return double(hi * 67108864u + lo) / 9007199254740992.0;
}

}  // namespace qe
