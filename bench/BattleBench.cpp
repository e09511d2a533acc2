// Battle benchmarks: a frame of 100 / 1,000 / 5,000 Crawler enemies chasing a moving player
// on the benchmark battlefield, each re-planning its path every frame, beside the same number
// of bare path queries in the same run (with the ratios as counters); the Battlefield scene
// loaded through the real loader with its mesh bake; one frame of the loaded Menu scene;
// the heap allocations of a steady battle frame.
#include "AllocationCounter.h"
#include "BenchField.h"
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "enemies/Spawner.h"
#include "platform/anim/AnimationService.h"
#include "platform/core/JobSystem.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/serial/SceneFiles.h"
#include "support/GameWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ts::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSpawners = 12;     // as many as the battle scene's spawner groups hold
constexpr int kPerSpawner = 3;    // each held at its limit
constexpr int kWaveFrames = 120;  // enemies go back to their start points this often
constexpr const char* kCrawler = "templates/enemies/Crawler.json";

// The player's path: a circle of radius 40 round the middle, one lap in 30 seconds.
Vec3 circleAt(std::int64_t frame) {
    const float t = static_cast<float>(frame) / 60.f * (2 * 3.14159265f / 30.f);
    return {40 * std::cos(t), 0, 40 * std::sin(t)};
}

// The player: drives round the circle and takes the bites the way the vehicle does, one hit
// per raised flag and frame.
class CirclingPlayer : public Component {
    TS_COMPONENT(CirclingPlayer)
public:
    int hits = 0;
    void update() override {
        transform().setPosition(circleAt(world().time().frameCount));
        if (EnemyNavMeshMovement::ApplyDamageToPlayer) {
            EnemyNavMeshMovement::ApplyDamageToPlayer = false;
            ++hits;
        }
    }
};
TS_REGISTER(CirclingPlayer, Component) {}

// Where a frame's time goes: a clock service registered before every other service and one
// after them, each noting when it is called in every phase.
struct PhaseStamps {
    std::array<Clock::time_point, 8> first{}, last{};
};
template <int Slot> class PhaseClock : public Service {
public:
    explicit PhaseClock(World&) {}
    PhaseStamps* stamps = nullptr;
    void phase(Phase p) override {
        if (!stamps) return;
        (Slot == 0 ? stamps->first : stamps->last)[static_cast<std::size_t>(p)] = Clock::now();
    }
};

struct PhaseTotals {
    double physics = 0, scripts = 0, navigation = 0, animation = 0, rest = 0;
    void add(const PhaseStamps& s, Clock::time_point begin, Clock::time_point end) {
        auto sec = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double>(b - a).count();
        };
        auto at = [](const std::array<Clock::time_point, 8>& v, Phase p) { return v[static_cast<std::size_t>(p)]; };
        const double ph = sec(at(s.first, Phase::Physics), at(s.last, Phase::Physics));
        const double sc = sec(at(s.last, Phase::Physics), at(s.first, Phase::Navigation));
        const double nv = sec(at(s.first, Phase::Navigation), at(s.last, Phase::Navigation));
        const double an = sec(at(s.first, Phase::Animation), at(s.last, Phase::Animation));
        physics += ph;
        scripts += sc;
        navigation += nv;
        animation += an;
        rest += sec(begin, end) - ph - sc - nv - an;
    }
};

// The battle: the benchmark battlefield as walkable ground, obstacles and colliders; a
// stand-in battle controller with its ten panels (bites flash panel 8); the circling player;
// twelve spawners at their limit of Crawlers and the rest of the enemies copied from the
// same template at seeded points of the mesh.
struct Battle {
    test::TestWorld w;
    PhaseStamps stamps;
    CirclingPlayer* player = nullptr;
    std::vector<GameObject*> enemies;
    std::vector<Vec3> starts;  // where each enemy stands at the start of a wave
    std::string error;

