// The first-person kit: the player's health reported as a fraction after damage and
// healing, its death reported once (which fails the battle), the chasing enemies' bites of
// 40 taken through the bite hook, walking against walls and looking within the pitch limit;
// the weapon's hits handed to the game's enemy hook once per hit, besides the damage pack.
#include "KitProbes.h"

#include "platform/input/Input.h"
#include "platform/kits/CursorLock.h"
#include "platform/kits/FirstPerson.h"
#include "platform/render/Camera.h"

using namespace ts;
using namespace ts::test;

namespace {

// What the game would wire: the health bar, the failure flag and the shared bite flag.
struct Battle {
    std::vector<float> health;
    int fails = 0;
    int pendingBites = 0;
};

void wire(TestWorld& w, Battle& b) {
    auto& h = w.service<KitHooks>();
    h.reportHealth = [&b](float f) { b.health.push_back(f); };
    h.reportDeath = [&b] { ++b.fails; };
    h.consumeBite = [&b] {
        if (b.pendingBites == 0) return false;
        b.pendingBites = 0;  // one flag: bites before the same frame count once
        return true;
    };
}

class FirstPersonTest : public ::testing::Test {
protected:
    TestWorld w;
    Battle battle;
    FirstPersonPlayer* player = nullptr;
    void SetUp() override {
        wire(w, battle);
        w.beginBatch();  // as a scene load: fields set before the player wakes
        GameObject* p = place(w, "Player", {0, 0, 0});
        p->tag = "Player";
        player = p->addComponent<FirstPersonPlayer>();
        player->MaxHealth = 200;
        w.endBatch();
        w.frame();
    }
    FirstPersonWeapon* weapon() { return player->gameObject().getComponentInChildren<FirstPersonWeapon>(); }
    ScriptedInput& input() { return w.service<Input>().scripted(); }
};

TEST_F(FirstPersonTest, StartsFullWithAHeadCameraAndWeapon) {
    EXPECT_EQ(player->health(), 200);
    ASSERT_TRUE(player->Head);
    EXPECT_NE(player->Head->getComponent<Camera>(), nullptr);
    EXPECT_NE(weapon(), nullptr);
    EXPECT_TRUE(battle.health.empty()) << "nothing reported before damage or healing";
}

TEST_F(FirstPersonTest, ReportsHealthAfterDamageAndHealing) {
    player->takeDamage(50);
    player->heal(20);
    player->heal(500);  // capped at the maximum
    w.sendMessage(player->gameObject(), "ApplyDamage", DamagePack{100, {}});
    EXPECT_EQ(battle.health, (std::vector<float>{0.75f, 0.85f, 1.0f, 0.5f}));
    EXPECT_EQ(battle.fails, 0);
}

TEST_F(FirstPersonTest, BitesCostFortyAndFiveOfThemFailTheBattleOnce) {
    for (int bite = 1; bite <= 5; ++bite) {
        battle.pendingBites = 2;  // two enemies bit before the same frame: one bite
        w.frame();
        EXPECT_EQ(player->health(), 200 - 40 * bite);
    }
    EXPECT_EQ(battle.health, (std::vector<float>{0.8f, 0.6f, 0.4f, 0.2f, 0.f}));
    EXPECT_TRUE(player->dead());
    EXPECT_EQ(battle.fails, 1);
    // Dead: further bites stay pending for others, damage and healing change nothing.
    battle.pendingBites = 1;
    w.frame();
    player->takeDamage(10);
    player->heal(10);
    EXPECT_EQ(battle.pendingBites, 1);
    EXPECT_EQ(battle.fails, 1);
    EXPECT_EQ(battle.health.size(), 5u);
    EXPECT_FALSE(cursorLocked(w)) << "the pointer is freed at death";
}

TEST_F(FirstPersonTest, UnwiredHooksAreSkipped) {
    w.service<KitHooks>() = KitHooks(w);
    player->takeDamage(300);
    w.frame();
    EXPECT_TRUE(player->dead());
    EXPECT_FALSE(w.log().contains("Engine error: "));
}

TEST_F(FirstPersonTest, WalksLooksAndLocksTheCursor) {
    input().setAxis("Vertical", 1);
    w.runSeconds(1);
    EXPECT_NEAR(player->transform().position().z, player->WalkSpeed, 0.2f);
    EXPECT_TRUE(cursorLocked(w));

    input().setAxis("Vertical", 0);
    input().setAxis("Mouse X", 1);
    w.runSeconds(0.75f);  // 90 degrees at 120 a second: now facing +x
    input().setAxis("Mouse X", 0);
    EXPECT_NEAR(player->transform().forward().x, 1, 0.02f);

    input().setAxis("Mouse Y", 1);
    w.runSeconds(2);
    EXPECT_FLOAT_EQ(player->pitch(), -player->PitchLimit) << "looking up stops at the limit";
}

TEST_F(FirstPersonTest, AWallStopsTheWalk) {
    solidBox(w, "Wall", {0, 1, 3}, {10, 4, 1});
    input().setAxis("Vertical", 1);
    w.runSeconds(2);
    float z = player->transform().position().z;
    EXPECT_LT(z, 2.5f - player->Radius + 0.01f);
    EXPECT_GT(z, 1.5f);
}

TEST_F(FirstPersonTest, NoInputWhilePaused) {
    input().setAxis("Vertical", 1);
    w.time().timeScale = 0;
    w.runSeconds(1);
    EXPECT_EQ(player->transform().position(), Vec3(0, 0, 0));
}

// The weapon: a hit on an object with the enemy health goes to the game once per hit (the
// game logs and delivers it); every hit also delivers the damage pack.
TEST_F(FirstPersonTest, WeaponHitsGoToTheGameOncePerHit) {
    GameObject* enemy = solidBox(w, "Enemy", {0, 1.6f, 10}, {1, 2, 1});
    enemy->addComponent<EnemyHealthProbe>()->health = 4;
    auto* log = enemy->addComponent<MessageLog>();
    GameObject* crate = solidBox(w, "Crate", {5, 1.6f, 10}, {1, 2, 1});
    auto* crateLog = crate->addComponent<MessageLog>();
    int asked = 0;
    w.service<KitHooks>().hitDamageable = [&](GameObject& o) {
        ++asked;
        auto* e = o.getComponent<EnemyHealthProbe>();
        if (!e) return false;
        w.log().write("Yes Its Working");
        e->GetDamage();
        return true;
    };
    FirstPersonWeapon* gun = weapon();
    gun->FireInterval = 0.2f;
    input().holdButton("Fire1");
    w.runSeconds(0.5f);  // shots at 0, 0.2, 0.4
    input().releaseButton("Fire1");
    w.frame();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(gun->hits(), 3);
    EXPECT_EQ(enemy->getComponent<EnemyHealthProbe>()->health, 1);
    EXPECT_EQ(log->packs.size(), 3u);
    EXPECT_EQ(log->packs[0].Owner.get(), &player->gameObject());
    EXPECT_TRUE(w.logged("Yes Its Working"));

    // A hit on something without the enemy health: asked, not delivered as an enemy hit.
    w.runSeconds(0.3f);
    player->look({1, 0}, 26.565f / player->LookSpeed);  // turn towards the crate
    ASSERT_TRUE(gun->fire());
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(crateLog->packs.size(), 1u);
}

TEST_F(FirstPersonTest, WeaponEmptiesAndReloads) {
    FirstPersonWeapon* gun = weapon();
    gun->FireInterval = 0;
    gun->Ammo = gun->AmmoMax = 2;
    gun->ReloadTime = 1;
    EXPECT_TRUE(gun->fire());
    EXPECT_TRUE(gun->fire());
    EXPECT_TRUE(gun->reloading());
    EXPECT_FALSE(gun->fire());
    w.runSeconds(0.5f);
    EXPECT_NEAR(gun->reloadProgress(), 0.5f, 0.02f);
    w.runSeconds(0.55f);
    EXPECT_FALSE(gun->reloading());
    EXPECT_EQ(gun->Ammo, 2);
}

}  // namespace
