// NavAgent movement: reaching a goal around a wall, standing at speed 0, acceleration and
// cruising speed, time scale 0, stopping distance and braking, turning, mesh height,
// keeping to the mesh, keeping apart, re-planning every frame, warp and isStopped.
#include "NavFixtures.h"

namespace ts::test {
namespace {

// Re-plans to its target every frame, the way a chasing enemy does.
class Chaser : public Component {
    TS_COMPONENT(Chaser)
public:
    // Has to be set before the first frame, because update() uses it without a check.
    Ref<GameObject> target;
    NavPath path;
    // Counts the frames in which a path was found, so a test can compare it with the number of
    // frames run.
    int found = 0;
    void update() override {
        auto* agent = getComponent<NavAgent>();
        if (agent->calculatePath(target->transform().position(), path)) ++found;
        // The path is handed over whether or not the planning succeeded; a failure shows only in
        // the count.
        agent->setPath(path);
    }
};
TS_REGISTER(Chaser, Component) {}

class NavAgentTest : public NavFixture {
protected:
    Vec3 pos(NavAgent* a) const { return a->transform().position(); }
};

// The straight line is 20 units, so a planned length above 28 proves that the route goes round the
// wall. While walking, the agent must stay out of the wall's footprint and its remaining distance
// may not grow from one frame to the next.
TEST_F(NavAgentTest, ReachesTheGoalAroundAWallWithinTheTimeBound) {
    addGround(w, {0, 0, 0}, {40, 1, 40});
    addBlock(w, kWallFoot, kWallSize);
    NavAgent* a = addAgent(w, {-10, 0, 0}, 5);
    const Vec3 goal{10, 0, 0};
    ASSERT_TRUE(a->setDestination(goal));
    EXPECT_TRUE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), NavPathStatus::Complete);
    const float planned = a->remainingDistance();
    EXPECT_GT(planned, 28.f);

    // About 29 units at 5 per second with a short speed-up and braking: well inside 8 s.
    int frames = 0;
    float last = planned;
    while (a->hasPath() && frames < 480) {
        w.frame();
        ++frames;
        ASSERT_FALSE(inFootprint(pos(a), kWallFoot, kWallSize)) << "frame " << frames << " " << formatVec3(pos(a));
        ASSERT_LE(a->remainingDistance(), last + 1e-3f) << "frame " << frames;
        last = a->remainingDistance();
    }
    EXPECT_LT(frames, 480);
    // 300 frames are 5 s, in which speed 5 covers 25 units, less than the planned route. Arriving
    // sooner would mean a cut corner or too much speed.
    EXPECT_GT(frames, 5 * 60) << "cannot have gone faster than its speed";
    EXPECT_NEAR(flatDistance(pos(a), goal), 0, 0.01f);
    EXPECT_FLOAT_EQ(a->remainingDistance(), 0);
    // The path ends in the frame of arrival; one more frame is run before the velocity is checked,
    // so the agent has to be at rest by then.
    w.frame();
    EXPECT_NEAR(glm::length(a->velocity()), 0, 1e-4f);
}

TEST_F(NavAgentTest, AtSpeedZeroStandsAndResumesWhenSpeedIsSet) {
    addGround(w, {0, 0, 0}, {60, 1, 20});
    NavAgent* a = addAgent(w, {-20, 0, 0}, 0);
    auto* chaser = a->gameObject().addComponent<Chaser>();
    chaser->target = w.createObject("Target");
    chaser->target->transform().setPosition({20, 0, 0});
    w.frame();
    const Vec3 start = pos(a);
    w.runSeconds(2);
    // One frame before the start position was taken and 120 in the two seconds after it.
    EXPECT_EQ(chaser->found, 121) << "it re-planned every frame all the same";
    EXPECT_LT(flatDistance(pos(a), start), 1e-5f);
    EXPECT_NEAR(glm::length(a->velocity()), 0, 1e-6f);

    a->setSpeed(5);
    w.runSeconds(1);
    EXPECT_GT(flatDistance(pos(a), start), 2.f);
    // The path is replaced in every frame here, so reaching full speed also shows that setPath()
    // keeps the speed already built up.
    EXPECT_NEAR(glm::length(a->velocity()), 5, 0.01f);
}