    explicit Battle(int n) {
        const Field& f = battlefield200();
        if (!f.ok) {
            error = "the benchmark battlefield file is missing";
            return;
        }
        w.service<PhaseClock<0>>().stamps = &stamps;
        w.service<PhysicsWorld>();
        NavMeshService& nav = w.service<NavMeshService>();
        w.service<AnimationService>();

        GameObject* game = w.createObject("Game");
        auto* controller = game->addComponent<GameController>();
        controller->setEnabled(false);  // only its panels are used
        for (int i = 0; i < 10; ++i) {
            GameObject* p = w.createObject("Panel" + std::to_string(i), game);
            p->setActive(false);
            controller->Panels.emplace_back(p);
        }
        GameController::_instance = controller;

        GameObject* ground = w.createObject("Ground");
        auto* surface = ground->addComponent<NavSurface>();
        surface->center = f.ground.center;
        surface->size = f.ground.size;
        auto* solid = ground->addComponent<BoxCollider>();
        solid->center = f.ground.center - Vec3(0, 0.5f, 0);
        solid->size = {f.ground.size.x, 1, f.ground.size.z};
        for (const Box& b : f.boxes) {
            GameObject* o = w.createObject("Box");
            auto* ob = o->addComponent<NavObstacle>();
            ob->center = b.center;
            ob->size = b.size;
            auto* c = o->addComponent<BoxCollider>();
            c->center = b.center;
            c->size = b.size;
        }
        nav.bake();

        GameObject* p = w.createObject("Player");
        p->tag = "Player";
        p->transform().setPosition(circleAt(0));
        player = p->addComponent<CirclingPlayer>();

        GameObject* crawler = SceneFiles(test::assetsRoot()).loadTemplate(w, kCrawler);
        if (!crawler) {
            error = "the Crawler template did not load";
            return;
        }
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> d(-85, 85);
        const int spawners = n >= kSpawners * kPerSpawner ? kSpawners : 0;
        for (int i = 0; i < spawners;) {
            const Vec3 at(d(rng), 4, d(rng));
            if (!clearOfBoxes(f, at, 7)) continue;
            GameObject* o = w.createObject("Spawner");
            o->transform().setPosition(at);
            o->transform().setLocalScale({10, 1, 10});
            auto* s = o->addComponent<Spawner>();
            s->TimeSpawn = 0;  // due every frame: each frame tries and stops at the limit
            s->MaxSpwawn = kPerSpawner;
            s->Object.emplace_back(crawler);
            ++i;
        }
        const int placed = n - spawners * kPerSpawner;
        for (int i = 0; i < placed;) {
            Vec3 at;
            if (!nav.samplePosition({d(rng), 0, d(rng)}, at)) continue;
            w.instantiate(*crawler, at, math::identity());
            ++i;
        }
        // The spawners fill up over the first frames; then everyone stands where a wave starts.
        for (int i = 0; i < kPerSpawner + 1; ++i) w.frame();
        for (GameObject* e : w.findAllWithTag("Enemy")) {
            enemies.push_back(e);
            starts.push_back(e->transform().position());
        }
        if (static_cast<int>(enemies.size()) != n)
            error = "the battle has " + std::to_string(enemies.size()) + " enemies";
        w.service<PhaseClock<1>>().stamps = &stamps;
    }

    static bool clearOfBoxes(const Field& f, const Vec3& at, float half) {
        for (const Box& b : f.boxes)
            if (std::abs(at.x - b.center.x) < half + b.size.x / 2 && std::abs(at.z - b.center.z) < half + b.size.z / 2)
                return false;
        return true;
    }

    void restartWave() {
        for (std::size_t i = 0; i < enemies.size(); ++i) enemies[i]->getComponent<NavAgent>()->warp(starts[i]);
    }
};

