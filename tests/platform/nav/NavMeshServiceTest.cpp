// The navigation mesh: baking from markers (when, how often, what it logs), paths around
// obstacles, partial and invalid results, re-baking when markers change, and bad input.
#include "NavFixtures.h"

#include <cmath>
#include <regex>

namespace ts::test {
namespace {

// Builds small scenes from ground and box markers, asks for paths or runs frames, and judges the
// mesh by path corners, status, log lines and the bake count. Adding or changing a marker bakes
// nothing by itself; the next query or frame notices it and bakes, so where a test places findPath
// or frame() decides which of the two is being checked. The fixture gives each test its own world
// and log, so bake counts start at zero and add up until the log is cleared. Parameterised suites
// derive from this class to reach the same world and service.
class NavMeshTest : public NavFixture {};

// The length bound is 2 * sqrt(200), about 28.3: one leg from (-10, 0) to the wall's end at (0,
// 10) and one on to (10, 0). A path that keeps its distance from the wall must be longer still.
TEST_F(NavMeshTest, PathGoesAroundAWallBetweenStartAndGoal) {
    addGround(w, {0, 0, 0}, {40, 1, 40});
    addBlock(w, kWallFoot, kWallSize);
    NavPath path;
    ASSERT_TRUE(nav().findPath({-10, 0, 0}, {10, 0, 0}, path));
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u) << "a straight line would cross the wall";
    for (const Vec3& c : path.corners) EXPECT_FALSE(inFootprint(c, kWallFoot, kWallSize)) << formatVec3(c);
    // Corners outside the wall do not prove that the segments between them are, so each segment is
    // sampled too. A straight run of 20 would be sampled every 0.2, far finer than the wall's
    // thickness of 2.
    EXPECT_FALSE(pathCrosses(path, kWallFoot, kWallSize));
    EXPECT_NEAR(flatDistance(path.corners.front(), {-10, 0, 0}), 0, 0.05f);
    EXPECT_NEAR(flatDistance(path.corners.back(), {10, 0, 0}), 0, 0.05f);
    // Around the end of the wall, keeping the agent radius: longer than the straight 20.
    EXPECT_GT(path.length(), 2 * std::sqrt(10.f * 10.f + 10.f * 10.f));
}

// The start is given half a unit above the ground's top face at y 3, so the corners must take
// their height from the surface and not from the query.
TEST_F(NavMeshTest, PathCornersLieOnTheGround) {
    addGround(w, {0, 3, 0}, {30, 2, 30});
    NavPath path;
    ASSERT_TRUE(nav().findPath({-10, 3.5f, -10}, {10, 3, 10}, path));
    for (const Vec3& c : path.corners) EXPECT_NEAR(c.y, 3, 0.01f) << formatVec3(c);
}

// `found` is what calculatePath returns. A partial path counts as found, so only the Invalid cases
// expect false.
struct UnreachableCase {
    const char* name;
    Vec3 target;
    bool found;
    NavPathStatus status;
};

// googletest calls this to describe the parameter in its output; without it a plain struct is
// shown as raw bytes.
void PrintTo(const UnreachableCase& c, std::ostream* os) { *os << c.name << " at " << formatVec3(c.target); }

// NavMeshTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NavUnreachableTest : public NavMeshTest, public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(NavUnreachableTest, ReportsWhatIsLeft) {
    // Main ground from x -20 to 20; an island beyond a gap; a walled-off pocket on the ground.
    addGround(w, {0, 0, 0}, {40, 1, 40});
    // Spans x 34 to 46, which leaves a gap of 14 from the main ground's edge at 20.
    addGround(w, {40, 0, 0}, {12, 1, 12}, "Island");
    const Vec3 pocket{-10, 0, -10};
    // The four walls stand 4 from the middle, are 1 thick and 9 long, so they overlap at the
    // corners and leave no way in. Inside remains a space of 7 by 7 (3.5 to each side), the
    // footprint checked at the end of the test.
    addBlock(w, pocket + Vec3(0, 0, 4), {9, 3, 1}, "North");
    addBlock(w, pocket + Vec3(0, 0, -4), {9, 3, 1}, "South");
    addBlock(w, pocket + Vec3(4, 0, 0), {1, 3, 9}, "East");
    addBlock(w, pocket + Vec3(-4, 0, 0), {1, 3, 9}, "West");
    const UnreachableCase& c = GetParam();

