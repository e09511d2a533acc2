// Effects: what is recorded when game code sets one off, how long each lives in game time
// (standing still while paused), how explosions spread, and that drawing them never touches
// the game's random numbers.
#include "platform/render/EffectEmitter.h"
#include "platform/render/Effects.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ts::test {
namespace {

TEST(Effects, SpawnsAreRecordedByKind) {
    TestWorld w;
    Effects& fx = w.service<Effects>();
    // Two frames pass first, so that the frame number recorded with the effects is 2 and cannot be
    // mistaken for a zero default.
    w.runFrames(2);
    fx.spawnFlash({1, 2, 3});
    fx.spawnImpact({4, 5, 6}, 2);
    fx.spawnExplosion({7, 8, 9});
    fx.spawnExplosion({0, 0, 0}, -3);  // an unusable scale counts as 1
    EXPECT_EQ(fx.spawned(EffectKind::MuzzleFlash), 1u);
    EXPECT_EQ(fx.spawned(EffectKind::Impact), 1u);
    EXPECT_EQ(fx.spawned(EffectKind::Explosion), 2u);
    ASSERT_EQ(fx.recent().size(), 4u);
    EXPECT_EQ(fx.recent()[1].kind, EffectKind::Impact);
    EXPECT_EQ(fx.recent()[1].position, Vec3(4, 5, 6));
    EXPECT_FLOAT_EQ(fx.recent()[1].scale, 2);
    EXPECT_EQ(fx.recent()[1].frame, 2);
    EXPECT_FLOAT_EQ(fx.recent()[3].scale, 1);
    // No frame has run since the spawns, so nothing has aged out and the live list is as long as
    // the recent one.
    EXPECT_EQ(fx.live().size(), 4u);
}

TEST(Effects, APositionThatIsNotFiniteSpawnsNothing) {
    TestWorld w;
    Effects& fx = w.service<Effects>();
    fx.spawnExplosion({NAN, 0, 0});
    fx.spawnFlash({0, INFINITY, 0});
    EXPECT_TRUE(fx.live().empty());
    EXPECT_TRUE(fx.recent().empty());
    // A refused spawn is not counted either, so the counter agrees with the two empty lists.
    EXPECT_EQ(fx.spawned(EffectKind::Explosion), 0u);
}

TEST(Effects, EachKindLastsItsLifetimeOfGameTime) {
    for (EffectKind kind : {EffectKind::MuzzleFlash, EffectKind::Impact, EffectKind::Explosion}) {
        // Steps of 0.01 make the margins below whole frames: the first check comes two steps
        // before the end of the lifetime, the second two steps after it.
        TestWorld w(0.01f);
        Effects& fx = w.service<Effects>();
        fx.spawn(kind, {0, 0, 0});
        float life = Effects::lifetime(kind);
        w.runSeconds(life - 0.02f);
        EXPECT_EQ(fx.live().size(), 1u) << static_cast<int>(kind);
        w.runSeconds(0.04f);
        EXPECT_TRUE(fx.live().empty()) << static_cast<int>(kind);
    }
}

TEST(Effects, StandStillWhileTheGameIsPaused) {
    TestWorld w;
    Effects& fx = w.service<Effects>();
    fx.spawnExplosion({0, 0, 0});
    // Frames go on running at a time scale of 0, but no game time passes, so after five seconds
    // the age is still exactly 0.
    w.time().timeScale = 0;
    w.runSeconds(5);
    ASSERT_EQ(fx.live().size(), 1u);
    EXPECT_FLOAT_EQ(fx.live()[0].age, 0);
    w.time().timeScale = 1;
    w.runSeconds(2);
    EXPECT_TRUE(fx.live().empty());
}

TEST(Effects, ExplosionSpreadsOutThenFades) {
    TestWorld w(0.05f);
    Effects& fx = w.service<Effects>();
    const Vec3 at{10, 0, 0};
    fx.spawnExplosion(at);
    // Builds the billboards afresh for the current age and returns how many there are and how far
    // the farthest lies from the explosion's centre. With no billboards the distance is 0.
    auto spread = [&] {
        std::vector<Billboard> b;
        fx.appendBillboards(b);
        float far = 0;
        for (const Billboard& x : b) far = std::max(far, glm::length(x.position - at));
        return std::make_pair(b.size(), far);
    };
    auto [startCount, startSpread] = spread();
    EXPECT_GT(startCount, 4u);
    w.runSeconds(0.4f);
    auto [laterCount, laterSpread] = spread();
    EXPECT_GT(laterCount, 0u);
    EXPECT_GT(laterSpread, startSpread + 1);
    // Now 1.4 seconds after the start, when the explosion is over and adds no billboards.
    w.runSeconds(1);
    EXPECT_EQ(spread().first, 0u);
}

TEST(Effects, NeverDrawOnTheGamesRandomNumbers) {
    // Plays the same five frames from the same seed, with or without effects. A single extra draw
    // from the world's generator would shift the numbers that follow, and the two lists would
    // differ.
    auto sequence = [](bool withEffects) {
        TestWorld w;
        w.random().setSeed(42);
        Effects& fx = w.service<Effects>();
        std::vector<int> out;
        for (int i = 0; i < 5; ++i) {
            if (withEffects) {
                fx.spawnExplosion({0, 0, 0});
                std::vector<Billboard> b;
                // Drawing is included as well as spawning, since placing the particles must not
                // take numbers from the game either.
                fx.appendBillboards(b);
            }
            w.frame();
            out.push_back(w.random().range(0, 1000));
        }
        return out;
    };
    EXPECT_EQ(sequence(true), sequence(false));
}

TEST(Effects, KeepABoundedNumberAlive) {
    TestWorld w;
    Effects& fx = w.service<Effects>();
    // The x position serves as a serial number. With ten more than the limit, numbers 0 to 9 are
    // dropped and number 10 becomes the front.
    for (std::size_t i = 0; i < Effects::kMaxLive + 10; ++i) fx.spawnImpact({float(i), 0, 0});
    EXPECT_EQ(fx.live().size(), Effects::kMaxLive);
    EXPECT_FLOAT_EQ(fx.live().front().position.x, 10);  // the oldest went first
    // The recent list has its own limit, while the counter below includes the effects already
    // dropped.
    EXPECT_EQ(fx.recent().size(), Effects::kRecentKept);
    EXPECT_EQ(fx.spawned(EffectKind::Impact), Effects::kMaxLive + 10);
}

TEST(Effects, AStrikeRunsFromItsStartToItsTargetAndSplashesThere) {
    TestWorld w(0.01f);
    Effects& fx = w.service<Effects>();
    const Vec3 from{0, 1, 0}, to{10, 1, 0};
    fx.spawnStrike(from, to);
    ASSERT_EQ(fx.live().size(), 1u);
    EXPECT_EQ(fx.live()[0].target, to);
    // Gives the largest x among the billboards. The strike runs along x from 0 to 10, so this
    // tells how far it has come.
    auto farthest = [&] {
        std::vector<Billboard> out;
        fx.appendBillboards(out);
        float x = -1e9f;
        for (const Billboard& b : out) x = std::max(x, b.position.x);
        return x;
    };
    w.runSeconds(0.05f);
    EXPECT_LT(farthest(), 5) << "early on, the lash is still near the enemy";
    // Together with the 0.05 above, this is 0.27 seconds into the strike.
    w.runSeconds(0.22f);
    EXPECT_NEAR(farthest(), 10, 1.5f) << "later it reaches the target";
    // A target that is not finite strikes nothing.
    fx.spawnStrike(from, {NAN, 0, 0});
    EXPECT_EQ(fx.spawned(EffectKind::Strike), 1u);
}

TEST(Effects, BurstsAndFiresLastTheirLifetimeAndDrawParticles) {
    struct Case {
        EffectKind kind;
        float minLife;
    };
    for (Case c : {Case{EffectKind::Burst, 1}, Case{EffectKind::Fire, 8}, Case{EffectKind::Strike, 0.2f}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        TestWorld w(0.05f);
        Effects& fx = w.service<Effects>();
        fx.spawn(c.kind, {0, 0, 0});
        EXPECT_GE(Effects::lifetime(c.kind), c.minLife);
        // Two steps in, each kind is still alive, as the shortest minimum life here is 0.2
        // seconds.
        w.runSeconds(0.1f);
        std::vector<Billboard> out;
        fx.appendBillboards(out);
        EXPECT_GE(out.size(), 5u);
        // Comes on top of the 0.1 seconds already run, so the check falls after the end and not
        // right on it.
        w.runSeconds(Effects::lifetime(c.kind));
        EXPECT_TRUE(fx.live().empty());
    }
}

TEST(EffectEmitter, SetsOffItsKindAtItsObjectWhenItStarts) {
    struct Case {
        const char* name;
        bool known;
    };
    for (Case c : {Case{"Explosion", true}, Case{"Fire", true}, Case{"Burst", true}, Case{"Smoke", false}}) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        GameObject* o = w.createObject("Wreck");
        o->transform().setPosition({5, 0, 7});
        auto* em = o->addComponent<EffectEmitter>();
        // Kind and Offset are filled in after the component is added but before the first frame,
        // because the emitter reads them when it starts.
        em->Kind = c.name;
        em->Offset = {0, 1, 0};
        w.frame();
        Effects& fx = w.service<Effects>();
        if (c.known) {
            ASSERT_EQ(fx.recent().size(), 1u);
            EXPECT_EQ(fx.recent()[0].kind, *EffectEmitter::kindNamed(c.name));
            // The object's place (5, 0, 7) plus the offset (0, 1, 0).
            EXPECT_EQ(fx.recent()[0].position, Vec3(5, 1, 7));
        } else {
            EXPECT_TRUE(fx.recent().empty());
            EXPECT_TRUE(w.log().contains("EffectEmitter: unknown effect kind \"Smoke\" on Wreck"));
        }
        // A second frame shows that the emitter does not fire again while it stays alive.
        w.frame();
        EXPECT_EQ(fx.recent().size(), c.known ? 1u : 0u) << "once, when it starts";
    }
}

}  // namespace
}  // namespace ts::test
