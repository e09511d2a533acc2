// Range rules of the game's random generator.
#include "platform/core/Random.h"

namespace ts {

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    return static_cast<int>(lo + static_cast<std::int64_t>(engine_() % span));
}

float Random::range(float lo, float hi) {
    // 24 random bits over [0, 2^24] inclusive, so both ends can come up.
    std::uint64_t r = engine_() % ((1u << 24) + 1);
    float t = static_cast<float>(r) / static_cast<float>(1u << 24);
    return lo + (hi - lo) * t;
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        Vec3 p(range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

}  // namespace ts
