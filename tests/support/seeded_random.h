// The tests' seeded source of random inputs: the same seed gives the same inputs on
// every machine, so a failure can be run again.
#ifndef TESTS_SUPPORT_SEEDED_RANDOM_H
#define TESTS_SUPPORT_SEEDED_RANDOM_H

#include <cstddef>
#include <cstdint>
#include <random>

struct SeededRandom {
    std::mt19937 engine;
    explicit SeededRandom(uint32_t seed) : engine(seed) {}
    // 32 random bits.
    uint32_t Bits() {
        return uint32_t(engine());
    }
    // A value below bound; 0 for a bound of 0.
    uint32_t Below(size_t bound) {
        return bound ? uint32_t(engine() % bound) : 0;
    }
    // True once in n draws, on average.
    bool OneIn(uint32_t n) {
        return Below(n) == 0;
    }
};

#endif
