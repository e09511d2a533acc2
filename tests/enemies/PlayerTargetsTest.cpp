// The roster of the player's targets and the tally of the player's hits: chasing enemies and
// enemy tanks are listed while enabled and leave when destroyed or disabled, the player's own
// vehicle never; hits count only when the player dealt them, and a killing hit counts as a kill.
#include "enemies/PlayerTargets.h"

#include "enemies/Ai_Damaged.h"
#include "enemies/Warfactory.h"
#include "platform/physics/Physics.h"
#include "vehicle/VehicleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace ts;
using ts::test::VehicleOptions;
using ts::test::VehicleWorld;

namespace {

// Fills a small world with player vehicles, tanks tagged Enemy and chasers, then checks what
// PlayerTargets lists and counts. Changes to objects are followed by a frame before the list is
// read, while the tally is read straight after each hit. Entries are matched by object address, so
// two chasers with the same name stay distinct.
struct Roster : ::testing::Test {
    VehicleWorld w;
    PlayerTargets& roster() { return w.service<PlayerTargets>(); }
    bool listed(const GameObject* o) {
        const auto& t = roster().targets();
        return std::any_of(t.begin(), t.end(), [&](const Ref<GameObject>& r) { return r.get() == o; });
    }
    // One Get_Damage call takes Damage from My_Health: with 50 and 25 the first call wounds (25
    // left) and the second kills (0 left).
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

TEST_F(Roster, ChasersAndEnemyTanksComeAndGoThePlayersVehicleNever) {
    Ai_Damaged* a = chaser(50);
    Ai_Damaged* b = chaser(50);
    GameObject* enemyTank = w.vehicle("EnemyTank", VehicleOptions{.tag = "Enemy"}).root;
    GameObject* own = w.vehicle("Own").root;
    w.frame();
    EXPECT_TRUE(listed(&a->gameObject()));
    EXPECT_TRUE(listed(&b->gameObject()));
    EXPECT_TRUE(listed(enemyTank));
    EXPECT_FALSE(listed(own));

    w.destroy(&a->gameObject());
    b->gameObject().setActive(false);
    w.frame();
    // One of the three is destroyed and one disabled, which leaves the tank. The exact count also
    // rules out stale entries.
    EXPECT_EQ(roster().targets().size(), 1u);
    EXPECT_TRUE(listed(enemyTank));
    b->gameObject().setActive(true);
    w.frame();
    EXPECT_TRUE(listed(&b->gameObject()));
}

TEST_F(Roster, OnlyThePlayersHitsCountAndAKillingHitIsAKill) {
    GameObject* player = w.vehicle("Own").root;
    GameObject* enemy = w.vehicle("EnemyTank", VehicleOptions{.tag = "Enemy"}).root;
    GameObject* factory = w.createObject("Factory");
    auto* structure = factory->addComponent<Warfactory>();
    // The three shells below take this to 40, 20 and then -10: the last overshoots and still
    // counts as one hit and one kill.
    structure->HP = 60;
    Ai_Damaged* crawler = chaser(50);
    w.frame();

    struct Hit {
        const char* what;
        std::function<void()> deal;
        int hits, kills;  // the tally after it
    };
    // The rows build on each other: health and tally carry over, so their order matters.
    // Get_Damage names no dealer, yet its hits count as the player's.
    const Hit hits[] = {
        {"an enemy tank's shell on the factory", [&] { structure->ApplyDamage(DamagePack{20, Ref<GameObject>(enemy)}); }, 0, 0},
        {"the player's shell on the factory", [&] { structure->ApplyDamage(DamagePack{20, Ref<GameObject>(player)}); }, 1, 0},
        {"the player's shell that brings it down", [&] { structure->ApplyDamage(DamagePack{30, Ref<GameObject>(player)}); }, 2, 1},
        {"a wound on a chaser", [&] { crawler->Get_Damage(); }, 3, 1},
        {"the chaser's killing hit", [&] { crawler->Get_Damage(); }, 4, 2},
        {"a hit on the chaser already dead in this frame", [&] { crawler->Get_Damage(); }, 4, 2},
    };
    for (const Hit& h : hits) {
        SCOPED_TRACE(h.what);
        h.deal();
        EXPECT_EQ(roster().tally().hits, h.hits);
        EXPECT_EQ(roster().tally().kills, h.kills);
    }
    // No frame has run since the kills, so game time still equals the moment they were recorded
    // and an exact comparison holds.
    EXPECT_EQ(roster().tally().lastKillTime, w.time().time);
}

}  // namespace
