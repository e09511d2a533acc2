// Effects: what is recorded when game code sets one off, how long each lives in game time
// (standing still while paused), how explosions spread, and that drawing them never touches
// the game's random numbers.
#include "platform/render/Effects.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace ts::test {
namespace {

TEST(Effects, SpawnsAreRecordedByKind) {
    TestWorld w;
    Effects& fx = w.service<Effects>();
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
    EXPECT_EQ(fx.live().size(), 4u);
}

TEST(Effects, APositionThatIsNotFiniteSpawnsNothing) {
    TestWorld w;
    Effects& fx = w.service<Effects>();
    fx.spawnExplosion({NAN, 0, 0});
    fx.spawnFlash({0, INFINITY, 0});
    EXPECT_TRUE(fx.live().empty());
    EXPECT_TRUE(fx.recent().empty());
    EXPECT_EQ(fx.spawned(EffectKind::Explosion), 0u);
}

TEST(Effects, EachKindLastsItsLifetimeOfGameTime) {
    for (EffectKind kind : {EffectKind::MuzzleFlash, EffectKind::Impact, EffectKind::Explosion}) {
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
    w.runSeconds(1);
    EXPECT_EQ(spread().first, 0u);
}

TEST(Effects, NeverDrawOnTheGamesRandomNumbers) {
    auto sequence = [](bool withEffects) {
        TestWorld w;
        w.random().setSeed(42);
        Effects& fx = w.service<Effects>();
        std::vector<int> out;
        for (int i = 0; i < 5; ++i) {
            if (withEffects) {
                fx.spawnExplosion({0, 0, 0});
                std::vector<Billboard> b;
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
    for (std::size_t i = 0; i < Effects::kMaxLive + 10; ++i) fx.spawnImpact({float(i), 0, 0});
    EXPECT_EQ(fx.live().size(), Effects::kMaxLive);
    EXPECT_FLOAT_EQ(fx.live().front().position.x, 10);  // the oldest went first
    EXPECT_EQ(fx.recent().size(), Effects::kRecentKept);
    EXPECT_EQ(fx.spawned(EffectKind::Impact), Effects::kMaxLive + 10);
}

}  // namespace
}  // namespace ts::test