// Each repetition's mean seconds per iteration so far in this run, by enemy count, for the
// ratio counters: a battle frame against the median of the bare queries' repetitions (they
// run first), 5,000 enemies against the median of 1,000.
struct Means {
    std::map<int, std::vector<double>> byCount;
    void add(int n, double mean) { byCount[n].push_back(mean); }
    double median(int n) const {
        auto it = byCount.find(n);
        if (it == byCount.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const std::size_t h = v.size() / 2;
        return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
    }
};
Means& bareMeans() {
    static Means m;
    return m;
}
Means& battleMeans() {
    static Means m;
    return m;
}

// Two waves per repetition, so that every count is measured over the same frames; three
// repetitions, reported as their mean, median and spread, since the ratios are what count.
constexpr int kFrames = 2 * kWaveFrames;
constexpr int kRepetitions = 3;

// The same number of full path queries from where the battle's enemies start to the player's
// moving position, through the service's public query: nearest polygons, corridor, corners.
void BM_BattleBareQueries(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Battle b(n);
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    NavMeshService& nav = b.w.service<NavMeshService>();
    NavPath path;
    std::int64_t frame = 0;
    double total = 0;
    std::int64_t iterations = 0;
    for (auto _ : state) {
        const Vec3 target = circleAt(++frame);
        const auto begin = Clock::now();
        for (const Vec3& p : b.starts) {
            nav.findPath(p, target, path);
            benchmark::DoNotOptimize(path.corners.data());
        }
        const double s = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(s);
        total += s;
        ++iterations;
    }
    if (iterations) bareMeans().add(n, total / static_cast<double>(iterations));
    state.counters["queries"] = n;
}
// clang-format off
BENCHMARK(BM_BattleBareQueries)
    ->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)
    ->Iterations(kFrames)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
// clang-format on

// One battle frame. Every 120 frames the enemies go back to their start points, off the
// clock, so that their paths stay as long as the bare queries' and the crowd never piles
// up on the player.
void BM_BattleFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Battle b(n);
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    PhaseTotals phases;
    double total = 0;
    std::int64_t iterations = 0, frame = 0;
    NavMeshService& nav = b.w.service<NavMeshService>();
    const NavPathStats before = nav.pathStats();
    const JobSystem::Tally loopsBefore = JobSystem::instance().tally();
    for (auto _ : state) {
        if (++frame % kWaveFrames == 0) b.restartWave();
        const auto begin = Clock::now();
        b.w.frame();
        const auto end = Clock::now();
        const double s = std::chrono::duration<double>(end - begin).count();
        state.SetIterationTime(s);
        phases.add(b.stamps, begin, end);
        total += s;
        ++iterations;
    }
    if (!iterations) return;
    const double mean = total / static_cast<double>(iterations);
    battleMeans().add(n, mean);
    const double ms = 1000.0 / static_cast<double>(iterations);
    const NavPathStats after = nav.pathStats();
    state.counters["enemies"] = n;
    // Corridor searches per frame, and re-plans that took a corridor already searched.
    state.counters["searches"] =
        static_cast<double>(after.searches - before.searches) / static_cast<double>(iterations);
    state.counters["shared"] = static_cast<double>(after.reuses - before.reuses) / static_cast<double>(iterations);
    state.counters["physics_ms"] = phases.physics * ms;
    state.counters["scripts_ms"] = phases.scripts * ms;
    state.counters["nav_ms"] = phases.navigation * ms;
    state.counters["anim_ms"] = phases.animation * ms;
    state.counters["rest_ms"] = phases.rest * ms;
    state.counters["bites"] = b.player->hits;
    // Crowd loops per frame handed to the workers, and those that finished later than the
    // caller alone would have (their sites then share with fewer workers).
    const JobSystem::Tally loops = JobSystem::instance().tally();
    state.counters["shared_loops"] =
        static_cast<double>(loops.shared - loopsBefore.shared) / static_cast<double>(iterations);
    state.counters["lost_loops"] = static_cast<double>(loops.lost - loopsBefore.lost) / static_cast<double>(iterations);
    // Broad-phase pairs after the last frame: the enemies' colliders pair with nothing.
    state.counters["pairs"] = static_cast<double>(b.w.service<PhysicsWorld>().broadphasePairCount());
    if (const double bare = bareMeans().median(n); bare > 0) state.counters["x_bare"] = mean / bare;
    if (const double ref = battleMeans().median(1000); n > 1000 && n <= 5000 && ref > 0)
        state.counters["x_1000"] = mean / ref;
    if (const double ref = battleMeans().median(5000); n > 5000 && n <= 10000 && ref > 0)
        state.counters["x_5000"] = mean / ref;
    if (const double ref = battleMeans().median(20000); n > 20000 && ref > 0) state.counters["x_20000"] = mean / ref;
}
// clang-format off
BENCHMARK(BM_BattleFrame)
    ->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)
    ->Iterations(kFrames)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
