// A crowd on the job system: a moving battle of agents that re-plan every frame (queued with
// repath, or with calculatePath and setPath at once) plays the same, bit for bit and frame by
// frame, in every thread count - positions, rotations, velocities, paths and what agents read
// back mid-frame - as the one-thread run with the two immediate calls. The battle has a dense
// crowd (separation), two targets in turn, an agent parented under another's object, two
// agents on one object re-planned into one shared path, agents switched off mid-frame and a
// wall put down mid-battle.
#include "NavFixtures.h"

#include "platform/core/JobSystem.h"

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace ts::test {
namespace {

// Chases its target every frame; reads its own path back in the same frame, as game code may.
class CrowdChaser : public Component {
    TS_COMPONENT(CrowdChaser)
public:
    Ref<GameObject> target;
    bool queued = true;  // repath, else calculatePath then setPath
    NavPath path;
    bool hadPath = false;
    Vec3 destination{0, 0, 0};

    void update() override {
        auto* agent = getComponent<NavAgent>();
        const Vec3 goal = target->transform().position();
        if (queued) {
            agent->repath(goal, path);
        } else {
            agent->calculatePath(goal, path);
            agent->setPath(path);
        }
        agent->setSpeed(7);
        // Every fifth agent looks at its path at once: the queued re-plan must be done by then.
        if (gameObject().name.back() == '5') {
            hadPath = agent->hasPath();
            destination = agent->destination();
        }
    }
};
TS_REGISTER(CrowdChaser, Component) {}

// Two agents on its own object, re-planned one after the other into one path.
class TwinChaser : public Component {
    TS_COMPONENT(TwinChaser)
public:
    Ref<GameObject> target;
    bool queued = true;
    NavPath path;
    void update() override {
        const Vec3 goal = target->transform().position();
        bool first = true;
        for (const auto& c : gameObject().components()) {
            auto* agent = dynamic_cast<NavAgent*>(c.get());
            if (!agent) continue;
            if (queued) {
                agent->repath(first ? goal : goal + Vec3(6, 0, 0), path);
            } else {
                agent->calculatePath(first ? goal : goal + Vec3(6, 0, 0), path);
                agent->setPath(path);
            }
            agent->setSpeed(first ? 4.f : 6.f);
            first = false;
        }
    }
};
TS_REGISTER(TwinChaser, Component) {}

// Drives the first target round the field; every 40 frames switches one of the chasers off
// for a frame, after it re-planned (the director updates after every chaser).
class CrowdDirector : public Component {
    TS_COMPONENT(CrowdDirector)
public:
    Ref<GameObject> moved;
    std::vector<Ref<GameObject>> chasers;
    Ref<GameObject> parked;
    void update() override {
        const float t = static_cast<float>(world().time().frameCount) / 60.f;
        moved->transform().setPosition({30 * std::cos(t), 0, 30 * std::sin(t)});
        const std::int64_t f = world().time().frameCount;
        if (parked) parked->setActive(true);
        parked = Ref<GameObject>();
        if (f % 40 == 0 && !chasers.empty()) {
            GameObject* o = chasers[static_cast<std::size_t>(f / 40) % chasers.size()].get();
            o->setActive(false);
            parked = o;
        }
    }
};
TS_REGISTER(CrowdDirector, Component) {}

struct AgentFrame {
    Vec3 position, velocity;
    Quat rotation;
    std::vector<Vec3> corners;
    NavPathStatus status;
    bool hasPath, hadPath;
    Vec3 destination;
    bool operator==(const AgentFrame&) const = default;
};

struct CrowdRun {
    std::vector<std::vector<AgentFrame>> frames;  // per frame, per agent
    NavPathStats stats;
};

constexpr int kAgents = 360;
constexpr int kFrames = 150;

CrowdRun play(int threads, bool queued) {
    JobSystem::instance().setThreadCount(threads);
    JobSystem::instance().setAlwaysShare(true);  // small crowds too, with every thread
    TestWorld w;
    addGround(w, {0, 0, 0}, {120, 1, 120});
    for (int i = 0; i < 5; ++i) addBlock(w, {-36.f + 18 * i, 0, (i % 2 ? 16.f : -16.f)}, {4, 4, 28});
    GameObject* first = w.createObject("TargetA");
    std::vector<Ref<GameObject>> parkable;
    GameObject* second = w.createObject("TargetB");
    second->transform().setPosition({-45, 0, 40});

    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-50, 50);
    std::vector<CrowdChaser*> chasers;
    for (int i = 0; i < kAgents; ++i) {
        // Half in a tight pack, so that separation has work every frame.
        const bool packed = i % 2 == 0;
        const Vec3 at = packed ? Vec3(-50 + d(rng) * 0.08f, 0, 45 + d(rng) * 0.08f) : Vec3(d(rng), 0, d(rng));
        NavAgent* a = addAgent(w, at, 7, "Chaser" + std::to_string(i));
        a->radius = 0.6f;
        auto* c = a->gameObject().addComponent<CrowdChaser>();
        // Two targets: the first third chase one, the rest (and the rider after them) the
        // other, so that each frame's queue switches targets twice.
        c->target = (i < kAgents / 3) ? second : first;
        c->queued = queued;
        chasers.push_back(c);
        if (i % 7 == 3) parkable.emplace_back(&a->gameObject());
    }
    // One agent rides on another's object: moving the carrier moves it too.
    NavAgent* rider = addAgent(w, {0, 0, 0}, 5, "Rider");
    rider->gameObject().setParent(&chasers[1]->gameObject(), false);
    auto* rc = rider->gameObject().addComponent<CrowdChaser>();
    rc->target = first;
    rc->queued = queued;
    chasers.push_back(rc);
    // Two agents moving one object: they take turns, as one thread would have them.
    NavAgent* twin = addAgent(w, {20, 0, -30}, 4, "Twin");
    twin->gameObject().addComponent<NavAgent>();
    auto* tc = twin->gameObject().addComponent<TwinChaser>();
    tc->target = first;
    tc->queued = queued;
    auto* director = w.createObject("Director")->addComponent<CrowdDirector>();
    director->moved = first;
    director->chasers = parkable;

    CrowdRun run;
    for (int f = 0; f < kFrames; ++f) {
        if (f == 90) addBlock(w, {0, 0, 0}, {60, 4, 3}, "Wall");  // a re-bake mid-battle
        w.frame();
        std::vector<AgentFrame> now;
        for (CrowdChaser* c : chasers) {
            auto* a = c->getComponent<NavAgent>();
            now.push_back({c->transform().position(), a->velocity(), c->transform().rotation(), c->path.corners,
                           c->path.status, a->hasPath(), c->hadPath, c->destination});
        }
        NavAgent* second = nullptr;
        for (const auto& c : twin->gameObject().components())
            if (auto* a = dynamic_cast<NavAgent*>(c.get()); a && a != twin) second = a;
        now.push_back({twin->transform().position(), second->velocity(), twin->transform().rotation(), tc->path.corners,
                       tc->path.status, twin->hasPath(), second->hasPath(), second->destination()});
        run.frames.push_back(std::move(now));
    }
    run.stats = w.service<NavMeshService>().pathStats();
    return run;
}

struct ThreadCase {
    const char* name;
    int threads;
    bool queued;
};
void PrintTo(const ThreadCase& c, std::ostream* os) { *os << c.name; }

class NavCrowdThreadsTest : public ::testing::TestWithParam<ThreadCase> {
protected:
    void TearDown() override {
        JobSystem::instance().setThreadCount(JobSystem::defaultThreadCount());
        JobSystem::instance().setAlwaysShare(false);
    }
};

TEST_P(NavCrowdThreadsTest, PlaysLikeOneThreadWithImmediateCallsFrameByFrame) {
    static const CrowdRun reference = play(1, false);
    const ThreadCase& c = GetParam();
    const CrowdRun run = play(c.threads, c.queued);
    ASSERT_EQ(run.frames.size(), reference.frames.size());
    for (std::size_t f = 0; f < run.frames.size(); ++f) {
        ASSERT_EQ(run.frames[f].size(), reference.frames[f].size());
        for (std::size_t i = 0; i < run.frames[f].size(); ++i)
            ASSERT_TRUE(run.frames[f][i] == reference.frames[f][i]) << "agent " << i << " differs at frame " << f + 1;
    }
    // The same corridors searched and shared, counted alike.
    EXPECT_EQ(run.stats.searches, reference.stats.searches);
    EXPECT_EQ(run.stats.reuses, reference.stats.reuses);
    // The battle is a real one: agents moved, shared corridors and met the wall.
    const auto& last = reference.frames.back();
    EXPECT_GT(reference.stats.reuses, reference.stats.searches);
    EXPECT_NE(last[0].position, reference.frames.front()[0].position);
}

INSTANTIATE_TEST_SUITE_P(Threads, NavCrowdThreadsTest,
                         ::testing::Values(ThreadCase{"one_thread_queued", 1, true},
                                           ThreadCase{"two_threads_queued", 2, true},
                                           ThreadCase{"two_threads_immediate", 2, false},
                                           ThreadCase{"four_threads_queued", 4, true},
                                           ThreadCase{"seven_threads_queued", 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A queued re-plan outside a frame runs at once: the caller's path is filled on return.
TEST(NavRepath, OutsideAFrameRunsAtOnce) {
    TestWorld w;
    addGround(w, {0, 0, 0}, {40, 1, 40});
    NavAgent* a = addAgent(w, {-10, 0, 0}, 3);
    NavPath path;
    a->repath({10, 0, 5}, path);
    ASSERT_TRUE(path.valid());
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    EXPECT_TRUE(a->hasPath());
    EXPECT_LT(flatDistance(a->destination(), {10, 0, 5}), 0.5f);
}

// Without a mesh, or with a target off it, a queued re-plan leaves no path, as setPath does
// with the empty result of calculatePath.
TEST(NavRepath, NoPathDropsTheAgentsPath) {
    TestWorld w;
    addGround(w, {0, 0, 0}, {40, 1, 40});
    NavAgent* a = addAgent(w, {-10, 0, 0}, 3);
    ASSERT_TRUE(a->setDestination({10, 0, 0}));
    NavPath path;
    a->repath({500, 0, 500}, path);  // far off the mesh
    EXPECT_FALSE(path.valid());
    EXPECT_FALSE(a->hasPath());
}

}  // namespace
}  // namespace ts::test
