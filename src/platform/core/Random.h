// The game's one seedable random generator, with the engine's range rules: an integer range
// excludes its upper end, a float range includes both ends.
#pragma once

#include "platform/core/Math.h"

#include <cstdint>
#include <random>

namespace ts {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { setSeed(seed); }
    void setSeed(std::uint64_t seed) {
        engine_.seed(seed);
        seed_ = seed;
    }
    std::uint64_t seed() const { return seed_; }

    // [lo, hi); lo when the range is empty.
    int range(int lo, int hi);
    // [lo, hi], both ends reachable.
    float range(float lo, float hi);
    // [0, 1] inclusive.
    float value() { return range(0.f, 1.f); }
    Vec3 insideUnitSphere();
    std::uint64_t next() { return engine_(); }

private:
    std::mt19937_64 engine_;
    std::uint64_t seed_ = 1;
};

}  // namespace ts
