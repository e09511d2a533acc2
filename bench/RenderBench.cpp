// What gathering one frame costs on the CPU for a battle-sized crowd - 200 models of five
// parts, a vehicle and the ground - into instanced batches with culling and blob shadows;
// and the headless case, where the null renderer makes the render phase cost nothing.
#include "platform/render/RenderService.h"

#include "support/TestWorld.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace ts;

void part(test::TestWorld& w, GameObject* root, const char* mesh, Vec3 at, Vec3 size, Color c) {
    auto* r = w.add<MeshRenderer>(mesh, root);
    r->mesh = mesh;
    r->size = size;
    r->color = c;
    r->transform().setLocalPosition(at);
}

void crowd(test::TestWorld& w, int models) {
    w.add<Camera>("Camera")->transform().setPosition({0, 9, -16});
    w.add<Light>("Sun")->transform().setEulerAngles({50, -35, 0});
    w.add<MeshRenderer>("Ground")->mesh = "plane";
    w.findByPath("Ground")->getComponent<MeshRenderer>()->size = {120, 1, 120};
    GameObject* all = w.createObject("Enemies");
    for (int i = 0; i < models; ++i) {
        GameObject* e = w.createObject("Enemy" + std::to_string(i), all);
        e->transform().setPosition({float(i % 20) * 1.6f - 15, 0, float(i / 20) * 2 + 2});
        part(w, e, "capsule", {0, 0.9f, 0}, {0.8f, 1.6f, 0.8f}, {0.35f, 0.55f, 0.25f, 1});
        part(w, e, "sphere", {0, 1.95f, 0.1f}, {0.6f, 0.6f, 0.6f}, {0.45f, 0.6f, 0.3f, 1});
        part(w, e, "sphere", {-0.13f, 2, 0.37f}, {0.12f, 0.12f, 0.12f}, {0.2f, 0, 0, 1});
        part(w, e, "sphere", {0.13f, 2, 0.37f}, {0.12f, 0.12f, 0.12f}, {0.2f, 0, 0, 1});
        part(w, e, "box", {0, 1.25f, 0.25f}, {1.3f, 0.18f, 0.5f}, {0.3f, 0.45f, 0.2f, 1});
    }
}

void BM_GatherCrowdFrame(benchmark::State& state) {
    test::TestWorld w;
    crowd(w, static_cast<int>(state.range(0)));
    FrameBuilder builder;
    RenderFrame frame;
    for (auto _ : state) {
        builder.build(w, {1280, 720}, {}, frame);
        benchmark::DoNotOptimize(frame.opaque.data());
    }
    state.counters["batches"] = static_cast<double>(frame.opaque.size() + frame.transparent.size());
    state.counters["instances"] = static_cast<double>(frame.instanceCount());
    state.counters["shadows"] = static_cast<double>(frame.shadows.size());
}
BENCHMARK(BM_GatherCrowdFrame)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

// A whole headless frame of the same world with the render service in it.
void BM_HeadlessFrameWithNullRenderer(benchmark::State& state) {
    test::TestWorld w;
    crowd(w, 200);
    w.service<RenderService>();
    for (auto _ : state) w.frame();
}
BENCHMARK(BM_HeadlessFrameWithNullRenderer)->Unit(benchmark::kMicrosecond);

}  // namespace