// From rest at 8 units/s2, a quarter second gives 2 units/s and 0.25 units of way. Full speed
// comes after 0.625 s, before the one-second mark, so the second measured after that is pure
// cruising and covers 5 units.
TEST_F(NavAgentTest, AcceleratesThenCoversItsSpeedEverySecond) {
    addGround(w, {0, 0, 0}, {120, 1, 20});
    NavAgent* a = addAgent(w, {-50, 0, 0}, 5);
    ASSERT_TRUE(a->setDestination({50, 0, 0}));
    w.runSeconds(0.25f);  // 8 units/s2 for a quarter second
    EXPECT_NEAR(glm::length(a->velocity()), 2, 0.15f);
    EXPECT_NEAR(flatDistance(pos(a), {-50, 0, 0}), 0.25f, 0.05f);
    w.runSeconds(0.75f);
    const Vec3 at1 = pos(a);
    w.runSeconds(1);
    EXPECT_NEAR(flatDistance(pos(a), at1), 5, 0.01f);
    EXPECT_NEAR(glm::length(a->velocity()), 5, 0.01f);
}

TEST_F(NavAgentTest, TimeScaleZeroStopsAgents) {
    addGround(w, {0, 0, 0}, {120, 1, 20});
    NavAgent* a = addAgent(w, {-50, 0, 0}, 5);
    ASSERT_TRUE(a->setDestination({50, 0, 0}));
    w.runSeconds(1);
    const Vec3 held = pos(a);
    w.time().timeScale = 0;
    w.runSeconds(1);
    EXPECT_EQ(pos(a), held);
    w.time().timeScale = 1;
    w.runSeconds(0.5f);
    // Half a second at full speed covers 2.5 units, while a fresh start from rest would cover only
    // 1. More than 2 therefore shows that the agent kept its speed through the pause.
    EXPECT_GT(flatDistance(pos(a), held), 2.f);
}

// A stopped agent still accepts a destination and keeps the path, so clearing the flag is enough
// to set it going; no second setDestination() is made.
TEST_F(NavAgentTest, IsStoppedHoldsTheAgentOnItsPath) {
    addGround(w, {0, 0, 0}, {60, 1, 20});
    NavAgent* a = addAgent(w, {-20, 0, 0}, 5);
    a->isStopped = true;
    ASSERT_TRUE(a->setDestination({20, 0, 0}));
    w.frame();
    const Vec3 start = pos(a);
    w.runSeconds(1);
    EXPECT_EQ(pos(a), start);
    EXPECT_TRUE(a->hasPath());
    a->isStopped = false;
    w.runSeconds(1);
    EXPECT_GT(flatDistance(pos(a), start), 2.f);
}

struct StopCase {
    const char* name;
    // Measured back from the end of the path: with 3 and a goal at x 10 the agent stops at x 7.
    float stoppingDistance;
    bool autoBraking;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name << " (stopping at " << c.stoppingDistance << ")"; }

class NavAgentStopTest : public NavAgentTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(NavAgentStopTest, StopsWithinStoppingDistanceOfTheEnd) {
    const StopCase& c = GetParam();
    addGround(w, {0, 0, 0}, {60, 1, 20});
    NavAgent* a = addAgent(w, {-20, 0, 0}, 5);
    a->stoppingDistance = c.stoppingDistance;
    a->autoBraking = c.autoBraking;
    const Vec3 goal{10, 0, 0};
    ASSERT_TRUE(a->setDestination(goal));
    // The closest approach is tracked in every frame because an agent that overshot and came back
    // would still pass the check on its final position.
    float nearest = 1e9f, lastStep = 0;
    Vec3 prev = pos(a);
    for (int i = 0; i < 600 && a->hasPath(); ++i) {
        w.frame();
        nearest = std::min(nearest, flatDistance(pos(a), goal));
        // Frames without movement are left out, so this ends up as the last real step. Cruising
        // makes steps of about 0.083 units; below 0.02 the agent was slower than 1.2 units a
        // second.
        if (flatDistance(pos(a), prev) > 0) lastStep = flatDistance(pos(a), prev);
        prev = pos(a);
    }
    // Tells a real arrival from a loop that ran out: 30 units at speed 5 take a little over 6 s,
    // and 600 frames allow 10.
    ASSERT_FALSE(a->hasPath());
    EXPECT_NEAR(flatDistance(pos(a), goal), c.stoppingDistance, 0.01f);
    EXPECT_GE(nearest, c.stoppingDistance - 0.01f) << "never past the stopping point";
    if (c.autoBraking) EXPECT_LT(lastStep, 0.02f) << "braked into the stop";
    else EXPECT_GT(lastStep, 0.02f) << "arrived at speed";
    w.runSeconds(1);
    EXPECT_NEAR(flatDistance(pos(a), goal), c.stoppingDistance, 0.01f) << "and stays there";
}

