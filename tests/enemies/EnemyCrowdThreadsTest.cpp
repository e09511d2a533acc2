// A battle of 400 Crawlers (the real template: agent, chasing, capsule collider, animated
// body) chasing a circling player across boxes, with crates rolling through the crowd,
// plays the same, frame by frame and bit for bit, whatever the job system's thread count:
// every enemy's position, rotation, path, animation parameters and body pose, its pending
// bite, the crates' poses and velocities, the bites taken and the blood overlay.
#include "EnemyWorld.h"

#include "platform/core/JobSystem.h"
#include "platform/serial/SceneFiles.h"
#include "support/GameWorld.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace ts::test {
namespace {

// Plays one scripted battle under several thread counts and demands identical recordings. play()
// sets up the job system, builds the world from fixed inputs, steps it and copies the state after
// each frame into a BattleRecord, which the parameterised test compares with a reference played on
// one thread. The player's circling depends on the frame number alone, so real time never enters.
// The job system is shared by the whole process, so its settings are put back after each test.
class CirclingTarget : public Component {
    TS_COMPONENT(CirclingTarget)
public:
    void update() override {
        // The angle grows by 0.4 radians per 60 frames, so 150 frames turn the player by about 1
        // radian, an arc of some 25 units.
        const float t = static_cast<float>(world().time().frameCount) / 60.f * 0.4f;
        transform().setPosition({25 * std::cos(t), 0, 25 * std::sin(t)});
    }
};
TS_REGISTER(CirclingTarget, Component) {}

// play() fills this by position, so the order of members matters: two of the bools swapped would
// still compile. The defaulted comparison takes in a new member by itself.
struct EnemyFrame {
    Vec3 position;
    Quat rotation;
    std::vector<Vec3> corners;
    bool walk, bite, pending;
    Vec3 bodyPosition;
    Quat bodyRotation;
    bool operator==(const EnemyFrame&) const = default;
};

struct CrateFrame {
    Vec3 position, velocity;
    Quat rotation;
    bool operator==(const CrateFrame&) const = default;
};

// The outer vectors are indexed by frame and the inner ones by creation order, which lets two runs
// be compared index by index. The hits cover the whole run.
struct BattleRecord {
    std::vector<std::vector<EnemyFrame>> frames;
    std::vector<std::vector<CrateFrame>> crates;
    std::vector<bool> blood;
    std::vector<double> hits;
};

constexpr int kEnemies = 400;
constexpr int kFrames = 150;

BattleRecord play(int threads) {
    JobSystem::instance().setThreadCount(threads);
    JobSystem::instance().setAlwaysShare(true);  // small crowds too, with every thread
    EnemyWorld w;
    w.ground({120, 1, 120});
    for (int i = 0; i < 4; ++i) {
        GameObject* o = w.createObject("Box");
        // Gives x = -30, -10, 10, 30 with z alternating between -12 and 12, so the crowd has to
        // weave between the boxes.
        o->transform().setPosition({-30.f + 20 * i, 2, (i % 2 ? 12.f : -12.f)});
        o->addComponent<NavObstacle>()->size = {4, 4, 20};
        o->addComponent<BoxCollider>()->size = {4, 4, 20};
    }
    GameObject* player = w.player({25, 0, 0});
    player->addComponent<CirclingTarget>();
    auto* taker = player->addComponent<BiteTaker>();
    GameObject* crawler = SceneFiles(assetsRoot()).loadTemplate(w, "templates/enemies/Crawler.json");
    // An ASSERT cannot be used in a function that returns a value, so a failed load is recorded
    // here and the loop below tests crawler again.
    EXPECT_NE(crawler, nullptr);
    std::vector<EnemyNavMeshMovement*> enemies;
    // The fixed seed gives each run the same starting places; without it no two recordings could
    // match.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-55, 55);
    NavMeshService& nav = w.service<NavMeshService>();
    while (crawler && static_cast<int>(enemies.size()) < kEnemies) {
        Vec3 at;
        // A point that finds no place on the mesh is dropped and redrawn. Braces evaluate left to
        // right, so x is drawn before z each time.
        if (!nav.samplePosition({d(rng), 0, d(rng)}, at)) continue;
        enemies.push_back(w.instantiate(*crawler, at, math::identity())->getComponent<EnemyNavMeshMovement>());
    }
    // Crates shoved into the crowd: bodies that the enemies' moving colliders push about.
    std::vector<Rigidbody*> crates;
    for (int i = 0; i < 6; ++i) {
        GameObject* o = w.createObject("Crate");
        o->transform().setPosition({-40.f + 16 * i, 0.6f, 30});
        o->addComponent<BoxCollider>()->size = {1.2f, 1.2f, 1.2f};
        auto* rb = o->addComponent<Rigidbody>();
        rb->mass = 2;
        rb->velocity = {0, 0, -9};
        crates.push_back(rb);
    }
    BattleRecord r;
    for (int f = 0; f < kFrames; ++f) {
        w.frame();
        std::vector<EnemyFrame> now;
        // These raw pointers are kept for the whole run, which holds only while no enemy is
        // destroyed during it.
        for (EnemyNavMeshMovement* e : enemies) {
            AnimationController* a = EnemyWorld::anim(e);
            const Transform& body = a->transform();
            now.push_back({e->transform().position(), e->transform().rotation(), e->path->corners, a->getBool("Walk"),
                           a->getBool("Bite"), e->bitePending(), body.localPosition(), body.localRotation()});
        }
        r.frames.push_back(std::move(now));
        std::vector<CrateFrame> cs;
        for (Rigidbody* c : crates) cs.push_back({c->transform().position(), c->velocity, c->transform().rotation()});
        r.crates.push_back(std::move(cs));
        r.blood.push_back(w.blood().activeSelf());
    }
    r.hits = taker->hits;
    return r;
}

class EnemyCrowdThreadsTest : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override {
        JobSystem::instance().setThreadCount(JobSystem::defaultThreadCount());
        JobSystem::instance().setAlwaysShare(false);
    }
};

