// The current engine's random engine (engine/services/Engine.h), seeded with kDefaultSeed when
// made. Seeding it makes a run repeatable; the draws do not depend on the standard library's
// distributions, so a seed gives the same numbers everywhere.
#pragma once

#include <cstdint>
#include <random>

namespace qe {

class Random {
  public:
    static constexpr uint32_t kDefaultSeed = 5489u;  // std::mt19937's own default
    static std::mt19937& engine();
    static void seed(uint32_t s);
    // Uniform whole number in [lo, hi] (inclusive); lo > hi are swapped.
    static int randomInt(int lo, int hi);
    // Uniform in [0, 1).
    static double random01();
};

inline int randomInt(int lo, int hi) {
    return Random::randomInt(lo, hi);
}
inline double random01() {
    return Random::random01();
}

}  // namespace qe
