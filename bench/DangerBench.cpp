// How soon danger reaches a player who does nothing, and how long it takes to wear them
// down: the real Battlefield scene from its start button, the starter vehicle standing idle
// at its start position, one run per seed (1 to 10). The counters, in simulated seconds:
//   warn_min, warn_mean - from the first chasing enemy's appearance to the first bite;
//   last_min, last_mean - from the first bite until the vehicle's health is under a tenth.
// These are measurements of the battle's balance, not timings of the code; the lines run
// for each mode (normal, time, free) at level 0, and at levels 4 and 9 for comparison.
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "platform/app/GameHost.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiService.h"
#include "support/GameWorld.h"
#include "vehicle/Tank.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace ts::bench {

namespace {

constexpr float kStep = 1.f / 60.f;
constexpr int kSeeds = 10;
constexpr double kGiveUp = 180;  // simulated seconds after the start

struct DangerRun {
    double warn = -1;  // first enemy to first bite
    double last = -1;  // first bite to under a tenth
    std::string error;
};

DangerRun idleBattle(const char* modeKey, int level, int vehicle, std::uint64_t seed) {
    HostConfig c = test::gameHostConfig(seed);
    c.fixedStep = kStep;
    GameHost host(c);
    World& w = host.world();
    w.store().setInt("privacypolicy", 1);
    w.store().setInt(modeKey, 1);
    w.store().setInt("Level", level);
    w.store().setInt("weapon", vehicle);
    host.start(1);
    DangerRun run;
    GameObject* start = nullptr;
    for (int i = 0; i < 600 && !(start && start->activeInHierarchy()); ++i) {
        host.step();
        start = w.findByPath("Canvas/StartPanel/Startbtn");
    }
    if (!start || !start->activeInHierarchy()) {
        run.error = "the start button never showed";
        return run;
    }
    w.service<UiService>().click(*start->getComponent<Button>());
    host.step();
    GameController* gc = w.findObjectOfType<GameController>();
    if (!gc) {
        run.error = "no battle controller";
        return run;
    }
    const double begin = w.time().time;
    double appeared = -1, bitten = -1;
    std::size_t logMark = w.log().size();
    while (w.time().time - begin < kGiveUp) {
        host.step();
        const double now = w.time().time;
        if (appeared < 0 && w.findObjectOfType<EnemyNavMeshMovement>()) appeared = now;
        if (bitten < 0) {
            for (const std::string& line : w.log().since(logMark))
                if (line == "damage done") bitten = now;
            logMark = w.log().size();
        }
        Tank* tank = nullptr;
        if (GameObject* p = w.findWithTag("Player")) tank = p->getComponent<Tank>();
        const float health = tank ? static_cast<float>(tank->HP) / static_cast<float>(gc->ThisPlayerHealth) : 0.f;
        if (health < 0.1f) {
            if (appeared >= 0 && bitten >= 0) {
                run.warn = bitten - appeared;
                run.last = now - bitten;
            } else {
                run.error = "the vehicle fell before any bite";
            }
            return run;
        }
    }
    run.error = "the vehicle outlasted the measurement";
    return run;
}

void BM_IdleDanger(benchmark::State& state, const char* modeKey) {
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        double warnMin = 1e9, lastMin = 1e9, warnSum = 0, lastSum = 0;
        int runs = 0;
        for (int seed = 1; seed <= kSeeds; ++seed) {
            DangerRun r = idleBattle(modeKey, level, 0, static_cast<std::uint64_t>(seed));
            if (!r.error.empty()) {
                state.SkipWithError((r.error + " (seed " + std::to_string(seed) + ")").c_str());
                return;
            }
            warnMin = std::min(warnMin, r.warn);
            lastMin = std::min(lastMin, r.last);
            warnSum += r.warn;
            lastSum += r.last;
            ++runs;
        }
        state.counters["warn_min"] = warnMin;
        state.counters["warn_mean"] = warnSum / runs;
        state.counters["last_min"] = lastMin;
        state.counters["last_mean"] = lastSum / runs;
    }
}
BENCHMARK_CAPTURE(BM_IdleDanger, normal, "normal")->Arg(0)->Arg(4)->Arg(9)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleDanger, time, "timelap")->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_IdleDanger, free, "arc")->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace ts::bench
