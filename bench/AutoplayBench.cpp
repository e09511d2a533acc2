// How much faster than real time the game simulates: a free-mode battle in the real
// Battlefield scene held at 100 chasing enemies (the player firing and circling, kept alive
// so the battle never stops), and the automated player's own battles from the menu on.
// Both at the game's step of 1/60 s; the counter sim_per_wall is simulated seconds per
// second of wall time.
#include "common/Scenes.h"
#include "host/AutoPlayer.h"
#include "platform/app/GameHost.h"
#include "platform/input/Input.h"
#include "platform/serial/SceneFiles.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiService.h"
#include "support/GameWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

namespace ts::bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kStep = 1.f / 60.f;
constexpr int kEnemies = 100;

HostConfig benchConfig(std::uint64_t seed) {
    HostConfig c = test::gameHostConfig(seed);
    c.fixedStep = kStep;
    return c;
}

// The battle scene in free mode, started through its start button, with a crawler
// template to keep the field at 100 enemies.
struct HundredEnemyBattle {
    GameHost host{benchConfig(3)};
    World& w = host.world();
    ScriptedInput* input = &w.service<Input>().scripted();
    GameObject* crawler = nullptr;
    std::mt19937 rng{11};
    std::string error;

    HundredEnemyBattle() {
        w.store().setInt("arc", 1);
        w.store().setInt("privacypolicy", 1);
        host.start(1);
        crawler = SceneFiles(host.config().assets).loadTemplate(w, "templates/enemies/Crawler.json");
        GameObject* start = nullptr;
        for (int i = 0; i < 600 && !(start && start->activeInHierarchy()); ++i) {
            host.step();
            start = w.findByPath("Canvas/StartPanel/Startbtn");
        }
        if (!start || !start->activeInHierarchy()) {
            error = "the start button never showed";
            return;
        }
        w.service<UiService>().click(*start->getComponent<Button>());
        input->holdButton("Fire1");
        for (int i = 0; i < 30; ++i) frame();
    }

    // The driver finds what it steers by as the game's frame code does: from the World's
    // index of tags, not a search of the scene, so that the figure is the game's.
    GameObject* player() const {
        GameObject* found = nullptr;
        w.forEachWithTag("Player", [&](GameObject& o) {
            if (!found) found = &o;
        });
        return found;
    }
    int enemies() const {
        int n = 0;
        w.forEachWithTag("Enemy", [&](GameObject&) { ++n; });
        return n;
    }

    // Tops the field up to 100 enemies, on a ring around the player, and the player's hit
    // points up to full: off the clock.
    int keepUp() {
        GameObject* p = player();
        if (!p) return 0;
        if (Component* hull = p->getComponent(*Registry::instance().find("Tank"))) {
            if (int* hp = typedField<int>(*hull, "HP")) *hp = 100000;
        }
        int alive = enemies();
        Vec3 centre = p->transform().position();
        std::uniform_real_distribution<float> angle(0, 6.2831853f), radius(25, 60);
        for (int i = alive; i < kEnemies; ++i) {
            float a = angle(rng), r = radius(rng);
            Vec3 at{math::clamp(centre.x + r * std::cos(a), -90, 90), 0.1f,
                    math::clamp(centre.z + r * std::sin(a), -90, 90)};
            w.instantiate(*crawler, at, math::identity());
        }
        return std::max(alive, kEnemies);
    }

    // The player backs away from the nearest enemy while turning its gun onto it.
    void frame() {
        if (GameObject* p = player()) {
            const Transform& t = p->transform();
            GameObject* nearest = nullptr;
            float best = 1e9f;
            w.forEachWithTag("Enemy", [&](GameObject& e) {
                float d = glm::length(e.transform().position() - t.position());
                if (d < best) best = d, nearest = &e;
            });
            float steer = 0;
            if (nearest) {
                Vec3 to = nearest->transform().position() - t.position();
                float error =
                    std::remainder(std::atan2(to.x, to.z) - std::atan2(t.forward().x, t.forward().z), 6.2831853f);
                steer = math::clamp(error * 3, -1, 1);
            }
            input->setAxis("Horizontal", steer);
            input->setAxis("Vertical", best < 15 ? -0.6f : 0.3f);
        }
        host.step();
    }
};

void BM_HundredEnemyBattle(benchmark::State& state) {
    HundredEnemyBattle b;
    if (!b.error.empty()) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    constexpr int kFrames = 60;  // one simulated second per iteration
    double wall = 0, simulated = 0, enemies = 0;
    std::int64_t iterations = 0;
    for (auto _ : state) {
        enemies += b.keepUp();
        const double before = b.w.time().realtime;
        const auto begin = Clock::now();
        for (int i = 0; i < kFrames; ++i) b.frame();
        const double s = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(s);
        wall += s;
        simulated += b.w.time().realtime - before;
        ++iterations;
    }
    if (wall > 0) state.counters["sim_per_wall"] = simulated / wall;
    if (iterations) state.counters["enemies"] = enemies / static_cast<double>(iterations);
    state.counters["timescale"] = b.w.time().timeScale;
    // A live battle: the player's shots kill, the enemies keep coming.
    if (Component* gc = b.w.findObjectOfType(*Registry::instance().find("GameController"))) {
        if (const int* kills = typedField<int>(*gc, "Enemieskilled")) state.counters["kills"] = *kills;
    }
}
BENCHMARK(BM_HundredEnemyBattle)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// The automated player from a fresh store: menu, shop, three battles in the three modes.
void BM_AutoplayBattles(benchmark::State& state) {
    double wall = 0, simulated = 0;
    for (auto _ : state) {
        GameHost host(benchConfig(5));
        AutoplayOptions options;
        options.battles = static_cast<int>(state.range(0));
        AutoPlayer player(host, options);
        std::ostringstream out;
        if (player.run(out) != 0) {
            state.SkipWithError(out.str().c_str());
            return;
        }
        state.SetIterationTime(player.tally().wallSeconds);
        wall += player.tally().wallSeconds;
        simulated += player.tally().simulatedSeconds;
    }
    if (wall > 0) state.counters["sim_per_wall"] = simulated / wall;
    state.counters["simulated_s"] = simulated;
}
BENCHMARK(BM_AutoplayBattles)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

}  // namespace ts::bench
