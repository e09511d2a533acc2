// The weapon kit's firing: a launcher's interval, ammunition, reload and its progress; the
// controller's launcher list, switching, firing by index and the current weapon; shells
// that fly through the physics world, skip their shooter and deliver "ApplyDamage" with the
// shooter's pack, the target tags, explosions, and the projectile-hit hook - through which
// the player's shell (and only the player's) reaches an enemy that takes whole hits only.
#include "KitProbes.h"

#include "platform/kits/CursorLock.h"
#include "platform/kits/ObjectPool.h"
#include "platform/kits/Projectile.h"
#include "platform/render/Effects.h"

using namespace ts;
using namespace ts::test;

namespace {

// The launcher gets an object of its own under the given parent, so the caller's choice of parent
// decides which controller collects it and which topmost object counts as its owner.
WeaponLauncher* launcherAt(TestWorld& w, const std::string& name, GameObject* parent) {
    GameObject* o = w.createObject(name, parent);
    return o->addComponent<WeaponLauncher>();
}

// ---- launcher

TEST(WeaponLauncher, FiresOncePerInterval) {
    TestWorld w;
    auto* l = w.add<WeaponLauncher>("Gun");
    l->FireInterval = 0.5f;
    // A magazine far larger than the three expected shots keeps reloads out of this test, so the
    // interval alone decides whether a shot goes.
    l->Ammo = l->AmmoMax = 100;
    int shots = 0;
    // One second of holding the trigger at 60 frames a second: at 0, 0.5 and 1.0.
    for (int f = 0; f <= 60; ++f) {
        w.frame();
        if (l->fire()) ++shots;
        // Asked again after both outcomes: after a shot the interval has only just begun, and
        // after a refusal no time has passed, so the answer must be no either way.
        EXPECT_FALSE(l->fire()) << "a second shot in the same frame, frame " << f;
    }
    EXPECT_EQ(shots, 3);
    EXPECT_EQ(l->Ammo, 97);
}

// Frames of 0.05 s split the one-second reload into waits of 5, 10 and 5 whole frames. Progress is
// the share of the reload still left, so it reads 0.75 after a quarter second and 0.25 after three
// quarters, and 0 both before a reload and after it.
TEST(WeaponLauncher, EmptyMagazineReloadsWithProgressFallingToZero) {
    TestWorld w(0.05f);
    auto* l = w.add<WeaponLauncher>("Gun");
    // With no interval all three shots can go in one frame, and a later refusal can only come from
    // the reload.
    l->FireInterval = 0;
    l->Ammo = l->AmmoMax = 3;
    l->ReloadTime = 1;
    w.frame();
    EXPECT_FALSE(l->reloading());
    EXPECT_EQ(l->reloadProgress(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(l->fire());
    EXPECT_EQ(l->Ammo, 0);
    // The shot that empties the magazine starts the reload itself; no further fire() call and no
    // frame comes in between.
    EXPECT_TRUE(l->reloading());
    EXPECT_NEAR(l->reloadProgress(), 1, 1e-5f);
    EXPECT_FALSE(l->fire()) << "no shot during a reload";

    w.runSeconds(0.25f);
    EXPECT_TRUE(l->reloading());
    EXPECT_NEAR(l->reloadProgress(), 0.75f, 1e-4f);
    w.runSeconds(0.5f);
    EXPECT_NEAR(l->reloadProgress(), 0.25f, 1e-4f);
    EXPECT_FALSE(l->fire());

    w.runSeconds(0.25f);
    EXPECT_FALSE(l->reloading());
    EXPECT_EQ(l->reloadProgress(), 0);
    EXPECT_EQ(l->Ammo, 3);
    EXPECT_TRUE(l->fire());
}

// A reader updated before the launcher (a HUD) sees a reload either running with progress
// left or finished with the magazine full - never finished-but-empty or running-at-zero.
TEST(WeaponLauncher, ReadersNeverSeeAHalfFinishedReload) {
    TestWorld w(0.0374f);
    // The order of creation matters: the reader is added first so that its update runs ahead of
    // the launcher's. The other way round, the launcher could settle the reload before the reader
    // looked, and the case under test would not arise.
    auto* reader = w.add<UpdateProbe>("Hud");
    auto* l = w.add<WeaponLauncher>("Gun");
    l->Ammo = l->AmmoMax = 1;
    l->ReloadTime = 1;
    int running = 0, done = 0;
    reader->onUpdate = [&] {
        // The frame before the shot has a full magazine and no reload. Without this return it
        // would count as done and give 15 instead of 14.
        if (l->shotsFired() == 0) return;
        if (l->reloading()) {
            ++running;
            EXPECT_GT(l->reloadProgress(), 0) << "frame " << w.time().frameCount;
        } else {
            ++done;
            EXPECT_EQ(l->Ammo, 1) << "frame " << w.time().frameCount;
        }
    };
    w.frame();
    ASSERT_TRUE(l->fire());
    // The reload starts between frames, right after the shot. 26 frames make 0.9724 s and 27 make
    // 1.0098 s, so in the 27th frame the reader must already find the reload over and the round
    // back, although the launcher has not updated yet in that frame.
    w.runFrames(40);
    EXPECT_EQ(running, 26);  // 26 frames of 0.0374 s fit in the second
    EXPECT_EQ(done, 14);
}

// The refill happens within the fire() call that spends the last round: no frame runs between the
// shot and the checks.
TEST(WeaponLauncher, ZeroReloadTimeRefillsAtOnce) {
    TestWorld w;
    auto* l = w.add<WeaponLauncher>("Gun");
    l->FireInterval = 0;
    l->Ammo = l->AmmoMax = 1;
    l->ReloadTime = 0;
    w.frame();
    EXPECT_TRUE(l->fire());
    EXPECT_FALSE(l->reloading());
    EXPECT_EQ(l->Ammo, 1);
}

// With no Owner set, the launcher climbs its parents to the top, here from Gun past Turret to
// Tank. An Owner that is set wins even when it lies outside the launcher's own hierarchy.
TEST(WeaponLauncher, OwnerIsTheTopmostObjectUnlessSet) {
    TestWorld w;
    GameObject* tank = w.createObject("Tank");
    GameObject* turret = w.createObject("Turret", tank);
    auto* l = launcherAt(w, "Gun", turret);
    EXPECT_EQ(l->owner(), tank);
    GameObject* other = w.createObject("Other");
    l->Owner = other;
    EXPECT_EQ(l->owner(), other);
}

// ---- controller

struct Rig {
    GameObject* tank;
    WeaponController* controller;
    // Plain pointers in order of creation. They do not keep a launcher alive, so a test that
    // destroys one must not use its entry afterwards.
    std::vector<WeaponLauncher*> launchers;
};

// Builds Tank > Weapons > Launcher0, Launcher1 and so on, with the controller on Weapons. The
// launchers exist before the controller is added, and one frame runs before the rig is returned,
// so tests start with the list filled. A count of 0 gives a controller with nothing to collect.
Rig makeRig(TestWorld& w, int launchers) {
    Rig r;
    r.tank = w.createObject("Tank");
    GameObject* weapons = w.createObject("Weapons", r.tank);
    for (int i = 0; i < launchers; ++i) {
        auto* l = launcherAt(w, "Launcher" + std::to_string(i), weapons);
        // No interval, so a test can fire without waiting and a shot count depends only on which
        // launcher was asked.
        l->FireInterval = 0;
        r.launchers.push_back(l);
    }
    r.controller = weapons->addComponent<WeaponController>();
    w.frame();
    return r;
}

TEST(WeaponController, CollectsChildLaunchersInOrderAndEnablesOnlyTheCurrent) {
    TestWorld w;
    auto r = makeRig(w, 3);
    ASSERT_EQ(r.controller->WeaponLists.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.controller->WeaponLists[i].get(), r.launchers[i]);
    EXPECT_EQ(r.controller->currentIndex, 0);
    EXPECT_EQ(r.controller->currentWeapon(), r.launchers[0]);
    EXPECT_TRUE(r.launchers[0]->enabled());
    EXPECT_FALSE(r.launchers[1]->enabled());
    EXPECT_FALSE(r.launchers[2]->enabled());
    for (auto* l : r.launchers) EXPECT_TRUE(l->gameObject().activeSelf()) << "the parts stay visible";
}

TEST(WeaponController, SwitchMovesOnAndWrapsToZero) {
    TestWorld w;
    auto r = makeRig(w, 3);
    // Starting from 0 with three launchers, the third switch steps past index 2 and comes back to
    // 0; the fourth shows that the cycle goes on from there.
    const int expected[] = {1, 2, 0, 1};
    for (int want : expected) {
        r.controller->switchWeapon();
        EXPECT_EQ(r.controller->currentIndex, want);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(r.launchers[i]->enabled(), i == want) << "launcher " << i;
    }
}

TEST(WeaponController, FireCurrentFiresOnlyTheCurrentLauncher) {
    TestWorld w;
    auto r = makeRig(w, 2);
    r.controller->fireCurrent();
    r.controller->switchWeapon();
    w.frame();
    r.controller->fireCurrent();
    EXPECT_EQ(r.launchers[0]->shotsFired(), 1);
    EXPECT_EQ(r.launchers[1]->shotsFired(), 1);
}

// Firing by index also selects, so the index stays changed after the shot. An index outside the
// list is stored as given, but it stands for no weapon and fires nothing.
TEST(WeaponController, FireByIndexMakesItCurrentAndPastTheListFiresNothing) {
    TestWorld w;
    auto r = makeRig(w, 2);
    r.controller->fireByIndex(1);
    EXPECT_EQ(r.controller->currentIndex, 1);
    EXPECT_EQ(r.launchers[1]->shotsFired(), 1);
    EXPECT_EQ(r.launchers[0]->shotsFired(), 0);

    // With two launchers, 2 is the first index past the end, 7 is well past it and -1 lies below
    // the start.
    for (int index : {2, 7, -1}) {
        r.controller->fireByIndex(index);
        EXPECT_EQ(r.controller->currentIndex, index);
        EXPECT_EQ(r.controller->currentWeapon(), nullptr);
    }
    // The total is still the one shot fired through index 1, so none of the three bad indices fell
    // back to a real launcher.
    EXPECT_EQ(r.launchers[0]->shotsFired() + r.launchers[1]->shotsFired(), 1);
}

// A destroyed launcher leaves its slot in the list. Index 0 then points at an empty entry, and the
// controller reports no weapon instead of moving on to the second launcher by itself;
// switchWeapon() gets there.
TEST(WeaponController, EmptyEntryIsNoWeapon) {
    TestWorld w;
    auto r = makeRig(w, 2);
    w.destroy(&r.launchers[0]->gameObject());
    w.frame();
    EXPECT_EQ(r.controller->currentWeapon(), nullptr);
    r.controller->fireCurrent();  // nothing to fire, no error
    EXPECT_FALSE(w.log().contains("Engine error: "));
    r.controller->switchWeapon();
    EXPECT_NE(r.controller->currentWeapon(), nullptr);
}

// On an empty list the step from 0 has to wrap straight back to 0; an index of 1 would point past
// the end.
TEST(WeaponController, WithoutLaunchersSwitchStaysAtZero) {
    TestWorld w;
    auto r = makeRig(w, 0);
    r.controller->switchWeapon();
    EXPECT_EQ(r.controller->currentIndex, 0);
    EXPECT_EQ(r.controller->currentWeapon(), nullptr);
}

TEST(WeaponController, TargetTagsReachEveryLauncher) {
    TestWorld w;
    auto r = makeRig(w, 2);
    r.controller->setTargetTags({"Player", "Ally"});
    // The launchers that are not current get the tags too, so a later switch needs no second call.
    for (auto* l : r.launchers) EXPECT_EQ(l->TargetTags, (std::vector<std::string>{"Player", "Ally"}));
}

// ---- shells in flight

class ShellTest : public ::testing::Test {
protected:
    TestWorld w;
    GameObject* shooter = nullptr;
    WeaponLauncher* gun = nullptr;

    void SetUp() override {
        // The kill count is static and outlives each test's world, so it is cleared here;
        // otherwise a kill from one test would be counted in the next.
        EnemyHealthProbe::kills = 0;
        shooter = solidBox(w, "Shooter", {0, 1, 0}, {3, 2, 3});
        GameObject* muzzle = place(w, "Muzzle", {0, 1, 0.5f}, shooter);  // inside its own box
        gun = muzzle->addComponent<WeaponLauncher>();
        gun->FireInterval = 0;
        gun->Damage = 30;
        gun->ProjectileSpeed = 50;
    }
    // At the default speed of 50 one second carries a shell 50 units, well past the targets 10 to
    // 20 units away, so by the time this returns the shell has hit or missed.
    void fly(float seconds = 1) { w.runSeconds(seconds); }
};

// The shell starts inside the shooter's own collider, so it has to ignore that box to get
// anywhere. The pack names the shooter as Owner, not the muzzle object that carries the gun.
TEST_F(ShellTest, HitsTheTargetNotTheShooterAndDeliversThePack) {
    GameObject* target = solidBox(w, "Target", {0, 1, 20}, {2, 2, 2});
    auto* hp = target->addComponent<DamageBase>();
    auto* log = target->addComponent<MessageLog>();
    w.frame();
    ASSERT_TRUE(gun->fire());
    fly();
    // A fresh DamageBase has 100 points, and one shell takes 30.
    EXPECT_EQ(hp->HP, 70);
    ASSERT_EQ(log->packs.size(), 1u);
    EXPECT_EQ(log->packs[0].Damage, 30);
    EXPECT_EQ(log->packs[0].Owner.get(), shooter);
}

// The shell starts at z 0.5, so its steps end at 10.5 and 20.5 while the wall is only 0.1 thick at
// z 15. A check at the end points alone would miss it; the whole stretch covered in a frame has to
// be tested. The second box would catch a shell that got through.
TEST_F(ShellTest, FastShellDoesNotPassThroughAThinWall) {
    gun->ProjectileSpeed = 600;  // ten units a frame
    GameObject* wall = solidBox(w, "Wall", {0, 1, 15}, {4, 4, 0.1f});
    auto* log = wall->addComponent<MessageLog>();
    GameObject* behind = solidBox(w, "Behind", {0, 1, 40}, {4, 4, 1});
    auto* behindLog = behind->addComponent<MessageLog>();
    w.frame();
    gun->fire();
    fly();
    EXPECT_EQ(log->packs.size(), 1u);
    EXPECT_TRUE(behindLog->packs.empty());
}

TEST_F(ShellTest, ShotsFlashAtTheMuzzleAndHitsLeaveAnImpact) {
    solidBox(w, "Target", {0, 1, 20}, {2, 2, 2});
    w.frame();
    ASSERT_TRUE(gun->fire());
    auto& fx = w.service<Effects>();
    // Checked before any frame has run: the flash comes from fire() itself, the impact only once
    // the shell arrives.
    EXPECT_EQ(fx.spawned(EffectKind::MuzzleFlash), 1u);
    EXPECT_EQ(fx.spawned(EffectKind::Impact), 0u);
    fly();
    EXPECT_EQ(fx.spawned(EffectKind::Impact), 1u);
    gun->ExplosionRadius = 3;
    ASSERT_TRUE(gun->fire());
    fly();
    EXPECT_EQ(fx.spawned(EffectKind::Explosion), 1u);
}

TEST_F(ShellTest, StepEndingExactlyOnAFaceStillHits) {
    gun->ProjectileSpeed = 60;  // one unit a frame
    float muzzleZ = gun->transform().position().z;
    // The box is 2 deep and centred 11 units ahead of the muzzle, so its front face is exactly 10
    // units away and the tenth one-unit step ends on it. The hit must neither slip between two
    // steps nor be counted in both.
    GameObject* target = solidBox(w, "Target", {0, gun->transform().position().y, muzzleZ + 10 + 1}, {4, 4, 2});
    auto* log = target->addComponent<MessageLog>();
    w.frame();
    ASSERT_TRUE(gun->fire());
    fly();
    EXPECT_EQ(log->packs.size(), 1u);
}

TEST_F(ShellTest, ShellThatHitsNothingEndsAfterItsLifetime) {
    gun->ProjectileLifetime = 0.5f;
    w.frame();
    gun->fire();
    w.frame();
    auto shells = w.findObjectsOfType<Projectile>();
    ASSERT_EQ(shells.size(), 1u);
    // The reference is taken while the shell is in flight, because afterwards the search no longer
    // finds it. It still holds the object after the lifetime has run out, which lets the next shot
    // be compared with it.
    Ref<GameObject> shell(&shells[0]->gameObject());
    fly(0.6f);
    EXPECT_TRUE(w.findObjectsOfType<Projectile>().empty());
    // Shells are pooled: the next shot reuses the same object.
    gun->fire();
    w.frame();
    auto again = w.findObjectsOfType<Projectile>();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(&again[0]->gameObject(), shell.get());
}

// The collider sits on the child and the health on its parent, so a hit on the hull has to be
// passed up the hierarchy.
TEST_F(ShellTest, HitOnAChildColliderReachesTheObjectThatTakesDamage) {
    GameObject* tank = place(w, "EnemyTank", {0, 0, 20});
    auto* hp = tank->addComponent<DamageBase>();
    GameObject* hull = solidBox(w, "Hull", {0, 1, 20}, {3, 2, 3});
    hull->setParent(tank);
    w.frame();
    gun->fire();
    fly();
    EXPECT_EQ(hp->HP, 70);
}

TEST_F(ShellTest, TargetTagsLimitWhoTakesDamage) {
    gun->TargetTags = {"Enemy"};
    GameObject* friendObj = solidBox(w, "Friend", {0, 1, 10}, {2, 2, 1});
    auto* friendHp = friendObj->addComponent<DamageBase>();
    w.frame();
    gun->fire();
    fly();
    EXPECT_EQ(friendHp->HP, 100) << "an untagged object stops the shell but takes nothing";

    friendObj->tag = "Enemy";
    gun->fire();
    fly();
    EXPECT_EQ(friendHp->HP, 70);
}

// A is struck directly and also lies in the blast, yet gets one pack. From the hit on A's front
// face at z 19, B's nearest edge is 1.5 across and 2 further on, 2.5 units away and inside the
// radius of 3, while its centre is about 3.2 away. Far starts 9.5 units to the side.
TEST_F(ShellTest, ExplosionReachesEveryObjectInItsRadiusOnce) {
    gun->ExplosionRadius = 3;
    GameObject* a = solidBox(w, "A", {0, 1, 20}, {2, 2, 2});
    GameObject* b = solidBox(w, "B", {2, 1, 21.5f}, {1, 2, 1});
    GameObject* far = solidBox(w, "Far", {10, 1, 20}, {1, 2, 1});
    auto* la = a->addComponent<MessageLog>();
    auto* lb = b->addComponent<MessageLog>();
    auto* lf = far->addComponent<MessageLog>();
    w.frame();
    gun->fire();
    fly();
    EXPECT_EQ(la->packs.size(), 1u);
    EXPECT_EQ(lb->packs.size(), 1u);
    EXPECT_TRUE(lf->packs.empty());
}

TEST_F(ShellTest, HookHearsEveryDeliveredHit) {
    GameObject* target = solidBox(w, "Target", {0, 1, 20}, {2, 2, 2});
    std::vector<std::pair<std::string, int>> heard;
    // The hook gets the object that was hit and the same kind of pack that "ApplyDamage" carries,
    // here with the 30 damage from SetUp.
    w.service<KitHooks>().onProjectileHit = [&](GameObject& o, const DamagePack& p) {
        heard.emplace_back(o.name, p.Damage);
        EXPECT_EQ(p.Owner.get(), shooter);
    };
    w.frame();
    gun->fire();
    fly();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_pair(target->name, 30));
}

// The game wires the hook so that a shell owned by the player's vehicle hands an enemy one
// whole hit; here the wiring is the game's, the enemy a stand-in. Two shells kill it when
// the player fires them, none does when an enemy tank fires them.
struct OwnerCase {
    const char* shooterTag;
    int kills;
};

// GoogleTest finds this through the type's namespace and uses it to describe a failing case;
// without it the struct would be printed as raw bytes.
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << "fired by " << c.shooterTag; }

class ShellOwner : public ShellTest, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(ShellOwner, OnlyThePlayersShellsKillTheChasingEnemy) {
    shooter->tag = GetParam().shooterTag;
    GameObject* enemy = solidBox(w, "Enemy", {0, 1, 20}, {1, 2, 1});
    enemy->addComponent<EnemyHealthProbe>();
    w.service<KitHooks>().onProjectileHit = [&](GameObject& o, const DamagePack& p) {
        // The tag is read from the pack's Owner, the shooter's top object, which is why the test
        // tags the shooter and not the muzzle. A pack without an owner is ignored.
        if (!p.Owner || p.Owner->tag != "Player") return;
        if (auto* e = o.getComponent<EnemyHealthProbe>()) {
            w.log().write("Yes Its Working");
            e->GetDamage();
        }
    };
    w.frame();
    for (int shot = 0; shot < 2; ++shot) {
        ASSERT_TRUE(gun->fire());
        fly();
    }
    EXPECT_EQ(EnemyHealthProbe::kills, GetParam().kills);
    // Both cases hit the enemy twice; only the player's case gets past the hook's owner check, so
    // the log line and the kill appear together or not at all.
    EXPECT_EQ(w.logged("Yes Its Working"), GetParam().kills > 0);
}

// The tag becomes part of the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Owners, ShellOwner, ::testing::Values(OwnerCase{"Player", 1}, OwnerCase{"EnemyTank", 0}),
                         [](const auto& info) { return std::string(info.param.shooterTag); });

// Unlocking is checked after a lock, so the second answer cannot simply be the starting state.
TEST(CursorLock, OnAndOff) {
    TestWorld w;
    setCursorLock(w, true);
    EXPECT_TRUE(cursorLocked(w));
    setCursorLock(w, false);
    EXPECT_FALSE(cursorLocked(w));
}

}  // namespace
