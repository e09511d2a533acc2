// Effects: short-lived visual effects that game code sets off - muzzle flashes, impacts,
// explosions, strikes from one point to another, bursts of debris and smoke, and fires that
// burn on for a while - as `world.service<Effects>().spawnExplosion(position)`. Each lives for a
// fixed span of game time (so it stands still while the game is paused) and is drawn as a
// few billboards. Headless runs keep the same record of what was spawned, for tests.
#pragma once

#include "platform/core/World.h"
#include "platform/render/RenderFrame.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ts {

enum class EffectKind : int { MuzzleFlash, Impact, Explosion, Strike, Burst, Fire };
inline constexpr int kEffectKindCount = 6;

struct Effect {
    EffectKind kind = EffectKind::MuzzleFlash;
    Vec3 position{0, 0, 0};
    float scale = 1;
    float age = 0;           // game seconds since it was spawned
    Vec3 target{0, 0, 0};    // where a strike lands; the position itself for the other kinds
    std::uint32_t seed = 0;  // spreads its particles; the game's random numbers stay untouched
};

struct EffectRecord {
    EffectKind kind;
    Vec3 position;
    float scale;
    std::int64_t frame;  // the world's frame count when it was spawned
};

class Effects : public Service {
public:
    static constexpr std::size_t kMaxLive = 512;  // beyond this the oldest go first
    static constexpr std::size_t kRecentKept = 64;

    explicit Effects(World& world);

    void spawnFlash(const Vec3& position, float scale = 1) { spawn(EffectKind::MuzzleFlash, position, scale); }
    void spawnImpact(const Vec3& position, float scale = 1) { spawn(EffectKind::Impact, position, scale); }
    void spawnExplosion(const Vec3& position, float scale = 1) { spawn(EffectKind::Explosion, position, scale); }
    // A lash from `from` that reaches `to` within a quarter of a second and splashes there.
    void spawnStrike(const Vec3& from, const Vec3& to, float scale = 1);
    // Debris flung out and smoke rising, where something was blown apart.
    void spawnBurst(const Vec3& position, float scale = 1) { spawn(EffectKind::Burst, position, scale); }
    // Flames and a column of smoke that burn for several seconds, as on a wreck.
    void spawnFire(const Vec3& position, float scale = 1) { spawn(EffectKind::Fire, position, scale); }
    // A scale that is not positive and finite counts as 1; a position that is not finite
    // spawns nothing (and is not recorded).
    void spawn(EffectKind kind, const Vec3& position, float scale = 1);

    // Game seconds an effect of that kind lasts.
    static float lifetime(EffectKind kind);

    const std::vector<Effect>& live() const { return live_; }
    std::uint64_t spawned(EffectKind kind) const { return counts_[static_cast<std::size_t>(kind)]; }
    // The most recent spawns, oldest first.
    const std::vector<EffectRecord>& recent() const { return recent_; }

    // The billboards of every live effect at its current age.
    void appendBillboards(std::vector<Billboard>& out) const;

    // Input phase: ages the effects by the frame's game time and drops the finished ones.
    void phase(Phase p) override;
    // A new scene starts without the old one's effects.
    void sceneLoaded() override { live_.clear(); }

private:
    World& world_;
    std::vector<Effect> live_;
    std::array<std::uint64_t, kEffectKindCount> counts_{};
    std::vector<EffectRecord> recent_;  // kept at its capacity: a battle frame allocates nothing
    std::uint32_t nextSeed_ = 0x9e3779b9u;
};

}  // namespace ts
