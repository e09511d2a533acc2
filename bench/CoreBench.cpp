// Engine core costs: an empty frame, update over many components, copying a template,
// delayed calls coming due, one loop of the job system.
#include "platform/core/JobSystem.h"
#include "support/TestWorld.h"

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

using namespace ts;

namespace {

class Ticker : public Component {
    TS_COMPONENT(Ticker)
    int ticks = 0;
    float speed = 1;
    Ref<GameObject> target;
    void describe(Fields& f) override {
        f("speed", speed);
        f("target", target);
        f.state("ticks", ticks);
    }
    void update() override { ++ticks; }
    void Due() { ++ticks; }
};
TS_REGISTER(Ticker, Component) { ops("Due", &Ticker::Due); }

// Components with no per-frame step cost the frame nothing.
class Idle : public Component {
    TS_COMPONENT(Idle)
};
TS_REGISTER(Idle, Component) {}

void BM_EmptyFrame(benchmark::State& state) {
    test::TestWorld w;
    w.frame();
    for (auto _ : state) w.frame();
}
BENCHMARK(BM_EmptyFrame);

void BM_UpdateComponents(benchmark::State& state) {
    test::TestWorld w;
    for (int i = 0; i < state.range(0); ++i) w.add<Ticker>("T");
    for (int i = 0; i < state.range(0); ++i) w.add<Idle>("I");
    w.frame();
    for (auto _ : state) w.frame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateComponents)->Arg(1000)->Arg(10000);

void BM_CopyTemplate(benchmark::State& state) {
    test::TestWorld w;
    GameObject* root = w.createTemplateObject("Template");
    GameObject* parent = root;
    for (int i = 1; i < state.range(0); ++i) {
        GameObject* o = w.createTemplateObject("Part" + std::to_string(i), i % 5 == 0 ? root : parent);
        auto* t = o->addComponent<Ticker>();
        t->target = root;
        parent = o;
    }
    for (auto _ : state) {
        GameObject* copy = w.instantiate(*root, {1, 0, 1}, math::identity());
        state.PauseTiming();
        w.destroy(copy);
        w.frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyTemplate)->Arg(50);

void BM_DelayedCallsComingDue(benchmark::State& state) {
    test::TestWorld w;
    auto* t = w.add<Ticker>("T");
    w.frame();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < state.range(0); ++i) t->invoke("Due", 0);
        state.ResumeTiming();
        w.frame();  // all of them come due in this frame's delayed-call phase
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DelayedCallsComingDue)->Arg(1000);

// Pending calls that are not yet due cost the frame little: the common case of many enemies
// each waiting for a bite.
void BM_DelayedCallsPending(benchmark::State& state) {
    test::TestWorld w;
    auto* t = w.add<Ticker>("T");
    for (int i = 0; i < state.range(0); ++i) t->invoke("Due", 1e6f);
    w.frame();
    for (auto _ : state) w.frame();
}
BENCHMARK(BM_DelayedCallsPending)->Arg(1000)->Arg(5000);

// One job-system loop over 10,000 items of about 40 ns each (sixteen square roots), in the
// pool's thread count (TREADSTORM_THREADS): how far a crowd-sized loop gains from the workers
// after the cost of handing it over and waiting for them.
void BM_JobSystemLoop(benchmark::State& state) {
    JobSystem& js = JobSystem::instance();
    std::vector<float> v(10000, 2.f);
    for (auto _ : state) {
        js.parallelFor(v.size(), 128, [&](std::size_t b, std::size_t e, int) {
            for (std::size_t i = b; i < e; ++i)
                for (int k = 0; k < 16; ++k) v[i] = std::sqrt(v[i] + 1.f);
        });
        benchmark::DoNotOptimize(v.data());
    }
    state.counters["threads"] = js.threadCount();
}
BENCHMARK(BM_JobSystemLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
