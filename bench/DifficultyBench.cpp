// How hard the battles are for a player who aims steadily and no better: the automated
// player (aiming through the sticks) in normal mode with each shop vehicle, at each level
// from 1 to 15 (kill targets 1 to 15), seeds 1 to 10, revives declined. One line per vehicle
// and band of five levels; the counters are the battles won and played and the mean
// simulated seconds a battle took. A measurement of the game's balance, played on request
// only (about ten minutes in all): TS_DIFFICULTY=1 build/treadstorm_bench --benchmark_filter=BM_Difficulty
#include "common/StoredKeys.h"
#include "host/AutoPlayer.h"
#include "platform/app/GameHost.h"
#include "support/GameWorld.h"
#include "common/Scenes.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace ts::bench {

namespace {

constexpr int kSeeds = 10;
constexpr int kLevelsPerBand = 5;

// One battle from the menu; true when it was won.
bool playOne(int vehicle, int level, std::uint64_t seed, double& seconds, std::string& error) {
    GameHost host(test::gameHostConfig(seed));
    AutoplayOptions options;
    options.battles = 1;
    options.onlyMode = "normal";
    options.extras = false;
    AutoPlayer player(host, options);
    player.beforeBattle = [&](int) {
        SettingsStore& store = host.world().store();
        store.setInt(ownershipKey(vehicle), 1);
        store.setInt(keys::weapon, vehicle);
        store.setInt(keys::Level, level - 1);  // the stored level; the menu shows one more
    };
    std::ostringstream out;
    if (player.run(out) == 2) {
        error = out.str();
        return false;
    }
    if (player.reports().empty()) return false;
    seconds += player.reports().front().seconds;
    return player.reports().front().outcome == "won";
}

void BM_Difficulty(benchmark::State& state) {
    if (!std::getenv("TS_DIFFICULTY")) {
        state.SkipWithError("a long measurement: set TS_DIFFICULTY=1 to play it");
        return;
    }
    const int vehicle = static_cast<int>(state.range(0));
    const int firstLevel = static_cast<int>(state.range(1));
    for (auto _ : state) {
        int won = 0, played = 0;
        double seconds = 0;
        for (int level = firstLevel; level < firstLevel + kLevelsPerBand; ++level)
            for (int seed = 1; seed <= kSeeds; ++seed) {
                std::string error;
                won += playOne(vehicle, level, static_cast<std::uint64_t>(seed), seconds, error) ? 1 : 0;
                if (!error.empty()) {
                    state.SkipWithError(error.c_str());
                    return;
                }
                ++played;
            }
        state.counters["won"] = won;
        state.counters["played"] = played;
        state.counters["mean_s"] = seconds / played;
    }
}
// Shop index (0 starter, 1 medium, 2 first-person, 3 heavy) and the band's first level.
BENCHMARK(BM_Difficulty)->ArgsProduct({{0, 1, 2, 3}, {1, 6, 11}})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace ts::bench