// clang-format on

// Heap allocations in a steady battle frame (target: none). One wave settles the crowd's
// buffers first; then 240 frames are counted, by every thread, the waves' returns to the
// start points (off the clock) excluded.
void BM_BattleFrameAllocations(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Battle b(n);
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    std::int64_t frame = 0;
    auto step = [&] {
        if (++frame % kWaveFrames == 0) b.restartWave();
    };
    for (int i = 0; i < kWaveFrames; ++i) {
        step();
        b.w.frame();
    }
    std::uint64_t allocations = 0, frames = 0, worst = 0;
    for (auto _ : state) {
        step();
        const std::uint64_t before = allocationCount();
        b.w.frame();
        const std::uint64_t made = allocationCount() - before;
        allocations += made;
        worst = std::max(worst, made);
        ++frames;
    }
    state.counters["enemies"] = n;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
    state.counters["worst_frame"] = static_cast<double>(worst);
    state.counters["bites"] = b.player->hits;
}
BENCHMARK(BM_BattleFrameAllocations)->Arg(1000)->Arg(10000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// Tearing down a battle's world of N enemies after a few frames: every enemy's components
// leave their services (target: linear; 40,000 enemies in under 0.5 s).
void BM_WorldTeardown(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<Battle>(n);
        if (!b->error.empty()) {
            state.SkipWithError(b->error.c_str());
            return;
        }
        for (int i = 0; i < 10; ++i) b->w.frame();
        state.ResumeTiming();
        b.reset();
    }
    state.counters["enemies"] = n;
}
BENCHMARK(BM_WorldTeardown)->Arg(10000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Objects in a tree, the root included.
int objectsIn(const GameObject& o) {
    int n = 1;
    for (const auto& c : o.children()) n += objectsIn(*c);
    return n;
}

// The Battlefield scene through the real loader and its first frame, in which the set-up
// switches the chosen environment on and the navigation mesh is baked.
void BM_BattlefieldSceneLoad(benchmark::State& state) {
    test::GameWorld w;
    for (auto _ : state) {
        w.load(Scenes::Battlefield.index);
        w.frame();
    }
    NavMeshService& nav = w.service<NavMeshService>();
    state.counters["polygons"] = nav.polygonCount();
    state.counters["bake_ms"] = nav.lastBakeMilliseconds();
    int objects = 0;
    for (const auto& r : w.roots()) objects += objectsIn(*r);
    state.counters["objects"] = objects;
}
BENCHMARK(BM_BattlefieldSceneLoad)->Unit(benchmark::kMillisecond);

// One frame of the Menu scene, loaded and settled.
void BM_MenuFrame(benchmark::State& state) {
    test::GameWorld w;
    w.load(Scenes::Menu.index);
    w.runFrames(120);
    for (auto _ : state) w.frame();
    int objects = 0;
    for (const auto& r : w.roots()) objects += objectsIn(*r);
    state.counters["objects"] = objects;
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace ts::bench
