// Effects: spawning, ageing and the particles each kind is drawn with. Particle directions
// come from a hash of the effect's own seed, so drawing never draws on the game's random
// generator and a seeded run stays the same with or without a window.
#include "platform/render/Effects.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

// Keeps a capped list of live effects and works out their billboards afresh each frame from kind,
// seed and age, so no particle is ever stored. spawn appends an effect and records it, phase adds
// game time and drops the finished, and appendBillboards turns age into t, the share of the
// lifetime that has passed, before handing each effect to the drawing function of its kind. Those
// functions take their variety from this hash of seed, particle and channel: the same three
// numbers give the same result, so a particle keeps its course from one frame to the next.
float hash01(std::uint32_t seed, std::uint32_t i, std::uint32_t k) {
    std::uint32_t h = seed ^ (i * 0x85ebca6bu) ^ (k * 0xc2b2ae35u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    // Only 24 bits are kept because a float holds them exactly: the result can be 0 but stays
    // below 1.
    return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

// A direction spread over the sphere, lifted towards +y by `lift`.
Vec3 spreadDirection(std::uint32_t seed, std::uint32_t i, float lift) {
    float z = hash01(seed, i, 0) * 2 - 1;
    float a = hash01(seed, i, 1) * 6.2831853f;
    float r = std::sqrt(std::max(0.f, 1 - z * z));
    Vec3 d{r * std::cos(a), z, r * std::sin(a)};
    // Squeezes y from -1..1 into (2 * lift - 1)..1 before normalising. With a lift of 0.55 the
    // lowest y becomes 0.1, so everything flies upwards; with 0.25 it can still be -0.5.
    d.y = d.y * (1 - lift) + lift;
    float len = glm::length(d);
    // The length can be zero: straight down with a lift of 0.5 gives y = -0.5 + 0.5 = 0 and no
    // sideways part.
    return len > 0 ? d / len : math::kUp;
}

Color mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void flash(const Effect& e, float t, std::vector<Billboard>& out) {
    float fade = 1 - t;
    out.push_back({e.position, 0.9f * e.scale * (1 - 0.3f * t), {1, 0.92f, 0.6f, fade}, true});
    for (std::uint32_t i = 0; i < 4; ++i) {
        Vec3 d = spreadDirection(e.seed, i, 0);
        out.push_back({e.position + d * (0.35f * e.scale * (0.5f + t)), 0.28f * e.scale, {1, 0.7f, 0.25f, fade}, true});
    }
}

void impact(const Effect& e, float t, std::vector<Billboard>& out) {
    float fade = 1 - t;
    float age = e.age;
    for (std::uint32_t i = 0; i < 6; ++i) {
        Vec3 d = spreadDirection(e.seed, i, 0.4f);
        // spreadDirection uses channels 0 and 1, so further values take channels from 2 up to stay
        // independent of the direction.
        float speed = 2 + 2 * hash01(e.seed, i, 2);
        // The path is a closed formula of age, not a step from the last frame, so frame rate does
        // not change it. At 0.35 s the fall is 4 * 0.35 * 0.35 = 0.49 times the scale.
        Vec3 p = e.position + d * (speed * age * e.scale) + Vec3(0, -4 * age * age * e.scale, 0);
        out.push_back({p, 0.16f * e.scale, {1, 0.8f, 0.4f, fade}, true});
    }
    out.push_back({e.position, e.scale * (0.5f + 0.5f * t), {0.55f, 0.5f, 0.45f, 0.5f * fade}, false});
}

// Takes no t because its stages are timed in seconds: a flash until 0.12, fireballs until 0.6,
// smoke from 0.15 to 0.15 + 0.95 = 1.1. That last figure is the kind's lifetime, so the two must
// change together.
void explosion(const Effect& e, std::vector<Billboard>& out) {
    const float age = e.age, s = e.scale;
    if (age < 0.12f) out.push_back({e.position, 3.2f * s, {1, 0.85f, 0.55f, 0.8f * (1 - age / 0.12f)}, true});
    if (age < 0.6f) {
        float t = age / 0.6f;
        // Fast at first, then slowing: halfway through, the fireballs have covered 0.75 of their
        // way.
        float reach = 1 - (1 - t) * (1 - t);
        for (std::uint32_t i = 0; i < 12; ++i) {
            Vec3 d = spreadDirection(e.seed, i, 0.25f);
            float dist = 2.5f * s * reach * (0.6f + 0.4f * hash01(e.seed, i, 3));
            Color c = mix({1, 0.72f, 0.3f, 0.9f}, {0.9f, 0.25f, 0.05f, 0}, t);
            out.push_back({e.position + d * dist, s * (0.9f + 1.4f * t), c, true});
        }
    }
    if (age > 0.15f) {
        float t = std::min(1.f, (age - 0.15f) / 0.95f);
        for (std::uint32_t i = 0; i < 8; ++i) {
            // The offset gives smoke other hash inputs than the fireballs, or its puffs would
            // follow the same headings.
            Vec3 d = spreadDirection(e.seed, i + 100, 0.5f);
            Vec3 p = e.position + d * (1.5f * s * t) + Vec3(0, 2 * s * t, 0);
            out.push_back({p, s * (1.2f + 1.8f * t), {0.25f, 0.23f, 0.22f, 0.6f * (1 - t)}, false});
        }
    }
}

void strike(const Effect& e, float t, std::vector<Billboard>& out) {
    const float s = e.scale;
    // The lash runs out over the first 40 per cent of the effect, then splashes at the target.
    constexpr float kOut = 0.4f;
    const float reach = std::min(1.f, t / kOut);
    const Vec3 along = e.target - e.position;
    constexpr std::uint32_t kBeads = 10;
    for (std::uint32_t i = 0; i < kBeads; ++i) {
        // The beads stay evenly spaced between the start and the tip; the last one is the tip
        // itself, and the spacing widens as reach grows.
        float f = reach * static_cast<float>(i + 1) / kBeads;
        // Zero at both ends and highest in the middle, where f = 0.5 raises the bead by 0.8 * s.
        float sag = 4 * f * (1 - f) * 0.8f * s;  // a shallow arc, like something spat
        Vec3 p = e.position + along * f + Vec3(0, sag, 0);
        float fade = t < kOut ? 1.f : 1 - (t - kOut) / (1 - kOut);
        out.push_back({p, 0.5f * s, {0.75f, 0.95f, 0.2f, 0.95f * fade}, true});
    }
    if (t >= kOut) {
        // Runs from 0 to 1 over the remaining 60 per cent, so the splash starts small and has
        // faded out when the effect ends.
        float k = (t - kOut) / (1 - kOut);
        out.push_back({e.target, (0.8f + 1.2f * k) * s, {0.7f, 1, 0.25f, 0.8f * (1 - k)}, true});
        for (std::uint32_t i = 0; i < 5; ++i) {
            Vec3 d = spreadDirection(e.seed, i, 0.3f);
            out.push_back({e.target + d * (1.2f * k * s), 0.3f * s, {0.55f, 0.8f, 0.15f, 1 - k}, true});
        }
    }
}

void burst(const Effect& e, float t, std::vector<Billboard>& out) {
    const float age = e.age, s = e.scale;
    if (age < 0.18f) out.push_back({e.position, 3.2f * s, {1, 0.7f, 0.4f, 0.9f * (1 - age / 0.18f)}, true});
    // Chunks of the body, flung up and out, falling back.
    for (std::uint32_t i = 0; i < 18; ++i) {
        Vec3 d = spreadDirection(e.seed, i, 0.55f);
        float speed = (3 + 4 * hash01(e.seed, i, 2)) * s;
        Vec3 p = e.position + d * (speed * age) + Vec3(0, -9 * age * age, 0);
        // The floor is a world height, not one relative to the effect.
        if (p.y < 0.05f) p.y = 0.05f;
        float shade = 0.5f + 0.5f * hash01(e.seed, i, 4);
        Color c{0.42f * shade, 0.2f * shade, 0.1f * shade, 1 - t * t};
        out.push_back({p, (0.3f + 0.3f * hash01(e.seed, i, 5)) * s, c, false});
    }
    // Smoke that swells and climbs.
    for (std::uint32_t i = 0; i < 8; ++i) {
        Vec3 d = spreadDirection(e.seed, i + 50, 0.7f);
        Vec3 p = e.position + d * (1.2f * s * t) + Vec3(0, 2.5f * s * t, 0);
        out.push_back({p, s * (1.2f + 2.2f * t), {0.26f, 0.24f, 0.22f, 0.65f * (1 - t)}, false});
    }
}

void fire(const Effect& e, float t, std::vector<Billboard>& out) {
    const float age = e.age, s = e.scale;
    // Full strength for most of its life, dying down over the last fifth.
    const float strength = t < 0.8f ? 1.f : 1 - (t - 0.8f) / 0.2f;
    for (std::uint32_t i = 0; i < 6; ++i) {
        // Each flame licks up and starts again at its own rate.
        float rate = 1.6f + 1.2f * hash01(e.seed, i, 6);
        // The hashed offset keeps the flames out of step. Rates from 1.6 to 2.8 make one lick last
        // between about 0.36 and 0.63 s.
        float phase = std::fmod(age * rate + hash01(e.seed, i, 7), 1.f);
        Vec3 base{(hash01(e.seed, i, 8) - 0.5f) * 1.4f * s, 0, (hash01(e.seed, i, 9) - 0.5f) * 1.4f * s};
        Vec3 p = e.position + base + Vec3(0, 0.3f * s + 1.4f * s * phase, 0);
        // Alpha reaches 0 as phase nears 1, which hides the jump back to the base.
        Color c = mix({1, 0.8f, 0.3f, 0.9f}, {0.9f, 0.25f, 0.05f, 0}, phase);
        c.a *= strength;
        out.push_back({p, s * (0.9f - 0.5f * phase), c, true});
    }
    for (std::uint32_t i = 0; i < 5; ++i) {
        // Puffs start a fifth of a cycle apart, so the column has no gaps; one climb takes 1 /
        // 0.35, about 2.9 s.
        float phase = std::fmod(age * 0.35f + static_cast<float>(i) / 5, 1.f);
        Vec3 drift{(hash01(e.seed, i, 10) - 0.5f) * 2 * phase * s, 0, (hash01(e.seed, i, 11) - 0.5f) * 2 * phase * s};
        Vec3 p = e.position + drift + Vec3(0, 1.5f * s + 6 * s * phase, 0);
        out.push_back({p, s * (1 + 2.2f * phase), {0.18f, 0.17f, 0.16f, 0.5f * (1 - phase) * strength}, false});
    }
}

}  // namespace

Effects::Effects(World& world) : world_(world) {
    live_.reserve(kMaxLive);
    // One more than is kept, because spawn appends before it removes the oldest record. live_
    // needs no spare place, since there the removal comes first.
    recent_.reserve(kRecentKept + 1);
}

// Both the removal in phase and the division in appendBillboards rely on this, so no kind may
// return 0.
float Effects::lifetime(EffectKind kind) {
    switch (kind) {
        case EffectKind::MuzzleFlash: return 0.08f;
        case EffectKind::Impact: return 0.35f;
        case EffectKind::Explosion: return 1.1f;
        case EffectKind::Strike: return 0.45f;
        case EffectKind::Burst: return 1.4f;
        case EffectKind::Fire: return 12.f;
    }
    return 0.1f;
}

void Effects::spawn(EffectKind kind, const Vec3& position, float scale) {
    if (!finite(position)) return;
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    // The list is in spawn order, so the front is the oldest, even if it is a fire with seconds
    // left to burn.
    if (live_.size() >= kMaxLive) live_.erase(live_.begin());
    nextSeed_ = nextSeed_ * 1664525u + 1013904223u;
    // The target starts as the position; spawnStrike replaces it afterwards.
    live_.push_back({kind, position, scale, 0, position, nextSeed_});
    ++counts_[static_cast<std::size_t>(kind)];
    recent_.push_back({kind, position, scale, world_.time().frameCount});
    if (recent_.size() > kRecentKept) recent_.erase(recent_.begin());
}

void Effects::spawnStrike(const Vec3& from, const Vec3& to, float scale) {
    if (!finite(to)) return;
    // spawn does not report a refusal, and the size of live_ would not show one: at the cap it
    // stays at 512 after a successful spawn too. The count rises only on success, so live_.back()
    // is surely the new strike when it has changed.
    const std::uint64_t counted = spawned(EffectKind::Strike);
    spawn(EffectKind::Strike, from, scale);
    if (spawned(EffectKind::Strike) != counted) live_.back().target = to;  // spawn appends
}

void Effects::phase(Phase p) {
    // Acting in one phase only keeps the frame's time from being added more than once.
    if (p != Phase::Input || live_.empty()) return;
    float dt = world_.time().deltaTime;
    for (Effect& e : live_) e.age += dt;
    // The survivors keep their order, which spawn needs to find the oldest at the front.
    std::erase_if(live_, [](const Effect& e) { return e.age >= lifetime(e.kind); });
}

void Effects::appendBillboards(std::vector<Billboard>& out) const {
    for (const Effect& e : live_) {
        float t = std::clamp(e.age / lifetime(e.kind), 0.f, 1.f);
        switch (e.kind) {
            case EffectKind::MuzzleFlash: flash(e, t, out); break;
            case EffectKind::Impact: impact(e, t, out); break;
            case EffectKind::Explosion: explosion(e, out); break;
            case EffectKind::Strike: strike(e, t, out); break;
            case EffectKind::Burst: burst(e, t, out); break;
            case EffectKind::Fire: fire(e, t, out); break;
        }
    }
}

}  // namespace ts
