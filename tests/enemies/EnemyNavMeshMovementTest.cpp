// The chasing enemy on a real navigation mesh: holding and biting at 17.0 units and walking
// beyond, the bite rhythm, a bite landing out of range, one hit for bites landing together,
// speed 0, chasing up to the bite range, and the failures (no player at start, the player
// destroyed, no animated child).
#include "EnemyWorld.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Effects.h"

#include <gtest/gtest.h>

namespace ts::test {
namespace {

// Drives EnemyNavMeshMovement through whole simulated frames and checks what shows outside it:
// agent speed and path, the Walk and Bite parameters, the pending bite, the blood overlay and the
// class-wide flag ApplyDamageToPlayer. A typical test places the player and an enemy, steps one
// frame so that an enemy in range schedules its bite, then lets game time pass. The fixture can
// play the vehicle's part by lowering the raised flag after a frame, since a flag left up could
// not show the next bite. Time bounds carry a margin of a frame or two.
constexpr float kStep = 1.f / 60.f;

class ChasingEnemy : public ::testing::Test {
protected:
    void SetUp() override { w.ground(); }
    // Dereferences without a check, so call it only while the enemy's object still carries its
    // NavAgent.
    NavAgent& agentOf(EnemyNavMeshMovement* e) { return *e->getComponent<NavAgent>(); }
    // Runs frames for `seconds` of game time; after each frame takes a raised bite flag and
    // notes the time it landed.
    void runTakingBites(float seconds) {
        // Adding 0.5 rounds to the nearest frame, so a quotient just short of a whole number is
        // not cut down by the cast: 0.45 s gives 27 frames.
        int n = static_cast<int>(seconds / kStep + 0.5f);
        for (int i = 0; i < n; ++i) {
            w.frame();
            // The flag is a single bool, so a frame adds at most one entry however many enemies
            // bit in it.
            if (EnemyNavMeshMovement::ApplyDamageToPlayer) {
                EnemyNavMeshMovement::ApplyDamageToPlayer = false;
                landed.push_back(w.time().time);
            }
        }
    }
    EnemyWorld w;
    // Grows over successive runTakingBites calls; a test that wants only the later bites clears it
    // first.
    std::vector<double> landed;
};

TEST_F(ChasingEnemy, HoldsAndBitesUpToSeventeenUnitsAndWalksBeyond) {
    struct Case {
        float distance;
        bool holds;
    };
    // 16.99, 17.0 and 17.001 bracket the limit and show it is inclusive: at exactly 17.0 the enemy
    // still holds.
    for (Case c : {Case{0.5f, true}, Case{16.99f, true}, Case{17.0f, true}, Case{17.001f, false}, Case{40.f, false}}) {
        // A new world for each distance, so no speed, parameter or pending bite carries over from
        // the case before.
        EnemyWorld g;
        g.ground();
        g.player({c.distance, 0, 0});
        auto* e = g.enemy({0, 0, 0}, 6);
        g.frame();
        auto& agent = *e->getComponent<NavAgent>();
        SCOPED_TRACE(c.distance);
        EXPECT_FLOAT_EQ(agent.speed(), c.holds ? 0.f : 6.f);
        EXPECT_EQ(EnemyWorld::anim(e)->getBool("Walk"), !c.holds);
        EXPECT_EQ(EnemyWorld::anim(e)->getBool("Bite"), c.holds);
        EXPECT_EQ(e->bitePending(), c.holds);
        EXPECT_TRUE(agent.hasPath()) << "the path to the player is set in both modes";
    }
}

TEST_F(ChasingEnemy, StayingInRangeLandsThreeBitesInThreeAndAHalfSecondsTheFirstAfterOne) {
    w.player({10, 0, 0});
    w.enemy({0, 0, 0}, 0);
    w.frame();
    // Read after the frame that scheduled the bite, so the differences below measure the delay
    // itself.
    const double scheduled = w.time().time;
    // 209 frames, about 3.48 s. By the bounds below the third bite lands at 3.08 s at the latest
    // and a fourth could not land before 4.05 s, so the count is exactly three.
    runTakingBites(3.5f - kStep);
    ASSERT_EQ(landed.size(), 3u);
    EXPECT_GE(landed[0] - scheduled, 1.0 - 1e-6);
    EXPECT_LT(landed[0] - scheduled, 1.0 + kStep);
    // Each later bite is scheduled on the first frame after the previous one landed.
    for (std::size_t i = 1; i < landed.size(); ++i) {
        EXPECT_GE(landed[i] - landed[i - 1], 1.0 + kStep - 1e-6) << i;
        EXPECT_LT(landed[i] - landed[i - 1], 1.0 + 2 * kStep) << i;
    }
    EXPECT_TRUE(w.engineErrors().empty());
}

TEST_F(ChasingEnemy, ALandedBiteFlashesTheBloodOverlayForHalfASecond) {
    w.player({10, 0, 0});
    w.enemy({0, 0, 0}, 0);
    w.frame();
    EXPECT_FALSE(w.blood().activeSelf());
    runTakingBites(1.0f);
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_TRUE(w.blood().activeSelf());
    // Together with the next run this checks 27 and then 33 frames after the bite, 0.45 s and 0.55
    // s, on either side of the half second. The next bite needs more than a second, so it cannot
    // light the overlay again in between.
    runTakingBites(0.45f);
    EXPECT_TRUE(w.blood().activeSelf());
    runTakingBites(0.1f);
    EXPECT_FALSE(w.blood().activeSelf());
}

TEST_F(ChasingEnemy, ABiteLandingOutOfRangeFlashesTheOverlayWithoutDamage) {
    GameObject* player = w.player({10, 0, 0});
    auto* e = w.enemy({0, 0, 0}, 4);
    w.frame();
    ASSERT_TRUE(e->bitePending());
    // Moved after the bite was scheduled and before it lands, which is the only way to get a
    // landing out of range.
    player->transform().setPosition({60, 0, 0});
    runTakingBites(0.2f);
    // Walking again at once, the pending bite not cancelled.
    EXPECT_FLOAT_EQ(agentOf(e).speed(), 4.f);
    EXPECT_TRUE(EnemyWorld::anim(e)->getBool("Walk"));
    EXPECT_TRUE(e->bitePending());
    // 12 + 51 = 63 frames since scheduling, just past the full second. The lit overlay proves that
    // the bite did land, though it raised no flag.
    runTakingBites(0.85f);
    EXPECT_TRUE(landed.empty());
    EXPECT_TRUE(w.blood().activeSelf());
    EXPECT_FALSE(e->bitePending());
    runTakingBites(0.55f);
    EXPECT_FALSE(w.blood().activeSelf());
    runTakingBites(2.0f);
    EXPECT_TRUE(landed.empty()) << "out of range, no new bite is scheduled";
}

TEST_F(ChasingEnemy, TwoBitesLandingBeforeTheVehiclesStepMakeOneHit) {
    // Here BiteTaker consumes the flag, so the test steps with plain frames and never lowers it
    // itself.
    auto* vehicle = w.player({10, 0, 0})->addComponent<BiteTaker>();
    // Both enemies stand about 10.2 units from the player and schedule in the same frame, so their
    // bites fall due together.
    auto* a = w.enemy({0, 0, 2}, 0);
    auto* b = w.enemy({0, 0, -2}, 0);
    w.frame();
    ASSERT_TRUE(a->bitePending() && b->bitePending());
    int frames = 0;
    // Stops on the very frame of the landing; the cap of 120 frames ends the loop if the bite
    // never lands.
    while (a->bitePending() && frames < 120) {
        w.frame();
        ++frames;
    }
    EXPECT_FALSE(b->bitePending()) << "both landed in the same frame";
    EXPECT_TRUE(EnemyNavMeshMovement::ApplyDamageToPlayer);
    // The flag is up but no hit is taken yet, so the bites landed after the vehicle's step of this
    // frame. It takes them in the next one.
    EXPECT_TRUE(vehicle->hits.empty());
    w.frame();
    EXPECT_EQ(vehicle->hits.size(), 1u);
    EXPECT_FALSE(EnemyNavMeshMovement::ApplyDamageToPlayer);
    // Shorter than the bite delay, so no new bite can land; a second hit here would mean the two
    // landings were counted separately.
    w.runSeconds(0.5f);
    EXPECT_EQ(vehicle->hits.size(), 1u);
}

TEST_F(ChasingEnemy, AtSpeedZeroNeverWalksYetBites) {
    GameObject* player = w.player({50, 0, 0});
    auto* e = w.enemy({0, 0, 0}, 0);
    w.frame();
    const Vec3 start = e->transform().position();
    runTakingBites(2.0f);
    // Walk follows the distance, not actual movement: at 50 units the enemy is in chasing mode
    // even with speed 0.
    EXPECT_TRUE(EnemyWorld::anim(e)->getBool("Walk"));
    EXPECT_LT(flatDistance(e->transform().position(), start), 1e-4f);
    EXPECT_TRUE(landed.empty());
    player->transform().setPosition({12, 0, 0});
    runTakingBites(1.1f);
    EXPECT_EQ(landed.size(), 1u);
    EXPECT_LT(flatDistance(e->transform().position(), start), 1e-4f);
}

TEST_F(ChasingEnemy, ChasesAcrossTheMeshAndHoldsInsideTheBiteRange) {
    GameObject* player = w.player({45, 0, 0});
    auto* e = w.enemy({-45, 0, 0}, 8);
    w.frame();
    const float before = flatDistance(e->transform().position(), player->transform().position());
    runTakingBites(3.0f);
    // At speed 8 it covers at most 24 units in 3 s; asking for 15 leaves room for getting up to
    // speed.
    EXPECT_LT(flatDistance(e->transform().position(), player->transform().position()), before - 15.f)
        << "it walked towards the player";
    int frames = 0;
    // The agent's speed drops to 0 when the enemy starts to hold, so it marks the change of mode.
    // Closing from 90 to 17 units takes a little over 9 s at speed 8, well within the cap.
    while (agentOf(e).speed() != 0 && frames < 900) {
        w.frame();
        ++frames;
    }
    ASSERT_LT(frames, 900) << "it reached the bite range";
    EXPECT_LE(flatDistance(e->transform().position(), player->transform().position()), 17.f);
    // Holding: it slows to a stop short of the player and bites about once a second.
    w.runSeconds(1.0f);
    const Vec3 held = e->transform().position();
    // runSeconds takes no bites, so a flag raised during it would be counted below as a bite of
    // the first frame.
    EnemyNavMeshMovement::ApplyDamageToPlayer = false;
    landed.clear();
    runTakingBites(2.1f);
    EXPECT_LT(flatDistance(e->transform().position(), held), 1e-3f);
    EXPECT_GT(flatDistance(e->transform().position(), player->transform().position()), 10.f);
    EXPECT_GE(landed.size(), 2u);
    EXPECT_LE(landed.size(), 3u);
    // The player moves away: it walks again.
    player->transform().setPosition({-45, 0, 10});
    // The enemy stands more than 70 units from the new spot, and one frame must be enough to bring
    // its speed back.
    w.frame();
    EXPECT_FLOAT_EQ(agentOf(e).speed(), 8.f);
}

TEST_F(ChasingEnemy, WithoutAPlayerAtStartItNeverMovesNorBitesNorLooksAgain) {
    auto* e = w.enemy({0, 0, 0}, 6);
    w.frame();
    // Created only after the enemy's first frame, and well within bite range, so a repeated search
    // for the player would show as a pending bite.
    w.player({10, 0, 0});
    const Vec3 start = e->transform().position();
    runTakingBites(2.5f);
    EXPECT_FALSE(e->Player);
    EXPECT_FALSE(agentOf(e).hasPath());
    EXPECT_LT(flatDistance(e->transform().position(), start), 1e-4f);
    EXPECT_FALSE(e->bitePending());
    EXPECT_TRUE(landed.empty());
    EXPECT_FALSE(w.blood().activeSelf());
    EXPECT_TRUE(w.engineErrors().empty());
}

TEST_F(ChasingEnemy, ThePlayerDestroyedLeavesThePendingBiteWithoutEffect) {
    GameObject* player = w.player({10, 0, 0});
    auto* e = w.enemy({0, 0, 0}, 6);
    w.frame();
    ASSERT_TRUE(e->bitePending());
    w.destroy(player);
    // Runs well past the moment the bite was due. Unlike a bite landing out of range, this one
    // does not even light the overlay.
    runTakingBites(3.0f);
    EXPECT_TRUE(landed.empty());
    EXPECT_FALSE(w.blood().activeSelf());
    // The step idles: the last speed and parameters stay as they were.
    EXPECT_FLOAT_EQ(agentOf(e).speed(), 0.f);
    EXPECT_TRUE(EnemyWorld::anim(e)->getBool("Bite"));
    EXPECT_TRUE(w.engineErrors().empty());
}

TEST_F(ChasingEnemy, ThePlayerDestroyedWhileChasingKeepsTheLastPathAndSpeed) {
    GameObject* player = w.player({40, 0, 0});
    auto* e = w.enemy({-40, 0, 0}, 5);
    w.runSeconds(0.5f);
    w.destroy(player);
    w.frame();
    const Vec3 at = e->transform().position();
    w.runSeconds(1.0f);
    EXPECT_FLOAT_EQ(agentOf(e).speed(), 5.f);
    EXPECT_GT(flatDistance(e->transform().position(), at), 3.f) << "still walking its last path";
    EXPECT_TRUE(EnemyWorld::anim(e)->getBool("Walk"));
    EXPECT_TRUE(w.engineErrors().empty());
}

TEST_F(ChasingEnemy, WithoutAnAnimatedChildItStillChasesAndBites) {
    w.player({10, 0, 0});
    auto* e = w.enemy({0, 0, 0}, 3, false);
    // No separate first frame here: the first of these 66 frames schedules the bite, which leaves
    // enough for one landing but not two.
    runTakingBites(1.1f);
    EXPECT_EQ(landed.size(), 1u);
    EXPECT_FLOAT_EQ(agentOf(e).speed(), 0.f);
    EXPECT_TRUE(w.engineErrors().empty());
}

// The controller an enemy keeps is looked up again after the hierarchy changed under it: a
// controller destroyed and another added, the animated child replaced, the child given late.
TEST_F(ChasingEnemy, TheAnimatedChildsControllerFoundAgainAfterTheHierarchyChanges) {
    struct Case {
        const char* what;
        bool withBody;
        // Gets the case's own world and enemy as arguments, because a plain function pointer
        // cannot carry captures.
        void (*change)(EnemyWorld&, GameObject& enemy);
    };
    const Case cases[] = {
        {"controller replaced", true,
         [](EnemyWorld& w, GameObject& e) {
             GameObject& body = e.child(2);
             w.destroy(body.getComponent<AnimationController>());
             w.frame();  // gone at the end of the frame
             body.addComponent<AnimationController>();
         }},
        {"child replaced", true,
         [](EnemyWorld& w, GameObject& e) {
             w.destroy(&e.child(2));
             w.frame();
             // Two children are left after the frame, so the new object takes index 2, where the
             // controller is looked for.
             w.createObject("NewBody", &e)->addComponent<AnimationController>();
         }},
        {"child given late", false,
         [](EnemyWorld& w, GameObject& e) {
             // Two fillers first, so that Body ends up as child 2.
             w.createObject("Part0", &e);
             w.createObject("Part1", &e);
             w.createObject("Body", &e)->addComponent<AnimationController>();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyWorld world;
        world.ground();
        world.player({40, 0, 0});
        auto* e = world.enemy({0, 0, 0}, 5, c.withBody);
        // Lets the enemy run with its old controller, or with none, before the change; otherwise
        // nothing would have to be found again.
        world.runSeconds(0.2f);
        c.change(world, e->gameObject());
        world.frame();
        AnimationController* now = EnemyWorld::anim(e);
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(now->getBool("Walk")) << "far from the player it walks";
        EXPECT_FALSE(now->getBool("Bite"));
        EXPECT_TRUE(world.engineErrors().empty());
    }
}

// The agent it steers is the one its reference names now: destroyed mid-chase it is an
// engine error each frame, not a freed agent steered; pointed at another agent, that one
// takes the chase.
TEST_F(ChasingEnemy, ItsAgentDestroyedOrReplacedMidChaseIsTheOneItsReferenceNamesNow) {
    w.player({40, 0, 0});
    auto* gone = w.enemy({0, 0, 10}, 5);
    auto* moved = w.enemy({0, 0, -10}, 4);
    GameObject* other = w.createObject("OtherAgent");
    other->transform().setPosition({-20, 0, 0});
    auto* spare = other->addComponent<NavAgent>();
    w.runSeconds(0.2f);
    // Starts from an empty error list, so the errors counted below come from after the agent was
    // destroyed.
    ASSERT_TRUE(w.engineErrors().empty());

    w.destroy(gone->getComponent<NavAgent>());
    moved->agent = spare;
    w.runSeconds(0.5f);
    EXPECT_GE(w.engineErrors().size(), 2u) << "one error a frame for the destroyed agent";
    EXPECT_FLOAT_EQ(spare->speed(), 4.f);
    EXPECT_TRUE(spare->hasPath());
    EXPECT_LT(flatDistance(spare->destination(), {40, 0, 0}), 1.f);
    // Half a second at speed 4 is 2 units at most, so the test asks for more than 1.
    EXPECT_GT(other->transform().position().x, -20.f + 1.f) << "the spare agent walks to the player";
}

TEST_F(ChasingEnemy, WithoutItsAgentItLogsOneErrorAndStaysIdle) {
    w.player({10, 0, 0});
    GameObject* o = w.createObject("Broken");
    o->addComponent<EnemyNavMeshMovement>();
    runTakingBites(1.5f);
    // One error over 90 frames, unlike an agent destroyed in mid-chase, which is reported again
    // and again.
    EXPECT_EQ(w.engineErrors().size(), 1u);
    EXPECT_TRUE(landed.empty());
}

TEST_F(ChasingEnemy, ALandedBiteIsSeenAndHeardAtTheBitingEnemy) {
    w.player({10, 0, 0});
    auto* e = w.enemy({0, 0, 0}, 0);
    auto* voice = e->gameObject().addComponent<AudioSource>();
    w.frame();
    Effects& fx = w.service<Effects>();
    // -1 means that no bite has hit yet.
    EXPECT_EQ(e->lastBiteFrame(), -1);
    runTakingBites(1.0f);
    ASSERT_EQ(landed.size(), 1u);
    ASSERT_EQ(fx.spawned(EffectKind::Strike), 1u);
    // The strike leaves the enemy and lands on the player.
    const Effect& strike = fx.live().back();
    EXPECT_NEAR(strike.position.x, 0, 1.0f);
    EXPECT_NEAR(strike.target.x, 10, 0.01f);
    EXPECT_EQ(voice->lastOneShot, "bite");
    EXPECT_EQ(voice->oneShots, 1);
    EXPECT_GT(e->lastBiteFrame(), 0);
}

TEST_F(ChasingEnemy, ABiteThatLandsOutOfRangeShowsNoStrike) {
    GameObject* player = w.player({10, 0, 0});
    auto* e = w.enemy({0, 0, 0}, 0);
    w.frame();
    player->transform().setPosition({60, 0, 0});
    runTakingBites(1.2f);
    EXPECT_EQ(w.service<Effects>().spawned(EffectKind::Strike), 0u);
    // A landing that misses leaves the frame number untouched, so it records hits, not landings.
    EXPECT_EQ(e->lastBiteFrame(), -1);
}

}  // namespace
}  // namespace ts::test
