// The AI driver on a real navigation mesh, driving a stand-in vehicle: its navigator (made
// at start, with the vehicle's speed, gone with its owner), the target tags handed to the
// weapons, patrolling without a target, driving to a target and firing only once aimed
// within 5 degrees with a clear view, bursts and the weapon switch chance, and the
// navigator put back when it drifts more than 1 unit away.
#include "KitProbes.h"

#include "platform/kits/Navigator.h"
#include "platform/nav/Navigation.h"

using namespace ts;
using namespace ts::test;

namespace {

class AIDriverTest : public ::testing::Test {
protected:
    TestWorld w;
    GameObject* tank = nullptr;
    FakeVehicle* vehicle = nullptr;
    AIDriver* driver = nullptr;
    WeaponController* weapons = nullptr;
    std::vector<WeaponLauncher*> launchers;

    void SetUp() override {
        w.random().setSeed(7);
        GameObject* ground = place(w, "Ground", {0, 0, 0});
        auto* s = ground->addComponent<NavSurface>();
        s->center = {0, -0.5f, 0};
        s->size = {120, 1, 120};

        tank = place(w, "AITank", {0, 0, 0});
        GameObject* rack = w.createObject("Weapons", tank);
        for (int i = 0; i < 2; ++i) {
            auto* l = w.createObject("Launcher" + std::to_string(i), rack)->addComponent<WeaponLauncher>();
            l->FireInterval = 0;
            l->Ammo = l->AmmoMax = 100000;
            launchers.push_back(l);
        }
        weapons = rack->addComponent<WeaponController>();
        vehicle = tank->addComponent<FakeVehicle>();
        driver = tank->addComponent<AIDriver>();
    }

    GameObject* enemyAt(const Vec3& p, const std::string& tag = "Enemy") {
        GameObject* e = place(w, "Enemy", p);
        e->tag = tag;
        return e;
    }
    float navigatorGap() const {
        return math::distance(driver->navigator()->transform().position(), tank->transform().position());
    }
    int gunShots() const { return launchers[0]->shotsFired() + launchers[1]->shotsFired(); }
};

TEST_F(AIDriverTest, StartMakesANavigatorAtTheVehicleWithItsSpeed) {
    vehicle->Speed = 7;
    w.frame();
    GameObject* nav = driver->navigator();
    ASSERT_NE(nav, nullptr);
    EXPECT_LT(navigatorGap(), 1.f);
    ASSERT_NE(nav->getComponent<NavAgent>(), nullptr);
    EXPECT_FLOAT_EQ(nav->getComponent<NavAgent>()->speed(), 7);
    ASSERT_NE(nav->getComponent<Navigator>(), nullptr);
    EXPECT_EQ(nav->getComponent<Navigator>()->owner(), driver);
}

TEST_F(AIDriverTest, NavigatorEndsWithItsOwner) {
    w.frame();
    Ref<GameObject> nav(driver->navigator());
    w.destroy(tank);
    w.runFrames(3);
    EXPECT_FALSE(nav);
}

TEST_F(AIDriverTest, HandsItsTargetTagsToTheWeapons) {
    driver->TargetTags = {"Player", "Ally"};
    w.frame();
    EXPECT_EQ(weapons->TargetTags, driver->TargetTags);
    for (auto* l : launchers) EXPECT_EQ(l->TargetTags, driver->TargetTags);
}

TEST_F(AIDriverTest, PatrolsWithoutATarget) {
    w.frame();
    Vec3 start = tank->transform().position();
    float worstGap = 0;
    for (int f = 0; f < 240; ++f) {
        w.frame();
        worstGap = std::max(worstGap, navigatorGap());
        EXPECT_TRUE(driver->patrolling());
    }
    EXPECT_GT(vehicle->moves, 0);
    EXPECT_GT(math::distance(tank->transform().position(), start), 3.f) << "it drove somewhere";
    // It aims at the patrol point, which lies on the ground within the patrol range of where
    // the vehicle was when it chose it (it moved at most 20 units since the start).
    EXPECT_EQ(vehicle->lastAim, driver->patrolPoint());
    EXPECT_LE(glm::length(Vec2(driver->patrolPoint().x, driver->patrolPoint().z)), driver->PatrolRange + 21);
    EXPECT_NEAR(driver->patrolPoint().y, 0, 0.2f);
    EXPECT_EQ(vehicle->shots, 0);
    // Put back every frame: never much more than a unit ahead of the vehicle.
    EXPECT_LT(worstGap, 1.2f);
}

// Out of its fire distance, on the mesh or beyond its edge.
class AIDriverFar : public AIDriverTest, public ::testing::WithParamInterface<Vec3> {};

TEST_P(AIDriverFar, DrivesTowardsADistantTarget) {
    tank->transform().setPosition({0, 0, -50});
    GameObject* enemy = enemyAt(GetParam());
    w.frame();
    float before = math::distance(tank->transform().position(), enemy->transform().position());
    w.runSeconds(4);
    EXPECT_EQ(driver->target(), enemy);
    EXPECT_FALSE(driver->patrolling());
    float after = math::distance(tank->transform().position(), enemy->transform().position());
    EXPECT_LT(after, before - 10);
    EXPECT_EQ(vehicle->shots, 0) << "out of its fire distance";
}

}  // namespace

// Found by argument lookup for the target positions above; internal, so it clashes with nothing.
namespace glm {
static void PrintTo(const ts::Vec3& v, std::ostream* os) { *os << ts::formatVec3(v); }
}  // namespace glm

