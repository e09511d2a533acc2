// The tally of the player's hits: hits on a structure, an enemy tank or a chasing enemy count
// only when the player dealt them, and a killing hit counts as a kill.
#include "enemies/PlayerHits.h"

#include "enemies/Ai_Damaged.h"
#include "enemies/Warfactory.h"
#include "platform/physics/Physics.h"
#include "vehicle/VehicleWorld.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ts;
using ts::test::VehicleOptions;
using ts::test::VehicleWorld;

namespace {

// Deals hits of known owners to a structure, a tank and a chaser, and compares the running tally
// of PlayerHits after each one. The fixture supplies the world and a chaser that can die; the
// single test walks a table whose rows build on each other, so their order matters. No frame
// passes between the rows, which keeps destroyed targets reachable and the clock still.
struct Hits : ::testing::Test {
    VehicleWorld w;
    const PlayerHits::Tally& tally() { return w.service<PlayerHits>().tally(); }
    Ai_Damaged* chaser(float health) {
        GameObject* o = w.createObject("Chaser");
        o->tag = "Enemy";
        o->addComponent<BoxCollider>();
        auto* h = o->addComponent<Ai_Damaged>();
        h->My_Health = health;
        h->Damage = 25;
        h->Dead_Dear = w.createTemplateObject("Body");
        return h;
    }
};

TEST_F(Hits, OnlyThePlayersHitsCountAndAKillingHitIsAKill) {
    GameObject* player = w.vehicle("Own").root;
    Tank* enemyTank = w.vehicle("EnemyTank", VehicleOptions{.tag = "Enemy"}).tank;
    GameObject* enemy = &enemyTank->gameObject();
    enemyTank->HP = 30;
    Tank& own = *player->getComponent<Tank>();
    GameObject* factory = w.createObject("Factory");
    auto* structure = factory->addComponent<Warfactory>();
    // Runs down as 60, 40, 20, -10 over the three shells. The first is the enemy's: it wears the
    // factory down but is not counted.
    structure->HP = 60;
    // At 25 a hit, 50 health lasts exactly two hits.
    Ai_Damaged* crawler = chaser(50);
    w.frame();

    struct Hit {
        const char* what;
        std::function<void()> deal;
        // Running totals, not the change made by this row; inserting or moving a row shifts the
        // values of those after it.
        int hits, kills;  // the tally after it
    };
    const Hit hits[] = {
        {"an enemy tank's shell on the factory",
         [&] {
             structure->ApplyDamage(DamagePack{20, Ref<GameObject>(enemy)});
         },
         0, 0},
        {"the player's shell on the factory",
         [&] {
             structure->ApplyDamage(DamagePack{20, Ref<GameObject>(player)});
         },
         1, 0},
        {"the player's shell that brings it down",
         [&] {
             structure->ApplyDamage(DamagePack{30, Ref<GameObject>(player)});
         },
         2, 1},
        {"a wound on a chaser", [&] { crawler->Get_Damage(); }, 3, 1},
        {"the chaser's killing hit", [&] { crawler->Get_Damage(); }, 4, 2},
        {"a hit on the chaser already dead in this frame", [&] { crawler->Get_Damage(); }, 4, 2},
        {"the enemy tank's shell on the player",
         [&] {
             own.ApplyDamage(DamagePack{12, Ref<GameObject>(enemy)});
         },
         4, 2},
        {"the player's shell on the enemy tank",
         [&] {
             enemyTank->ApplyDamage(DamagePack{20, Ref<GameObject>(player)});
         },
         5, 2},
        {"the one that destroys it",
         [&] {
             enemyTank->ApplyDamage(DamagePack{20, Ref<GameObject>(player)});
         },
         6, 3},
    };
    for (const Hit& h : hits) {
        SCOPED_TRACE(h.what);
        h.deal();
        EXPECT_EQ(tally().hits, h.hits);
        EXPECT_EQ(tally().kills, h.kills);
    }
    // The last kill was dealt at the current time, as no frame has run since, so the times can be
    // compared exactly.
    EXPECT_EQ(tally().lastKillTime, w.time().time);
}

}  // namespace
