// The battle's flow fuzzer at length: BM_BattleFlowFuzz runs TS_FLOWS flows (2,000 when unset)
// of up to 1,500 frames each from seed 1,000, through support/BattleFlowFuzzer.h - random kills,
// bites, shells, health reports, pause inputs, revive buttons under every rewarded outcome,
// goals, time-outs, ways out and scene loads, every check after every frame - and reports what
// it covered and found. Each finding is printed with its seed and the actions before it.
#include "support/BattleFlowFuzzer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace ts::bench {

namespace {

void BM_BattleFlowFuzz(benchmark::State& state) {
    int flows = 2000;
    if (const char* n = std::getenv("TS_FLOWS")) flows = std::max(1, std::atoi(n));
    for (auto _ : state) {
        test::FlowRun run = test::runFlows(1000, flows, 1500);
        std::map<std::string, int> byRule;
        for (const test::FlowFinding& f : run.findings) {
            ++byRule[f.rule];
            std::fprintf(stderr, "%s\n", test::describe(f).c_str());
        }
        state.counters["flows"] = static_cast<double>(run.stats.flows);
        state.counters["frames"] = static_cast<double>(run.stats.frames);
        state.counters["battles"] = static_cast<double>(run.stats.battles);
        state.counters["completed"] = static_cast<double>(run.stats.completions);
        state.counters["failed"] = static_cast<double>(run.stats.failures);
        state.counters["offers"] = static_cast<double>(run.stats.offers);
        state.counters["revives"] = static_cast<double>(run.stats.revives);
        state.counters["pause_inputs"] = static_cast<double>(run.stats.pauses);
        state.counters["findings"] = static_cast<double>(run.findings.size());
        for (const auto& [rule, n] : byRule) state.counters["found_" + rule] = n;
    }
}
BENCHMARK(BM_BattleFlowFuzz)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace ts::bench
