// How hard the battles are: the automated player in normal mode with each shop vehicle, at
// each level of a band of five (kill targets = the levels the menu shows), ten seeds a level
// (1000 x level + 1 to 10), revives declined. Two players: the steady one (aiming through the sticks at a rate a
// steady thumb would, firing when on target) and the human-like one (HumanPilot: seeing only
// the screen and the radar, 0.3 s late, its aim wandering, firing when the reticle is red).
// One line per vehicle, band and player; the counters are the battles won and played, the
// mean simulated seconds a battle took and the mean kills of the battles lost. A battle may
// take 4 minutes, or 6 seconds a kill to make when that is longer. A measurement of the game's
// balance, played on request only: TS_DIFFICULTY=1 build/treadstorm_bench
// --benchmark_filter='BM_Difficulty/0/1/1$' (vehicle, first level, player); TS_DIFFICULTY=2
// also prints each battle.
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "host/AutoPlayer.h"
#include "platform/app/GameHost.h"
#include "support/GameWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace ts::bench {

namespace {

constexpr int kSeeds = 10;
constexpr int kLevelsPerBand = 5;

struct Battle {
    bool won = false;
    double seconds = 0;
    int kills = 0;
    std::string error;
};

// One battle from the menu.
Battle playOne(int vehicle, int level, std::uint64_t seed, bool humanLike) {
    GameHost host(test::gameHostConfig(seed));
    AutoplayOptions options;
    options.battles = 1;
    options.onlyMode = "normal";
    options.extras = false;
    options.humanLike = humanLike;
    options.battleLimit = std::max(240.f, 6.f * static_cast<float>(level));
    AutoPlayer player(host, options);
    player.beforeBattle = [&](int) {
        SettingsStore& store = host.world().store();
        store.setInt(ownershipKey(vehicle), 1);
        store.setInt(keys::weapon, vehicle);
        store.setInt(keys::Level, level - 1);  // the stored level; the menu shows one more
    };
    std::ostringstream out;
    Battle b;
    if (player.run(out) == 2) {
        b.error = out.str();
        return b;
    }
    if (player.reports().empty()) return b;
    const BattleReport& r = player.reports().front();
    b.won = r.outcome == "won";
    b.seconds = r.seconds;
    // A lost battle credits its kills; one left at the limit credits none, so count what the
    // battle's own counter reached.
    b.kills = r.kills;
    return b;
}

void BM_Difficulty(benchmark::State& state) {
    const char* mode = std::getenv("TS_DIFFICULTY");
    if (!mode) {
        state.SkipWithError("a long measurement: set TS_DIFFICULTY=1 to play it");
        return;
    }
    const bool verbose = std::string(mode) == "2";
    const int vehicle = static_cast<int>(state.range(0));
    const int firstLevel = static_cast<int>(state.range(1));
    const bool humanLike = state.range(2) != 0;
    for (auto _ : state) {
        int won = 0, played = 0, lost = 0, lostKills = 0;
        double seconds = 0;
        for (int level = firstLevel; level < firstLevel + kLevelsPerBand; ++level)
            for (int seed = 1; seed <= kSeeds; ++seed) {
                // A seed of its own for every battle: the fifty battles of a band are fifty
                // samples, not ten played five times over with a target a kill apart.
                Battle b = playOne(vehicle, level, static_cast<std::uint64_t>(1000 * level + seed), humanLike);
                if (!b.error.empty()) {
                    state.SkipWithError(b.error.c_str());
                    return;
                }
                if (verbose)
                    std::printf("vehicle %d level %d seed %d %s: %.1f s, %d kills\n", vehicle, level,
                                1000 * level + seed, b.won ? "won" : "lost", b.seconds, b.kills);
                won += b.won ? 1 : 0;
                if (!b.won) {
                    ++lost;
                    lostKills += b.kills;
                }
                seconds += b.seconds;
                ++played;
            }
        state.counters["won"] = won;
        state.counters["played"] = played;
        state.counters["mean_s"] = seconds / played;
        state.counters["lost_kills"] = lost > 0 ? static_cast<double>(lostKills) / lost : 0;
    }
}
// Shop index (0 starter, 1 medium, 2 first-person, 3 heavy), the band's first level, and the
// player (0 steady, 1 human-like).
BENCHMARK(BM_Difficulty)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 6, 11, 16, 21, 26, 31, 36, 41, 46, 51, 56}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

}  // namespace ts::bench
