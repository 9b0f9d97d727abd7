// The toolkit's random draws: one process-wide generator, seeded from the system unless a
// program (or a test) fixes the seed.
#pragma once

#include <cstdint>
#include <random>

class Random {
public:
    // Uniform in [minInclusive, maxExclusive); the lower bound when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    static void SetSeed(uint32_t seed) { Generator().seed(seed); }
    static std::mt19937& Generator();
};
