// Navigation benchmarks: baking the 200 by 200 benchmark battlefield (and a generated one
// with 40 obstacles), one full path query, and a frame of 100 / 1,000 / 5,000 agents that
// each re-plan to a moving target and walk, beside the same number of bare path queries.
#include "BenchField.h"
#include "platform/nav/Navigation.h"
#include "support/TestWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ts::bench {

namespace {

// A 200 by 200 ground with 40 seeded boxes of 2 to 12 units, walls and buildings alike.
const Field& generated40() {
    static const Field field = [] {
        Field f;
        f.ground = {{0, 0, 0}, {200, 0, 200}};
        std::mt19937 rng(40);
        std::uniform_real_distribution<float> pos(-90, 90), side(2, 12), tall(2, 8);
        for (int i = 0; i < 40; ++i) {
            float h = tall(rng);
            f.boxes.push_back({{pos(rng), h / 2, pos(rng)}, {side(rng), h, side(rng)}});
        }
        f.ok = true;
        return f;
    }();
    return field;
}

void buildField(test::TestWorld& w, const Field& f) {
    GameObject* g = w.createObject("Ground");
    auto* s = g->addComponent<NavSurface>();
    s->center = f.ground.center;
    s->size = f.ground.size;
    for (const Box& b : f.boxes) {
        auto* o = w.createObject("Box")->addComponent<NavObstacle>();
        o->center = b.center;
        o->size = b.size;
    }
}

// Random points of the mesh, seeded, spread over the field.
std::vector<Vec3> meshPoints(NavMeshService& nav, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-95, 95);
    std::vector<Vec3> out;
    while (static_cast<int>(out.size()) < n) {
        Vec3 p;
        if (nav.samplePosition({d(rng), 0, d(rng)}, p)) out.push_back(p);
    }
    return out;
}

// The moving target: a circle of radius 40 round the middle, one lap in 30 seconds.
Vec3 targetAt(std::int64_t frame) {
    const float t = static_cast<float>(frame) / 60.f * (2 * 3.14159265f / 30.f);
    return {40 * std::cos(t), 0, 40 * std::sin(t)};
}

// Every frame: plan to the target, follow the plan, at the chasing speed.
class BenchChaser : public Component {
    TS_COMPONENT(BenchChaser)
public:
    Ref<GameObject> target;
    NavAgent* agent = nullptr;
    NavPath path;
    void start() override { agent = getComponent<NavAgent>(); }
    void update() override {
        agent->calculatePath(target->transform().position(), path);
        agent->setPath(path);
        agent->setSpeed(5);
    }
};
TS_REGISTER(BenchChaser, Component) {}

void BM_NavBake(benchmark::State& state, const Field& (*field)()) {
    const Field& f = field();
    if (!f.ok) {
        state.SkipWithError("the benchmark battlefield file is missing");
        return;
    }
    test::TestWorld w;
    buildField(w, f);
    NavMeshService& nav = w.service<NavMeshService>();
    for (auto _ : state) benchmark::DoNotOptimize(nav.bake());
    state.counters["polygons"] = nav.polygonCount();
}
BENCHMARK_CAPTURE(BM_NavBake, Battlefield200, &battlefield200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NavBake, Generated40Obstacles, &generated40)->Unit(benchmark::kMillisecond);

void BM_NavPathQuery(benchmark::State& state) {
    const Field& f = battlefield200();
    if (!f.ok) {
        state.SkipWithError("the benchmark battlefield file is missing");
        return;
    }
    test::TestWorld w;
    buildField(w, f);
    NavMeshService& nav = w.service<NavMeshService>();
    nav.bake();
    const std::vector<Vec3> from = meshPoints(nav, 256, 1), to = meshPoints(nav, 256, 2);
    NavPath path;
    std::size_t i = 0, corners = 0;
    for (auto _ : state) {
        nav.findPath(from[i & 255], to[i & 255], path);
        corners += path.corners.size();
        ++i;
    }
    state.counters["corners"] = benchmark::Counter(static_cast<double>(corners), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NavPathQuery)->Unit(benchmark::kMicrosecond);

// Agents chase the target; every 120 frames they go back to their start points (off the
// clock), so the paths stay as long as those of the bare queries below.
void BM_NavAgentsFrame(benchmark::State& state) {
    const Field& f = battlefield200();
    if (!f.ok) {
        state.SkipWithError("the benchmark battlefield file is missing");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    test::TestWorld w;
    buildField(w, f);
    NavMeshService& nav = w.service<NavMeshService>();
    nav.bake();
    GameObject* target = w.createObject("Target");
    const std::vector<Vec3> starts = meshPoints(nav, n, 3);
    std::vector<NavAgent*> agents;
    for (const Vec3& p : starts) {
        GameObject* o = w.createObject("Enemy");
        o->transform().setPosition(p);
        agents.push_back(o->addComponent<NavAgent>());
        o->addComponent<BenchChaser>()->target = target;
    }
    std::int64_t frame = 0;
    target->transform().setPosition(targetAt(frame));
    w.frame();  // start()
    for (auto _ : state) {
        if (++frame % 120 == 0) {
            state.PauseTiming();
            for (int i = 0; i < n; ++i) agents[static_cast<std::size_t>(i)]->warp(starts[static_cast<std::size_t>(i)]);
            state.ResumeTiming();
        }
        target->transform().setPosition(targetAt(frame));
        w.frame();
    }
    state.counters["agents"] = n;
}
BENCHMARK(BM_NavAgentsFrame)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same number of full path queries from the agents' start points to the same target.
void BM_NavBareQueries(benchmark::State& state) {
    const Field& f = battlefield200();
    if (!f.ok) {
        state.SkipWithError("the benchmark battlefield file is missing");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    test::TestWorld w;
    buildField(w, f);
    NavMeshService& nav = w.service<NavMeshService>();
    nav.bake();
    const std::vector<Vec3> starts = meshPoints(nav, n, 3);
    NavPath path;
    std::int64_t frame = 0;
    for (auto _ : state) {
        const Vec3 target = targetAt(++frame);
        for (const Vec3& p : starts) {
            nav.findPath(p, target, path);
            benchmark::DoNotOptimize(path.corners.data());
        }
    }
    state.counters["agents"] = n;
}
BENCHMARK(BM_NavBareQueries)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace ts::bench
