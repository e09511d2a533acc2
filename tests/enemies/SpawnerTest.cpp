// The enemy spawner: the defaults' rhythm and limit, spawning off at start, replacement
// timing at the limit, the whole-unit offsets inside the area, the ground below the spot,
// rotation ignored, the failures (no templates, no ground, a limit of 0), the pause, the
// alive count over live copies only, and the marker.
#include "EnemyWorld.h"
#include "enemies/ObjectSpawner.h"
#include "enemies/Spawner.h"

#include <gtest/gtest.h>

#include <set>

namespace ts::test {
namespace {

// Runs spawners frame by frame over a flat ground and checks when copies appear, where they stand
// and how many may live at once. Tests set a spawner's fields before its first frame, move game
// time on with runUntilTime, and then count copies in the whole world by name or ask one spawner
// for its own live copies. Destroyed copies stay in the world until the end of the next frame, so
// a check after a kill needs a frame first. Each test gets a fresh world from the fixture.
class SpawnerTest : public ::testing::Test {
protected:
    explicit SpawnerTest(float step = 1.f / 60.f) : w(step) {}
    void SetUp() override {
        solid = w.createObject("Ground");
        solid->transform().setPosition({0, -0.5f, 0});
        // One unit thick and centred at -0.5, the box has its top at height 0. It reaches 100
        // units from the origin in x and z, so a spot at x 500 has no ground below.
        solid->addComponent<BoxCollider>()->size = {200, 1, 200};
        copyTemplate = w.createTemplateObject("Copy");
    }
    // The object's scale is the size of the spawn area. SpawnOnStart and Object are filled in
    // before a frame runs, so the spawner's first frame already sees them.
    Spawner* spawner(const Vec3& at, const Vec3& scale = {1, 1, 1}, bool onStart = true) {
        GameObject* o = w.createObject("Spawner");
        o->transform().setPosition(at);
        o->transform().setLocalScale(scale);
        auto* s = o->addComponent<Spawner>();
        s->SpawnOnStart = onStart;
        s->Object.emplace_back(copyTemplate);
        return s;
    }
    // Finds copies by the template's name among the root objects, whichever spawner made them. The
    // result is a separate list, so callers can destroy its objects while looping over it.
    std::vector<GameObject*> copies() const {
        std::vector<GameObject*> out;
        for (auto& r : w.roots())
            if (r->name == "Copy") out.push_back(r.get());
        return out;
    }
    int count() const { return static_cast<int>(copies().size()); }
    // Runs frames until game time passes `t`.
    void runUntilTime(double t) {
        while (w.time().time < t) w.frame();
    }

