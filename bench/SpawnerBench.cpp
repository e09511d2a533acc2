// Spawner costs: the frame of a spawner held at its limit after many spawns (an attempt runs
// every frame there), the attempt alone, and for scale the count a spawner would pay if it
// walked every copy it ever made.
#include "enemies/Spawner.h"
#include "platform/physics/Physics.h"
#include "support/TestWorld.h"

#include <benchmark/benchmark.h>

using namespace ts;

namespace {

struct SpawnerAtLimit {
    test::TestWorld w;
    Spawner* spawner = nullptr;

    // A spawner over solid ground that has made `spawns` copies, all destroyed, and then
    // filled up to its limit of 3; its timer is always past due, so every frame attempts.
    explicit SpawnerAtLimit(long spawns) {
        GameObject* ground = w.createObject("Ground");
        ground->transform().setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>()->size = {100, 1, 100};
        GameObject* tpl = w.createTemplateObject("Copy");
        GameObject* o = w.createObject("Spawner");
        o->transform().setPosition({0, 5, 0});
        o->transform().setLocalScale({10, 1, 10});
        spawner = o->addComponent<Spawner>();
        spawner->TimeSpawn = 0;
        spawner->Object.emplace_back(tpl);
        w.frame();
        for (long i = 1; i < spawns; ++i) {
            for (const auto& r : spawner->liveCopies()) w.destroy(r.get());
            w.frame();
        }
        for (const auto& r : spawner->liveCopies()) w.destroy(r.get());
        w.runFrames(5);
    }
};

void BM_SpawnerAtLimitFrame(benchmark::State& state) {
    SpawnerAtLimit s(state.range(0));
    if (s.spawner->liveCopies().size() != 3) state.SkipWithError("not at the limit");
    for (auto _ : state) s.w.frame();
    state.counters["alive"] = static_cast<double>(s.spawner->aliveCount());
}
BENCHMARK(BM_SpawnerAtLimitFrame)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_SpawnerAttemptAtLimit(benchmark::State& state) {
    SpawnerAtLimit s(state.range(0));
    for (auto _ : state) s.spawner->update();
    state.counters["alive"] = static_cast<double>(s.spawner->aliveCount());
}
BENCHMARK(BM_SpawnerAttemptAtLimit)->Arg(0)->Arg(10000)->Arg(100000);

// For scale: checking every copy ever made, all but three long gone, on each attempt.
void BM_CountOverEveryCopyEverMade(benchmark::State& state) {
    test::TestWorld w;
    std::vector<Ref<GameObject>> made;
    for (long i = 0; i < state.range(0); ++i) {
        GameObject* o = w.createObject("Copy");
        made.emplace_back(o);
        if (i >= 3) w.destroy(o);
    }
    w.frame();
    for (auto _ : state) {
        int alive = 0;
        for (const auto& r : made)
            if (!r.empty()) ++alive;
        benchmark::DoNotOptimize(alive);
    }
}
BENCHMARK(BM_CountOverEveryCopyEverMade)->Arg(10000)->Arg(100000);

}  // namespace