    NavAgent* agent = addAgent(w, {0, 0, 10}, 5);
    NavPath path;
    path.corners.assign(3, Vec3(9, 9, 9));  // stale contents must not survive
    EXPECT_EQ(agent->calculatePath(c.target, path), c.found);
    EXPECT_EQ(path.status, c.status);
    // A failed query must empty the caller's path, and handing that empty path to the agent must
    // be refused and leave it without one.
    if (!c.found) {
        EXPECT_TRUE(path.corners.empty());
        EXPECT_FALSE(agent->setPath(path));
        EXPECT_FALSE(agent->hasPath());
        return;
    }
    ASSERT_FALSE(path.corners.empty());
    const Vec3 end = path.corners.back();
    EXPECT_GT(flatDistance(end, c.target), 1.f) << "the end cannot be the unreachable target";
    EXPECT_LT(std::abs(end.x), 20.f) << "the end stays on the main ground";
    EXPECT_FALSE(inFootprint(end, pocket, {7, 1, 7})) << "the end stays outside the pocket";
}

// The last target lies straight above the middle of the ground, so its height alone has to rule it
// out; the one before it is far off in x and z.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavUnreachableTest,
    ::testing::Values(UnreachableCase{"Island", {40, 0, 0}, true, NavPathStatus::Partial},
                      UnreachableCase{"WalledOffPocket", {-10, 0, -10}, true, NavPathStatus::Partial},
                      UnreachableCase{"FarOffTheMesh", {300, 0, 300}, false, NavPathStatus::Invalid},
                      UnreachableCase{"HighAboveTheMesh", {0, 50, 0}, false, NavPathStatus::Invalid}),
    [](const auto& info) { return std::string(info.param.name); });

// An obstacle alone gives nothing to bake: the query fails without a mesh and without a bake line.
TEST_F(NavMeshTest, NoPathWithoutAnyWalkableSurface) {
    addBlock(w, {0, 0, 0}, {2, 2, 2});
    NavPath path;
    EXPECT_FALSE(nav().findPath({-5, 0, 0}, {5, 0, 0}, path));
    EXPECT_EQ(path.status, NavPathStatus::Invalid);
    EXPECT_FALSE(nav().hasMesh());
    EXPECT_EQ(bakeLines(w), 0) << "nothing to walk on is nothing to report";
}

TEST_F(NavMeshTest, BakeLogLineNamesPolygonsAndMilliseconds) {
    addGround(w, {0, 0, 0}, {40, 1, 40});
    addBlock(w, kWallFoot, kWallSize);
    ASSERT_TRUE(nav().bake());
    ASSERT_EQ(w.log().lines().size(), 1u);
    const std::string& line = w.log().lines()[0];
    std::smatch m;
    // regex_match must cover the whole line, so extra text before or after fails the test. The
    // fraction is optional and has at most two digits.
    const std::regex format(R"(Navigation mesh baked: (\d+) polygons in (\d+(\.\d{1,2})?) ms)");
    ASSERT_TRUE(std::regex_match(line, m, format)) << line;
    EXPECT_EQ(std::stoi(m[1]), nav().polygonCount());
    // Ground with a hole cut in it cannot be one convex polygon.
    EXPECT_GT(nav().polygonCount(), 1);
    // The log holds a rounded figure; the tolerance covers rounding to one decimal, which is off
    // by up to 0.05.
    EXPECT_NEAR(std::stod(m[2]), nav().lastBakeMilliseconds(), 0.051);
}

// The load itself does not bake: its first start may switch markers on (a battle's chosen
// environment), which would cost a second bake at once.
TEST_F(NavMeshTest, ALoadedSceneBakesOnceAtItsFirstQueryAndQueriesReuseTheMesh) {
    w.setBuildList({{"Field", ""}});
    // The loader is handed the base World, but the fixture helpers need a TestWorld. The cast
    // holds because the world loading the scene is `w` itself.
    w.setSceneLoader([](World& world, const SceneEntry&) {
        auto& tw = static_cast<TestWorld&>(world);
        addGround(tw, {0, 0, 0}, {40, 1, 40});
        addBlock(tw, kWallFoot, kWallSize);
    });
    w.loadSceneNow(0);
    EXPECT_EQ(bakeLines(w), 0) << "not baked by the load";
    NavPath path;
    // The goal shifts from z 0 to 4 and a frame runs after each query, so neither a new goal nor a
    // passing frame may cause another bake.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(nav().findPath({-10, 0, 0}, {10, 0, float(i)}, path));
        w.frame();
    }
    EXPECT_EQ(bakeLines(w), 1) << "unchanged markers are not baked again";
    EXPECT_EQ(nav().bakeCount(), 1);

    // No query follows the reload, so the second bake line can only come from the load or the
    // frame.
    w.loadSceneNow(0);
    w.frame();
    EXPECT_EQ(bakeLines(w), 2) << "a reloaded scene has new markers, baked by its first frame";
}