    EnemyWorld w;
    GameObject* solid = nullptr;
    GameObject* copyTemplate = nullptr;
};

// Quarter-second frames keep the long waits short: 600 seconds take 2400 frames instead of 36000.
class SlowSpawnerTest : public SpawnerTest {
protected:
    SlowSpawnerTest() : SpawnerTest(0.25f) {}
};

TEST_F(SlowSpawnerTest, DefaultsSpawnAtStartThenEveryTwoMinutesNeverMoreThanThreeAlive) {
    GameObject* o = w.createObject("Spawner");
    o->transform().setPosition({0, 5, 0});
    auto* s = o->addComponent<Spawner>();
    EXPECT_TRUE(s->SpawnOnStart);
    EXPECT_FLOAT_EQ(s->TimeSpawn, 120.f);
    EXPECT_EQ(s->MaxSpwawn, 3);
    EXPECT_EQ(s->Offset, Vec3(0, 0.1f, 0));
    s->Object.emplace_back(copyTemplate);
    w.frame();
    const double first = w.time().time;
    EXPECT_EQ(count(), 1);
    // The checks lie half a second, two frames, on either side of the due time, so they do not
    // depend on the exact frame of the spawn.
    runUntilTime(first + 119.5);
    EXPECT_EQ(count(), 1);
    runUntilTime(first + 120.5);
    EXPECT_EQ(count(), 2);
    runUntilTime(first + 240.5);
    EXPECT_EQ(count(), 3);
    // Further spawns would have fallen due at about 360 and 480 seconds; the limit of 3 holds them
    // back.
    runUntilTime(first + 600);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(s->aliveCount(), 3);
}

TEST_F(SpawnerTest, WithSpawnOnStartOffTheFirstSpawnWaitsForTimeSpawnFromTheProgramStart) {
    // Made at the program start: the first frame past TimeSpawn. Made later: its first frame.
    for (double madeAt : {0.0, 5.0}) {
        // Each case needs a world of its own because the first spawn is measured from time 0 of
        // the world, not from the making of the spawner.
        EnemyWorld g;
        GameObject* tpl = g.createTemplateObject("Copy");
        while (g.time().time < madeAt) g.frame();
        const double made = g.time().time;
        auto* s = g.createObject("Spawner")->addComponent<Spawner>();
        s->SpawnOnStart = false;
        s->TimeSpawn = 2;
        s->Object.emplace_back(tpl);
        double before = made, spawnedAt = -1;
        // The frame cap ends the loop if nothing spawns; spawnedAt then stays -1 and fails the
        // check against due.
        for (int i = 0; i < 600 && spawnedAt < 0; ++i) {
            // Keeps the time of the last frame without a copy, so that before and spawnedAt
            // enclose the due time from both sides.
            before = g.time().time;
            g.frame();
            if (s->liveCopies().size() == 1) spawnedAt = g.time().time;
        }
        SCOPED_TRACE(madeAt);
        // A spawner made at 0 is due at 2. One made at about 5 is already past 2, so its own
        // making time is the bound.
        const double due = std::max(2.0, made);
        EXPECT_GT(spawnedAt, due);
        EXPECT_LE(before, due) << "the frame before was not yet past it";
        if (madeAt > 2) {
            EXPECT_EQ(before, made) << "the very first frame";
        }
    }
}

TEST_F(SpawnerTest, AtTheLimitAKilledCopyIsReplacedOnTheNextFrameOnceItsTimeIsDue) {
    auto* s = spawner({0, 5, 0});
    s->TimeSpawn = 2;
    runUntilTime(4.5);
    ASSERT_EQ(count(), 3);
    const double third = 4.0;  // spawns at about 0, 2 and 4 seconds
    // Past due and at the limit: a kill brings a replacement in the very next frame.
    runUntilTime(third + 3);
    ASSERT_EQ(count(), 3);
    w.destroy(copies().front());
    w.frame();  // removed at the end of this frame
    EXPECT_EQ(count(), 2);
    // Taken after the frame that removed the copy. The replacement comes one frame later, at
    // killedAt + 1/60, and the bounds further down count TimeSpawn from there.
    const double killedAt = w.time().time;
    w.frame();
    EXPECT_EQ(count(), 3);
    // Not yet due: a kill waits for TimeSpawn since that last spawn.
    runUntilTime(killedAt + 0.5);
    w.destroy(copies().front());
    w.frame();
    ASSERT_EQ(count(), 2);
    // The next spawn is due 2 seconds after the replacement: 1.9 is just short of it, 2.05 just
    // past it.
    runUntilTime(killedAt + 1 / 60.0 + 1.9);
    EXPECT_EQ(count(), 2);
    runUntilTime(killedAt + 1 / 60.0 + 2.05);
    EXPECT_EQ(count(), 3);
}

TEST_F(SpawnerTest, OffsetsAreWholeUnitsFromTheCentreAndNeverReachThePositiveEdge) {
    struct Case {
        Vec3 scale;
        std::set<int> xs, zs;
    };
    // With n as half the side cut to a whole number, offsets run from -n to n - 1: side 10 gives
    // -5 to 4, side 3 gives -1 and 0. Sides 1 and 1.9 give n = 0 and leave the centre alone.
    const std::vector<Case> cases{
        {{1, 1, 1}, {0}, {0}},
        {{3, 1, 1}, {-1, 0}, {0}},
        {{10, 7, 4}, {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4}, {-2, -1, 0, 1}},
        {{-3, 1, 1.9f}, {-1, 0}, {0}},  // a mirrored area is the same ground
    };
    for (const Case& c : cases) {
        auto* s = spawner({20, 5, -10}, c.scale);
        // Lifts the limit out of the way of the 300 direct Spawn calls, which come on top of the
        // copy made at start.
        s->MaxSpwawn = 1000;
        w.frame();
        std::set<int> xs, zs;
        // The sets must match exactly, so every offset has to turn up. If ten values are drawn
        // evenly, the chance that a given one is missing after 300 draws is 0.9 to the power 300,
        // practically nil.
        for (int i = 0; i < 300; ++i) s->Spawn();
        for (const auto& r : s->liveCopies()) {
            Vec3 p = r->transform().position();
            xs.insert(static_cast<int>(std::lround(p.x - 20)));
            zs.insert(static_cast<int>(std::lround(p.z + 10)));
            EXPECT_FLOAT_EQ(p.x - 20, std::round(p.x - 20));
            EXPECT_FLOAT_EQ(p.y, 0.1f) << "on the ground, lifted by Offset";
        }
        EXPECT_EQ(xs, c.xs) << c.scale.x;
        EXPECT_EQ(zs, c.zs) << c.scale.z;
        // Copies and spawner both go before the next case, and the frame after this carries out
        // the removal.
        for (GameObject* o : copies()) w.destroy(o);
        w.destroy(&s->gameObject());
        w.frame();
    }
}

TEST_F(SpawnerTest, RotationTurnsNeitherTheAreaNorTheCopies) {
    auto* s = spawner({0, 5, 0}, {3, 1, 1});
    // If the quarter turn counted, the side of 3 would lie along z and the offsets would show up
    // there instead of in x.
    s->transform().setEulerAngles({0, 90, 30});
    s->MaxSpwawn = 1000;
    w.frame();
    for (int i = 0; i < 100; ++i) s->Spawn();
    for (const auto& r : s->liveCopies()) {
        Vec3 p = r->transform().position();
        EXPECT_TRUE(p.x == -1 || p.x == 0) << p.x;
        EXPECT_EQ(p.z, 0);
        EXPECT_LT(math::angle(r->transform().rotation(), math::identity()), 1e-4f);
    }
}

TEST_F(SpawnerTest, TheCopyStandsOnTheFirstColliderBelowOrAtTheSpotWithoutOne) {
    GameObject* crate = w.createObject("Crate");
    crate->transform().setPosition({30, 1, 0});
    // Two units high and centred at 1, the crate has its top at 2; the default Offset of 0.1 makes
    // the expected height 2.1.
    crate->addComponent<BoxCollider>()->size = {4, 2, 4};
    struct Case {
        Vec3 at;
        Vec3 expected;
    };
    for (Case c : {Case{{30, 5, 0}, {30, 2.1f, 0}},    // on the crate
                   Case{{0, 5, 0}, {0, 0.1f, 0}},      // on the ground
                   Case{{500, 5, 0}, {500, 5, 0}}}) {  // nothing below: the spot, no Offset
        // Spawners of earlier cases stay in the world, so the check uses this spawner's own
        // liveCopies and not the count by name.
        auto* s = spawner(c.at);
        w.frame();
        ASSERT_EQ(s->liveCopies().size(), 1u);
        Vec3 p = s->liveCopies().front()->transform().position();
        EXPECT_NEAR(glm::length(p - c.expected), 0, 1e-4f) << formatVec3(p);
    }
}

TEST_F(SpawnerTest, EmptyTemplatesSpawnNothingButRestartTheTimer) {
    auto* s = spawner({0, 5, 0});
    s->Object.clear();
    s->TimeSpawn = 1;
    runUntilTime(3.5);
    EXPECT_EQ(count(), 0);
    FieldFinder timer("timeTemp");
    s->describe(timer);
    ASSERT_TRUE(timer.result.found);
    const float timeTemp = *static_cast<float*>(timer.result.view.ptr);
    // With an attempt about every second, the last restart before 3.5 lies near 3. A timer left
    // alone by empty attempts would still hold an early value.
    EXPECT_GT(timeTemp, 2.0f);
    EXPECT_LE(timeTemp, w.time().time);
}

TEST_F(SpawnerTest, ALimitOfZeroOrBelowNeverSpawns) {
    for (int limit : {0, -2}) {
        auto* s = spawner({0, 5, 0});
        s->MaxSpwawn = limit;
        s->TimeSpawn = 0.5f;
        // Three seconds are six times TimeSpawn, and SpawnOnStart is on as well, so both ways to
        // spawn are tried.
        runUntilTime(w.time().time + 3);
        EXPECT_EQ(count(), 0) << limit;
    }
}

TEST_F(SpawnerTest, NothingSpawnsWhileTheGameStandsStill) {
    auto* s = spawner({0, 5, 0}, {1, 1, 1}, false);
    s->TimeSpawn = 2;
    runUntilTime(1);
    w.time().timeScale = 0;
    // Game time does not move at scale 0, so runUntilTime would loop for ever here; runSeconds
    // still runs the frames.
    w.runSeconds(10);
    EXPECT_EQ(count(), 0);
    w.time().timeScale = 1;
    runUntilTime(2.1);
    EXPECT_EQ(count(), 1);
}

TEST_F(SpawnerTest, TheAliveCountKeepsOnlyLiveCopies) {
    auto* s = spawner({0, 5, 0});
    s->TimeSpawn = 0;  // an attempt every frame
    for (int round = 0; round < 50; ++round) {
        w.frame();
        for (GameObject* o : copies()) w.destroy(o);
    }
    // With one attempt a frame, five frames are enough to fill up to the limit of 3.
    w.runFrames(5);
    ASSERT_EQ(count(), 3);
    EXPECT_EQ(s->aliveCount(), 3);
    EXPECT_EQ(s->liveCopies().size(), 3u) << "the 50 gone ones are not kept";
    // A copy destroyed this frame still counts until the end of the frame.
    w.destroy(copies().front());
    // Recounts by hand, without a frame, to show that the destroyed copy still holds its place
    // under the limit. That is why the following frame brings no replacement.
    s->ObjectExistCheck();
    EXPECT_EQ(s->aliveCount(), 3);
    w.frame();  // removed at its end
    EXPECT_EQ(count(), 2);
    w.frame();
    EXPECT_EQ(count(), 3) << "replaced in the frame after its removal";
    EXPECT_EQ(s->liveCopies().size(), 3u);
}

TEST_F(SpawnerTest, TheMarkerIsABlueDotAndTheAreaOutline) {
    auto* s = spawner({4, 5, 6}, {10, 2, 8});
    s->transform().setEulerAngles({0, 45, 0});
    Gizmos g;
    s->drawGizmos(g);
    ASSERT_EQ(g.items.size(), 2u);
    const Color blue{0, 0, 1, 1};
    EXPECT_EQ(g.items[0].shape, Gizmos::Shape::Sphere);
    EXPECT_EQ(g.items[0].color, blue);
    EXPECT_EQ(g.items[0].a, Vec3(4, 5, 6));
    EXPECT_FLOAT_EQ(g.items[0].radius, 0.2f);
    EXPECT_EQ(g.items[1].shape, Gizmos::Shape::WireBox);
    EXPECT_EQ(g.items[1].color, blue);
    // The box is centred on the object and sized by its scale; the 45 degree turn leaves these
    // values alone, just as it leaves the spawn area alone.
    EXPECT_EQ(g.items[1].a, Vec3(4, 5, 6));
    EXPECT_EQ(g.items[1].b, Vec3(10, 2, 8));
}

TEST_F(SpawnerTest, TheBareSpawnerMarkerCanBeCarriedByScenes) {
    // The type is looked up by name and added through its TypeInfo, so the test also needs it to
    // be registered.
    const TypeInfo* type = Registry::instance().find("ObjectSpawner");
    ASSERT_NE(type, nullptr);
    GameObject* o = w.createObject("Marker");
    o->addComponent(*type);
    w.runSeconds(1);
    EXPECT_EQ(o->childCount(), 0);
    EXPECT_EQ(w.roots().size(), 3u) << "it makes nothing";
    EXPECT_TRUE(w.engineErrors().empty());
}

}  // namespace
}  // namespace ts::test