TEST_P(EnemyCrowdThreadsTest, PlaysLikeOneThreadFrameByFrame) {
    // Played once, by whichever case runs first, and shared by the others. The case with one
    // thread replays it, which shows that the battle repeats at all before threads are blamed.
    static const BattleRecord reference = play(1);
    const BattleRecord run = play(GetParam());
    ASSERT_EQ(run.frames.size(), reference.frames.size());
    for (std::size_t f = 0; f < run.frames.size(); ++f) {
        ASSERT_EQ(run.frames[f].size(), reference.frames[f].size());
        for (std::size_t i = 0; i < run.frames[f].size(); ++i)
            ASSERT_TRUE(run.frames[f][i] == reference.frames[f][i]) << "enemy " << i << " differs at frame " << f + 1;
    }
    for (std::size_t f = 0; f < run.crates.size(); ++f)
        ASSERT_TRUE(run.crates[f] == reference.crates[f]) << "a crate differs at frame " << f + 1;
    EXPECT_EQ(run.blood, reference.blood);
    EXPECT_EQ(run.hits, reference.hits);
    // A real battle: some enemies reached the player and bit, the others walked.
    EXPECT_FALSE(reference.hits.empty());
    int walking = 0;
    for (const EnemyFrame& e : reference.frames.back()) walking += e.walk ? 1 : 0;
    EXPECT_GT(walking, kEnemies / 2);
    // The first crate must have moved, or the crate comparison would only have compared bodies at
    // rest.
    EXPECT_NE(reference.crates.back()[0].position, reference.crates.front()[0].position);
}

INSTANTIATE_TEST_SUITE_P(Threads, EnemyCrowdThreadsTest, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "_threads"; });

}  // namespace
}  // namespace ts::test
