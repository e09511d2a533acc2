// Shared corridors: in a moving battle of many agents re-planning every frame, each path an
// agent gets while corridors are shared equals a fresh search from the same place, corner by
// corner; also when the mesh is re-baked mid-battle, when the target cannot be reached and
// when agents chase two targets in turn.
#include "NavFixtures.h"

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace ts::test {
namespace {

constexpr float kTolerance = 1e-4f;

// Re-plans to its target every frame like a chasing enemy, and at that very moment checks
// the path it got against a search of its own with sharing switched off.
class CheckedChaser : public Component {
    TS_COMPONENT(CheckedChaser)
public:
    Ref<GameObject> target;
    NavPath path, fresh;
    int queries = 0;
    int found = 0;
    std::vector<std::string> mismatches;

    void update() override {
        auto* agent = getComponent<NavAgent>();
        NavMeshService& nav = world().service<NavMeshService>();
        const Vec3 goal = target->transform().position();
        const bool got = agent->calculatePath(goal, path);
        nav.setPathReuse(false);
        const bool gotFresh = agent->calculatePath(goal, fresh);
        nav.setPathReuse(true);
        ++queries;
        if (got) ++found;
        compare(got, gotFresh);
        agent->setPath(path);
        agent->setSpeed(6);
    }

private:
    void compare(bool got, bool gotFresh) {
        const std::string where = gameObject().name + " at " + formatVec3(transform().position()) + ", frame " +
                                  std::to_string(world().time().frameCount) + ": ";
        if (got != gotFresh || path.status != fresh.status || path.corners.size() != fresh.corners.size()) {
            mismatches.push_back(where + std::to_string(path.corners.size()) + " corners against " +
                                 std::to_string(fresh.corners.size()));
            return;
        }
        for (std::size_t i = 0; i < path.corners.size(); ++i)
            if (glm::length(path.corners[i] - fresh.corners[i]) > kTolerance)
                mismatches.push_back(where + "corner " + std::to_string(i) + " " + formatVec3(path.corners[i]) +
                                     " against " + formatVec3(fresh.corners[i]));
    }
};
TS_REGISTER(CheckedChaser, Component) {}

struct BattleCase {
    const char* name;
    int agents;
    int frames;
    bool twoTargets;    // every other agent chases a second target
    bool islandTarget;  // the target stands where no path reaches
    int blockAtFrame;   // a wall is put down across the field at this frame (0: never)
    double minShared;   // share of queries answered with a shared corridor, at least
};

void PrintTo(const BattleCase& c, std::ostream* os) { *os << c.name; }

class NavPathReuseTest : public ::testing::TestWithParam<BattleCase> {};

TEST_P(NavPathReuseTest, SharedPathsEqualFreshSearchesCornerByCorner) {
    const BattleCase& c = GetParam();
    TestWorld w;
    addGround(w, {0, 0, 0}, {120, 1, 120});
    for (int i = 0; i < 6; ++i) addBlock(w, {-40.f + 16 * i, 0, (i % 2 ? 18.f : -18.f)}, {4, 4, 30});
    addGround(w, {90, 0, 0}, {16, 1, 16}, "Island");

    NavMeshService& nav = w.service<NavMeshService>();
    ASSERT_TRUE(nav.bake());

    GameObject* targets[2] = {w.createObject("TargetA"), w.createObject("TargetB")};
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> spread(-55, 55);
    std::vector<CheckedChaser*> chasers;
    for (int i = 0; i < c.agents; ++i) {
        Vec3 at;
        if (!nav.samplePosition({spread(rng), 0, spread(rng)}, at)) {
            --i;
            continue;
        }
        NavAgent* a = addAgent(w, at, 6, "Agent" + std::to_string(i));
        a->radius = 0.6f;
        auto* ch = a->gameObject().addComponent<CheckedChaser>();
        ch->target = targets[c.twoTargets && i % 2 ? 1 : 0];
        chasers.push_back(ch);
    }
    for (int f = 0; f < c.frames; ++f) {
        const float t = static_cast<float>(f) / 60.f;
        // The targets circle the middle; the island target stays out of reach.
        targets[0]->transform().setPosition(c.islandTarget ? Vec3(90, 0, 2 * std::sin(t))
                                                           : Vec3(30 * std::cos(t), 0, 30 * std::sin(t)));
        targets[1]->transform().setPosition({-10 * std::cos(1.3f * t), 0, 10 * std::sin(1.3f * t)});
        if (c.blockAtFrame && f == c.blockAtFrame) addBlock(w, {0, 0, 0}, {60, 4, 3}, "LateWall");
        w.frame();
    }

    int queries = 0, found = 0;
    for (CheckedChaser* ch : chasers) {
        queries += ch->queries;
        found += ch->found;
        for (const std::string& m : ch->mismatches) ADD_FAILURE() << m;
    }
    ASSERT_EQ(queries, c.agents * c.frames);
    EXPECT_GT(found, queries * 95 / 100) << "nearly every agent stands on the mesh and gets a path";
    const NavPathStats stats = nav.pathStats();
    EXPECT_GE(static_cast<double>(stats.reuses), c.minShared * queries) << stats.searches << " searches";
    if (c.blockAtFrame) {
        EXPECT_EQ(nav.bakeCount(), 2) << "the late wall re-bakes the mesh once";
    }
    if (c.islandTarget) {
        for (CheckedChaser* ch : chasers) {
            if (!ch->path.valid()) continue;
            EXPECT_EQ(ch->path.status, NavPathStatus::Partial) << ch->gameObject().name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Battles, NavPathReuseTest,
                         ::testing::Values(BattleCase{"MovingTarget", 300, 90, false, false, 0, 0.5},
                                           BattleCase{"WallPutDownMidway", 300, 60, false, false, 30, 0.5},
                                           BattleCase{"UnreachableTarget", 200, 40, false, true, 0, 0.5},
                                           // Every query asks for the other target: nothing is shared, nothing wrong.
                                           BattleCase{"TwoTargetsInTurn", 200, 40, true, false, 0, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ts::test