// The log is never cleared here, so the counts are running totals: 1 first query, 2 wall added, 3
// moved, 4 resized, 5 switched off, 6 switched on, 7 destroyed. A step inserted between them
// shifts every later number.
TEST_F(NavMeshTest, ChangedMarkersTriggerOneRebakeEach) {
    addGround(w, {0, 0, 0}, {40, 1, 40});
    NavPath path;
    ASSERT_TRUE(nav().findPath({-10, 0, 0}, {10, 0, 0}, path));
    EXPECT_EQ(path.corners.size(), 2u) << "open ground: straight across";
    EXPECT_EQ(bakeLines(w), 1);

    // A new obstacle: the next query bakes again and goes around it.
    NavObstacle* wall = addBlock(w, kWallFoot, kWallSize);
    ASSERT_TRUE(nav().findPath({-10, 0, 0}, {10, 0, 0}, path));
    EXPECT_FALSE(pathCrosses(path, kWallFoot, kWallSize));
    EXPECT_EQ(bakeLines(w), 2);
    // Idle frames with unchanged markers must leave the total alone.
    w.runFrames(3);
    EXPECT_EQ(bakeLines(w), 2);

    // Moving it is seen at the next frame.
    wall->transform().setPosition({5, 0, 0});
    w.frame();
    EXPECT_EQ(bakeLines(w), 3);
    ASSERT_TRUE(nav().findPath({-10, 0, 0}, {10, 0, 0}, path));
    EXPECT_FALSE(pathCrosses(path, {5, 0, 0}, kWallSize));

    // So is a changed size.
    wall->size = {2, 4, 4};
    w.frame();
    EXPECT_EQ(bakeLines(w), 4);

    // An inactive obstacle does not count.
    wall->gameObject().setActive(false);
    // No frame runs after the switch-off, so the query itself has to notice it.
    ASSERT_TRUE(nav().findPath({-10, 0, 0}, {10, 0, 0}, path));
    EXPECT_EQ(path.corners.size(), 2u);
    EXPECT_EQ(bakeLines(w), 5);

    // Active again it counts again; destroyed, it is gone.
    wall->gameObject().setActive(true);
    w.frame();
    EXPECT_EQ(bakeLines(w), 6);
    w.destroy(&wall->gameObject());
    w.runFrames(2);
    EXPECT_EQ(bakeLines(w), 7);
    EXPECT_EQ(nav().bakeCount(), 7);
}

TEST_F(NavMeshTest, RotatedAndScaledObstacleFootprintIsCutOut) {
    addGround(w, {0, 0, 0}, {40, 1, 40});
    NavObstacle* wall = addBlock(w, {0, 0, 0}, {1, 4, 10});
    // Turned 90 degrees and stretched: now 20 long along x, 2 deep along z.
    wall->transform().setEulerAngles({0, 90, 0});
    // The scale works along the box's own axes: 1 * 2 = 2 thick and 10 * 2 = 20 long, with the
    // turn laying the long side along x.
    wall->transform().setLocalScale({2, 1, 2});
    NavPath path;
    ASSERT_TRUE(nav().findPath({0, 0, -10}, {0, 0, 10}, path));
    EXPECT_FALSE(pathCrosses(path, {0, 0, 0}, {20, 4, 2}));
    EXPECT_GT(path.corners.size(), 2u);
}

// Two corners mean a straight line, so the obstacle on the template object left no hole in the
// ground.
TEST_F(NavMeshTest, TemplateMarkersAreIgnored) {
    addGround(w, {0, 0, 0}, {40, 1, 40});
    GameObject* t = w.createTemplateObject("WallTemplate");
    auto* b = t->addComponent<NavObstacle>();
    b->size = kWallSize;
    NavPath path;
    ASSERT_TRUE(nav().findPath({-10, 0, 0}, {10, 0, 0}, path));
    EXPECT_EQ(path.corners.size(), 2u);
}

TEST_F(NavMeshTest, FlatRockIsNotWalkedOver) {
    // Lower than a step an agent can climb, yet an obstacle all the same.
    addGround(w, {0, 0, 0}, {40, 1, 40});
    addBlock(w, {0, 0, 0}, {4, 0.2f, 4});
    Vec3 onMesh;
    // Sampling may fail or may snap to a point beside the rock; both are fine. Only a point found
    // within the rock's footprint is wrong.
    EXPECT_FALSE(nav().samplePosition({0, 0, 0}, onMesh) && inFootprint(onMesh, {0, 0, 0}, {4, 1, 4}));
    NavPath path;
    ASSERT_TRUE(nav().findPath({-8, 0, 0}, {8, 0, 0}, path));
    EXPECT_FALSE(pathCrosses(path, {0, 0, 0}, {4, 1, 4}));
}