INSTANTIATE_TEST_SUITE_P(Cases, NavAgentStopTest,
                         ::testing::Values(StopCase{"AtTheEndBraking", 0, true}, StopCase{"AtTheEndDead", 0, false},
                                           StopCase{"ShortBraking", 3, true}, StopCase{"ShortDead", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The turn from +z to +x is 90 degrees. At 120 degrees a second it is a third done after a quarter
// second and complete after 0.75 s, so the further second leaves time to spare.
TEST_F(NavAgentTest, TurnsTowardsWhereItGoesAtItsAngularSpeed) {
    addGround(w, {0, 0, 0}, {120, 1, 20});
    NavAgent* a = addAgent(w, {-50, 0, 0}, 5);  // faces +z
    const Quat start = a->transform().rotation();
    ASSERT_TRUE(a->setDestination({50, 0, 0}));  // goes +x
    w.runSeconds(0.25f);
    EXPECT_NEAR(math::angle(start, a->transform().rotation()), 30, 1.f) << "120 degrees a second";
    w.runSeconds(1);
    EXPECT_GT(glm::dot(a->transform().forward(), math::kRight), 0.999f);
}

TEST_F(NavAgentTest, TakesItsHeightFromTheMeshOverARamp) {
    addGround(w, {-10, 0, 0}, {20, 1, 10}, "Low");
    addGround(w, {20, 2, 0}, {20, 1, 10}, "High");
    // A ramp whose top face runs from (0, 0) up to (10, 2).
    NavSurface* ramp = addGround(w, {5, 1, 0}, {std::sqrt(104.f), 1, 10}, "Ramp");
    // The ramp rises 2 over a run of 10, which gives the length of sqrt(104) and a tilt of about
    // 11.3 degrees. Its ends meet the edge of Low at x 0 and of High at x 10.
    ramp->transform().setEulerAngles({0, 0, std::atan2(2.f, 10.f) * kRad2Deg});
    NavAgent* a = addAgent(w, {-10, 3, 0}, 5);  // set down from above
    w.frame();
    EXPECT_NEAR(pos(a).y, 0, 0.01f);
    ASSERT_TRUE(a->setDestination({20, 2, 0}));
    bool sawMiddle = false;
    for (int i = 0; i < 900 && a->hasPath(); ++i) {
        w.frame();
        // A step is at most about 0.083 units, so several frames fall into this window 0.4 wide.
        // The flag makes sure that the height halfway up, which is 1, was really checked.
        if (std::abs(pos(a).x - 5) < 0.2f) {
            sawMiddle = true;
            EXPECT_NEAR(pos(a).y, 1, 0.2f) << formatVec3(pos(a));
        }
    }
    EXPECT_TRUE(sawMiddle);
    EXPECT_NEAR(flatDistance(pos(a), {20, 2, 0}), 0, 0.01f);
    EXPECT_NEAR(pos(a).y, 2, 0.01f);
}

// The path is made by hand and leads straight through the wall, which the planner would not do.
// Keeping to the mesh must therefore be part of the movement itself and not rest on good corners.
TEST_F(NavAgentTest, APathThroughAWallStillKeepsTheAgentOnTheMesh) {
    addGround(w, {0, 0, 0}, {40, 1, 40});
    addBlock(w, kWallFoot, kWallSize);
    NavAgent* a = addAgent(w, {-10, 0, 0}, 5);
    NavPath straight;
    straight.corners = {{-10, 0, 0}, {10, 0, 0}};
    straight.status = NavPathStatus::Complete;
    ASSERT_TRUE(a->setPath(straight));
    // Five seconds are enough to cover the whole 20 units, so an agent that is still on its
    // starting side was held there and not merely slow.
    for (int i = 0; i < 300; ++i) {
        w.frame();
        ASSERT_FALSE(inFootprint(pos(a), kWallFoot, kWallSize)) << formatVec3(pos(a));
    }
    EXPECT_LT(pos(a).x, -1.f) << "held at the wall's face";
}

TEST_F(NavAgentTest, ChasesAMovingTargetReplanningEveryFrame) {
    addGround(w, {0, 0, 0}, {60, 1, 60});
    addBlock(w, {0, 0, 0}, {2, 4, 20});
    NavAgent* a = addAgent(w, {-15, 0, 0}, 6);
    auto* chaser = a->gameObject().addComponent<Chaser>();
    chaser->target = w.createObject("Target");
    // The target circles the wall at 2 units a second; the chaser is three times faster.
    for (int i = 0; i < 20 * 60; ++i) {
        // The angle grows by 1/12 radian a second on a radius of 12, so the target covers one unit
        // of arc a second. Over the 20 s it turns about 95 degrees, from beyond the wall's long
        // side to just past its end at z 10.
        const float t = static_cast<float>(i) / 60.f / 12.f;
        chaser->target->transform().setPosition({12 * std::cos(t), 0, 12 * std::sin(t)});
        w.frame();
        ASSERT_FALSE(inFootprint(pos(a), {0, 0, 0}, {2, 4, 20}));
    }
    EXPECT_EQ(chaser->found, 20 * 60);
    EXPECT_LT(flatDistance(pos(a), chaser->target->transform().position()), 0.5f);
}

struct SeparationCase {
    const char* name;
    bool separation;
    // Both bounds apply to each pair of agents: the lower one proves that they parted, the upper
    // one that they were not thrown far away.
    float minApart;
    float maxApart;
};

void PrintTo(const SeparationCase& c, std::ostream* os) { *os << "separation " << c.name; }

class NavSeparationTest : public NavAgentTest, public ::testing::WithParamInterface<SeparationCase> {};

TEST_P(NavSeparationTest, OverlappingAgentsPartOnlyWhenSeparationIsOn) {
    NavMeshSettings s;
    s.separation = GetParam().separation;
    // Set before the ground and the agents are added, so the whole run uses the chosen setting.
    nav().setSettings(s);
    addGround(w, {0, 0, 0}, {40, 1, 40});
    NavAgent* a = addAgent(w, {0, 0, 0}, 0, "A");
    NavAgent* b = addAgent(w, {0.1f, 0, 0}, 0, "B");
    // Two agents on one spot have no direction between them to be pushed along, so separation
    // needs a way to part them all the same. All three have speed 0, which shows that standing
    // agents are moved too.
    NavAgent* c = addAgent(w, {0, 0, 0}, 0, "C");  // on the very same spot as A
    w.runSeconds(1);
    for (auto [p, q] : {std::pair{a, b}, std::pair{a, c}, std::pair{b, c}}) {
        EXPECT_GE(flatDistance(pos(p), pos(q)), GetParam().minApart);
        EXPECT_LE(flatDistance(pos(p), pos(q)), GetParam().maxApart);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NavSeparationTest,
                         ::testing::Values(SeparationCase{"On", true, 0.95f, 2.5f},
                                           SeparationCase{"Off", false, 0.f, 0.11f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavAgentTest, WarpPlacesOnTheMeshAndDropsThePath) {
    addGround(w, {0, 0, 0}, {40, 1, 40});
    addBlock(w, kWallFoot, kWallSize);
    NavAgent* a = addAgent(w, {-10, 0, 0}, 5);
    ASSERT_TRUE(a->setDestination({10, 0, 0}));
    // The point lies 3 units above the ground; the warp is accepted and the agent set down at the
    // mesh's height.
    ASSERT_TRUE(a->warp({5, 3, 5}));
    EXPECT_FALSE(a->hasPath());
    EXPECT_NEAR(flatDistance(pos(a), {5, 0, 5}), 0, 1e-3f);
    EXPECT_NEAR(pos(a).y, 0, 0.01f);
    // Time passes to show that the old path is really gone and does not pull the agent back
    // towards (10, 0, 0).
    w.runSeconds(0.5f);
    EXPECT_NEAR(flatDistance(pos(a), {5, 0, 5}), 0, 1e-3f);

    const Vec3 before = pos(a);
    EXPECT_FALSE(a->warp({200, 0, 200})) << "nowhere near the mesh";
    // A refused warp changes nothing, so a caller can test the result and carry on from the old
    // place.
    EXPECT_EQ(pos(a), before);
}

// A disabled agent leaves the system's count and is not moved. Its path survives: after enabling
// it walks on without a new destination.
TEST_F(NavAgentTest, ADisabledAgentIsLeftAlone) {
    addGround(w, {0, 0, 0}, {60, 1, 20});
    NavAgent* a = addAgent(w, {-20, 0, 0}, 5);
    ASSERT_TRUE(a->setDestination({20, 0, 0}));
    w.runSeconds(0.5f);
    a->setEnabled(false);
    EXPECT_EQ(nav().agentCount(), 0u);
    const Vec3 held = pos(a);
    w.runSeconds(1);
    EXPECT_EQ(pos(a), held);
    a->setEnabled(true);
    w.runSeconds(1);
    EXPECT_GT(flatDistance(pos(a), held), 1.f);
}

TEST_F(NavAgentTest, AgentsWithoutAMeshStayPut) {
    NavAgent* a = addAgent(w, {1, 2, 3}, 5);
    NavPath path;
    EXPECT_FALSE(a->calculatePath({5, 0, 5}, path));
    EXPECT_FALSE(a->setDestination({5, 0, 5}));
    w.runSeconds(0.5f);
    // The position is compared exactly, height included: with no mesh there is nothing to set the
    // agent down on, so it stays at y 2.
    EXPECT_EQ(pos(a), Vec3(1, 2, 3));
}

}  // namespace
}  // namespace ts::test