namespace {

INSTANTIATE_TEST_SUITE_P(Targets, AIDriverFar, ::testing::Values(Vec3(0, 0, 50), Vec3(10, 0, 90)));

TEST_F(AIDriverTest, PicksTheNearestTaggedObject) {
    enemyAt({0, 0, 50});
    GameObject* nearer = enemyAt({10, 0, 5});
    enemyAt({3, 0, 3}, "Untagged");
    w.frame();
    EXPECT_EQ(driver->target(), nearer);
}

TEST_F(AIDriverTest, AimsAtTheTargetWithASmallScatter) {
    GameObject* enemy = enemyAt({5, 0, 20});
    for (int f = 0; f < 30; ++f) {
        w.frame();
        EXPECT_LE(math::distance(vehicle->lastAim, enemy->transform().position()), driver->AimOffset + 1e-4f);
    }
}

// Fires only while the aim error is below the limit.
struct AimCase {
    float error;
    bool fires;
};

void PrintTo(const AimCase& c, std::ostream* os) {
    *os << c.error << " degrees off" << (c.fires ? " (fires)" : " (holds)");
}

class AIDriverAim : public AIDriverTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(AIDriverAim, FiresOnlyBelowFiveDegrees) {
    enemyAt({0, 0, 25});
    vehicle->error = GetParam().error;
    w.runSeconds(3);
    EXPECT_TRUE(driver->seesTarget());
    EXPECT_EQ(vehicle->shots > 0, GetParam().fires);
    EXPECT_EQ(gunShots() > 0, GetParam().fires);
}

INSTANTIATE_TEST_SUITE_P(Errors, AIDriverAim,
                         ::testing::Values(AimCase{0, true}, AimCase{4.9f, true}, AimCase{5, false},
                                           AimCase{30, false}));

TEST_F(AIDriverTest, FiresOnceTheAimSettles) {
    enemyAt({0, 0, 25});
    vehicle->error = 40;
    w.runSeconds(1);
    EXPECT_EQ(vehicle->shots, 0);
    vehicle->error = 1;
    w.runSeconds(1);
    EXPECT_GT(vehicle->shots, 0);
}

TEST_F(AIDriverTest, AWallBetweenHoldsFire) {
    enemyAt({0, 0, 25});
    solidBox(w, "Wall", {0, 2, 12}, {30, 4, 1});
    vehicle->error = 0;
    w.runSeconds(2);
    EXPECT_FALSE(driver->seesTarget());
    EXPECT_EQ(vehicle->shots, 0);
}

// Bursts: every new burst switches weapons at a chance of 100 percent, never at 0.
struct SwitchCase {
    float chance;
    bool switches;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.chance << " percent"; }

class AIDriverSwitch : public AIDriverTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(AIDriverSwitch, SwitchChanceAtEachBurst) {
    enemyAt({0, 0, 20});
    vehicle->error = 0;
    driver->SwitchChance = GetParam().chance;
    driver->BurstTimeMin = driver->BurstTimeMax = 0.2f;
    driver->BurstPauseMin = driver->BurstPauseMax = 0.2f;
    w.runSeconds(3);
    ASSERT_GE(driver->bursts(), 5);
    bool bothFired = launchers[0]->shotsFired() > 0 && launchers[1]->shotsFired() > 0;
    EXPECT_EQ(bothFired, GetParam().switches);
    if (!GetParam().switches) {
        EXPECT_EQ(weapons->currentIndex, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Chances, AIDriverSwitch, ::testing::Values(SwitchCase{100, true}, SwitchCase{0, false}));

TEST_F(AIDriverTest, BurstsPauseBetweenThemselves) {
    enemyAt({0, 0, 20});
    vehicle->error = 0;
    driver->BurstTimeMin = driver->BurstTimeMax = 0.5f;
    driver->BurstPauseMin = driver->BurstPauseMax = 0.5f;
    w.runSeconds(2);
    // Half of the time firing, one shot call per firing frame.
    EXPECT_NEAR(vehicle->shots, 60, 4);
}

// A navigator carried off is put back on the vehicle: while patrolling and while chasing.
class AIDriverPutBack : public AIDriverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AIDriverPutBack, DriftedNavigatorIsPutBack) {
    if (GetParam()) enemyAt({0, 0, 70});
    w.runSeconds(0.5f);
    ASSERT_EQ(driver->patrolling(), !GetParam());
    GameObject* nav = driver->navigator();
    nav->transform().setPosition(tank->transform().position() + Vec3(6, 0, -4));
    w.frame();
    EXPECT_LT(navigatorGap(), 1.2f);
}

INSTANTIATE_TEST_SUITE_P(Modes, AIDriverPutBack, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Chasing" : "Patrolling"); });

TEST_F(AIDriverTest, WithoutAVehicleItDoesNothing) {
    GameObject* lone = place(w, "Lone", {20, 0, 0});
    auto* d = lone->addComponent<AIDriver>();
    w.runFrames(10);
    EXPECT_EQ(d->navigator(), nullptr);
    EXPECT_FALSE(w.log().contains("Engine error: "));
}

TEST_F(AIDriverTest, GoesBackToPatrolWhenTheTargetIsGone) {
    GameObject* enemy = enemyAt({0, 0, 20});
    w.runSeconds(0.5f);
    ASSERT_EQ(driver->target(), enemy);
    w.destroy(enemy);
    w.runSeconds(0.5f);
    EXPECT_TRUE(driver->patrolling());
    EXPECT_EQ(driver->target(), nullptr);
}

}  // namespace