// `spoil` is a plain function pointer, so the lambdas in the table cannot capture and get all they
// may change as arguments. `line` is the message after the common failure prefix.
struct BadInputCase {
    const char* name;
    void (*spoil)(NavMeshService&, NavSurface&, NavObstacle&);
    const char* line;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class NavBadInputTest : public NavMeshTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(NavBadInputTest, FailsTheBakeWithAClearMessageAndLosesNothing) {
    NavSurface* ground = addGround(w, {0, 0, 0}, {40, 1, 40});
    NavObstacle* rock = addBlock(w, {5, 0, 5}, {2, 2, 2});
    const NavMeshSettings good = nav().settings();
    const std::string failure = std::string("Navigation mesh bake failed: ") + GetParam().line;
    // Undoes what any of the cases can spoil, so one lambda serves them all. A new case that
    // spoils something else must be added here, or the recovery step fails.
    auto putRight = [&] {
        nav().setSettings(good);
        ground->size = {40, 1, 40};
        ground->transform().setPosition({0, 0, 0});
        rock->size = {2, 2, 2};
    };

    // Bad from the start: no mesh, no path, a clear line.
    GetParam().spoil(nav(), *ground, *rock);
    NavPath path;
    EXPECT_FALSE(nav().findPath({-10, 0, 0}, {10, 0, 0}, path));
    EXPECT_EQ(path.status, NavPathStatus::Invalid);
    EXPECT_TRUE(w.logged(failure)) << w.log().lines().back();
    EXPECT_FALSE(nav().hasMesh());
    EXPECT_EQ(bakeLines(w), 0);

    // Put right, the next query bakes and finds its way.
    putRight();
    EXPECT_TRUE(nav().findPath({-10, 0, 0}, {10, 0, 0}, path));
    EXPECT_EQ(bakeLines(w), 1);

    // Spoilt again later: the failure is logged and the last good mesh stays in use.
    w.log().clear();
    GetParam().spoil(nav(), *ground, *rock);
    // The frame alone must attempt the bake; the query comes only afterwards, to show that the old
    // mesh still answers.
    w.frame();
    EXPECT_TRUE(w.logged(failure));
    EXPECT_TRUE(nav().hasMesh());
    EXPECT_TRUE(nav().findPath({-10, 0, 0}, {10, 0, 0}, path));
    EXPECT_EQ(path.status, NavPathStatus::Complete);
}

INSTANTIATE_TEST_SUITE_P(Cases, NavBadInputTest,
                         ::testing::Values(BadInputCase{"ZeroAreaGround",
                                                        [](NavMeshService&, NavSurface& g, NavObstacle&) {
                                                            g.size = {0, 1, 0};
                                                        },
                                                        "the walkable surfaces have no area"},
                                           BadInputCase{"GroundFarAway",
                                                        [](NavMeshService&, NavSurface& g, NavObstacle&) {
                                                            g.transform().setPosition({1e9f, 0, 0});
                                                        },
                                                        "a marker lies outside the usable range of coordinates"},
                                           BadInputCase{"NotANumberObstacle",
                                                        [](NavMeshService&, NavSurface&, NavObstacle& o) {
                                                            // One NaN side is enough, and it is reported with
                                                            // the same message as a marker that is too far away.
                                                            o.size = {std::nanf(""), 2, 2};
                                                        },
                                                        "a marker lies outside the usable range of coordinates"},
                                           BadInputCase{"ZeroCellSize",
                                                        [](NavMeshService& n, NavSurface&, NavObstacle&) {
                                                            NavMeshSettings s = n.settings();
                                                            s.cellSize = 0;
                                                            n.setSettings(s);
                                                        },
                                                        "the navigation settings are out of range"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bake must succeed on ground 1000 across despite the small cell limit, and the coarser mesh
// must still keep the wall closed. The wall spans z -150 to 150, leaving wide passages to the
// ground's edges at 500. A straight run of 600 would be sampled every 6 units, so it could not
// step over a wall 40 thick.
TEST_F(NavMeshTest, HugeGroundIsBakedWithCoarserCells) {
    NavMeshSettings s;
    s.maxGridCells = 200;
    nav().setSettings(s);
    addGround(w, {0, 0, 0}, {1000, 1, 1000});
    addBlock(w, {0, 0, 0}, {40, 4, 300});
    NavPath path;
    ASSERT_TRUE(nav().findPath({-300, 0, 0}, {300, 0, 0}, path));
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    EXPECT_FALSE(pathCrosses(path, {0, 0, 0}, {40, 4, 300}));
}

}  // namespace
}  // namespace ts::test
