/*
 * Draws integers from a generator built on first use.
 */
#include "toolkit/utils/random.h"

std::mt19937& Random::Generator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Both ends are inclusive here: (0, 3) yields 0 to 2.
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Generator());
}
