// The battle's flows at random: a fixed set of seeds of the flow fuzzer (support/
// BattleFlowFuzzer.h), each a battle or a few driven headless through random kills, bites,
// shells, health reports, pause inputs, revive buttons under each rewarded outcome, goals,
// time-outs, ways out and scene loads, with every check holding after every frame. The long
// run, thousands of flows, is the benchmark BM_BattleFlowFuzz.
#include "support/BattleFlowFuzzer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace ts::test;

TEST(BattleFlowFuzz, EveryCheckHoldsAfterEveryFrameOfTheFixedSeeds) {
    // TS_FLOW_SEEDS=N runs N seeds instead, from TS_FLOW_FIRST (1 when unset): a look at more
    // flows without the benchmark, or one finding's flow again.
    int seeds = 8;
    std::uint64_t first = 1;
    if (const char* n = std::getenv("TS_FLOW_SEEDS")) seeds = std::max(1, std::atoi(n));
    if (const char* n = std::getenv("TS_FLOW_FIRST")) first = std::strtoull(n, nullptr, 10);
    FlowRun run = runFlows(first, seeds, 900);
    for (const FlowFinding& f : run.findings) ADD_FAILURE() << describe(f);
    // The flows reach what they are for: battles started, outcomes, offers and pauses.
    EXPECT_GT(run.stats.battles, seeds);
    EXPECT_GT(run.stats.offers, 0);
    EXPECT_GT(run.stats.completions + run.stats.failures, 0);
    RecordProperty("frames", static_cast<int>(run.stats.frames));
}
