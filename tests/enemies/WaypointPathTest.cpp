// Waypoint paths: the marker step's lines, spheres and rebuilt waypoint list, and the
// follower's steps: the reach test before the move, speed 0, the end of the path, a path
// followed as stored, and a follower set outside its path.
#include "EnemyWorld.h"
#include "enemies/GIzmosPath.h"
#include "enemies/MovementScript.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ts::test {
namespace {

// Lays out paths of waypoint objects, sends followers along them and checks the result frame by
// frame. A path's waypoints are its direct children in order, and drawing its gizmos is what
// copies them into path_objs, the list a follower reads. A path therefore has to be drawn before a
// follower can use it. Followers pass a waypoint once they are near it, and their object is
// destroyed after the last one, so tests that run to the end watch it through a Ref.
class WaypointPath : public ::testing::Test {
protected:
    // Waypoints are named A, B, C in the order of the points. The draw at the end is needed for
    // its side effect: without it path_objs would stay empty and a follower would count as outside
    // its path.
    GIzmosPath* path(const std::vector<Vec3>& points) {
        GameObject* o = w.createObject("Path");
        auto* p = o->addComponent<GIzmosPath>();
        for (std::size_t i = 0; i < points.size(); ++i) {
            GameObject* wp = w.createObject(std::string(1, static_cast<char>('A' + i)), o);
            wp->transform().setPosition(points[i]);
        }
        Gizmos g;
        p->drawGizmos(g);
        return p;
    }
    // The follower starts at waypoint 0 unless the test changes CurrentWayPointID before the first
    // frame. Speed is in units a second.
    MovementScript* follower(GIzmosPath* p, const Vec3& at, float speed) {
        GameObject* o = w.createObject("Flyer");
        o->transform().setPosition(at);
        auto* m = o->addComponent<MovementScript>();
        m->Pathtofollow = p;
        m->speed = speed;
        return m;
    }
    EnemyWorld w;
};

TEST_F(WaypointPath, ThreeWaypointsDrawTwoLinesAndSpheresOnTheLastTwo) {
    auto* p = path({{0, 0, 0}, {10, 0, 0}, {10, 5, 10}});
    // A grandchild is not a waypoint.
    w.createObject("Decoration", p->gameObject().children()[1].get());
    p->raycolor = Color{1, 0.5f, 0, 1};
    Gizmos g;
    p->drawGizmos(g);
    ASSERT_EQ(p->path_objs.size(), 3u);
    EXPECT_EQ(p->path_objs[0]->name, "A");
    EXPECT_EQ(p->path_objs[2]->name, "C");
    using S = Gizmos::Shape;
    // Each waypoint after the first adds a line from the one before it and then a sphere on
    // itself, so three waypoints give 2 * 2 = 4 items.
    ASSERT_EQ(g.items.size(), 4u);
    EXPECT_EQ(g.items[0].shape, S::Line);
    EXPECT_EQ(g.items[0].a, Vec3(0, 0, 0));
    EXPECT_EQ(g.items[0].b, Vec3(10, 0, 0));
    EXPECT_EQ(g.items[1].shape, S::WireSphere);
    EXPECT_EQ(g.items[1].a, Vec3(10, 0, 0));
    EXPECT_FLOAT_EQ(g.items[1].radius, 0.3f);
    EXPECT_EQ(g.items[2].shape, S::Line);
    EXPECT_EQ(g.items[2].a, Vec3(10, 0, 0));
    EXPECT_EQ(g.items[2].b, Vec3(10, 5, 10));
    EXPECT_EQ(g.items[3].shape, S::WireSphere);
    EXPECT_EQ(g.items[3].a, Vec3(10, 5, 10));
    for (const auto& item : g.items) EXPECT_EQ(item.color, p->raycolor);
}

TEST_F(WaypointPath, ShortPathsDrawNothing) {
    for (std::size_t n : {0u, 1u}) {
        auto* p = path(std::vector<Vec3>(n, Vec3(1, 2, 3)));
        Gizmos g;
        p->drawGizmos(g);
        EXPECT_TRUE(g.items.empty()) << n;
        // The list is rebuilt even when there is no pair to join: a single waypoint gives a list
        // of one and no drawing.
        EXPECT_EQ(p->path_objs.size(), n);
    }
}

TEST_F(WaypointPath, TheStoredListChangesOnlyWhenThePathIsDrawn) {
    auto* p = path({{0, 0, 0}, {5, 0, 0}});
    // Added after path() has drawn, so the path now has three children while the stored list still
    // has two.
    w.createObject("C", &p->gameObject());
    p->gameObject().children()[0]->transform().setPosition({-3, 0, 0});
    w.runSeconds(0.5f);
    ASSERT_EQ(p->path_objs.size(), 2u) << "nothing rebuilds it while the game runs";
    EXPECT_EQ(p->path_objs[0]->transform().position(), Vec3(-3, 0, 0)) << "the list holds the objects themselves";
    Gizmos g;
    p->drawGizmos(g);
    EXPECT_EQ(p->path_objs.size(), 3u);
}

TEST_F(WaypointPath, StartingTwoUnitsFromTheFirstWaypointHeadsForTheSecondFromTheNextFrame) {
    // The first waypoint is 2 units from the start, already within reach, so the index moves on in
    // the first frame.
    auto* p = path({{2, 0, 0}, {2, 0, 20}, {20, 0, 20}});
    auto* m = follower(p, {0, 0, 0}, 6);
    w.frame();
    EXPECT_EQ(m->CurrentWayPointID, 1);
    Vec3 after = m->transform().position();
    // One frame at speed 6 covers 6 / 60 = 0.1 units. All of it goes along x because the target
    // was picked before the index moved on.
    EXPECT_NEAR(after.x, 0.1f, 1e-4f) << "it still moved towards waypoint 0 this frame";
    EXPECT_NEAR(after.z, 0, 1e-5f);
    w.frame();
    EXPECT_GT(m->transform().position().z, after.z) << "now towards waypoint 1";
}

TEST_F(WaypointPath, AtSpeedZeroItTurnsInPlaceAndAdvancesOneWaypointAFrame) {
    // All three waypoints are 2 units from the origin, within reach without moving, so each frame
    // passes one of them.
    auto* p = path({{2, 0, 0}, {0, 0, 2}, {-2, 0, 0}});
    auto* m = follower(p, {0, 0, 0}, 0);
    // The Ref turns false once the object is destroyed; m is a plain pointer and must not be used
    // after that.
    Ref<GameObject> flyer(&m->gameObject());
    const Quat before = m->transform().rotation();
    w.frame();
    EXPECT_EQ(m->CurrentWayPointID, 1);
    EXPECT_GT(math::angle(m->transform().rotation(), before), 1.f) << "turned towards waypoint 0";
    w.frame();
    EXPECT_EQ(m->CurrentWayPointID, 2);
    EXPECT_TRUE(flyer);
    w.frame();  // passes the last: destroyed in this frame
    EXPECT_FALSE(flyer);
    EXPECT_TRUE(w.engineErrors().empty());
}

// Standing on its waypoint the follower has no direction to look in: it keeps its heading
// (a mend: a look rotation along nothing would leave it without a valid rotation) and heads
// for the next waypoint from the next frame.
TEST_F(WaypointPath, OnItsWaypointItKeepsItsHeadingInsteadOfLookingAlongNothing) {
    auto* p = path({{4, 0, 4}, {4, 0, 14}});
    auto* m = follower(p, {4, 0, 4}, 5);
    // Facing along x, the kept heading cannot be mistaken for a turn towards waypoint 1, which
    // lies along z.
    m->transform().setRotation(math::lookRotation({1, 0, 0}));
    const Quat before = m->transform().rotation();
    w.frame();
    const Quat after = m->transform().rotation();
    // Checked before the angle, since an angle worked out from non-finite components would tell
    // nothing.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(std::isfinite(after[i])) << "component " << i;
    EXPECT_LT(math::angle(after, before), 1e-3f);
    EXPECT_EQ(m->CurrentWayPointID, 1);
    w.frame();
    EXPECT_GT(m->transform().position().z, 4.f) << "on towards waypoint 1";
}

TEST_F(WaypointPath, FollowsThePathWithoutOvershootingAndEndsAfterTheLast) {
    auto* p = path({{0, 0, 30}, {30, 0, 30}});
    auto* m = follower(p, {0, 0, 0}, 10);
    m->transform().setRotation(math::lookRotation({0, 0, 1}));
    Ref<GameObject> flyer(&m->gameObject());
    float closestToFirst = 1e9f;
    int frames = 0;
    // The Ref is tested before m is read in each round, because the last frame destroys the
    // follower. The cap of 600 frames, ten seconds, stops a follower that never arrives.
    while (flyer && frames < 600) {
        const Vec3 at = m->transform().position();
        closestToFirst = std::min(closestToFirst, math::distance(at, {0, 0, 30}));
        // Both waypoints lie at z 30, so this bound holds on both legs of the path.
        EXPECT_LE(at.z, 30 + 1e-4f) << "never past the waypoint it heads for";
        w.frame();
        ++frames;
    }
    EXPECT_FALSE(flyer);
    EXPECT_LE(closestToFirst, 3.f);
    // About 27 units to reach the first, then 27 more: between 5 and 6 seconds at 10 a second.
    EXPECT_GT(frames, 5 * 60);
    // 54 units at 10 a second take 5.4 seconds, about 324 frames, inside the limits of 300 and
    // 360.
    EXPECT_LT(frames, 6 * 60);
}

TEST_F(WaypointPath, AFollowerOutsideItsPathStopsWithOneMessage) {
    struct Case {
        std::vector<Vec3> points;
        int start;
    };
    // The cases are an empty path, an index past the only waypoint and an index below 0.
    for (const Case& c : {Case{{}, 0}, Case{{{1, 0, 0}}, 4}, Case{{{1, 0, 0}}, -1}}) {
        auto* p = path(c.points);
        auto* m = follower(p, {5, 0, 5}, 3);
        m->CurrentWayPointID = c.start;
        // Only lines logged after this mark count, which leaves out the messages of earlier cases.
        std::size_t mark = w.log().size();
        // Half a second is about 30 frames. A single line shows that the follower switched itself
        // off at the first one instead of reporting every frame.
        w.runSeconds(0.5f);
        auto lines = w.log().since(mark);
        ASSERT_EQ(lines.size(), 1u) << c.start;
        EXPECT_NE(lines[0].find("outside its path"), std::string::npos) << lines[0];
        EXPECT_FALSE(m->enabled());
        EXPECT_EQ(m->transform().position(), Vec3(5, 0, 5));
    }
}

}  // namespace
}  // namespace ts::test
