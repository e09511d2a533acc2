// The vehicle body: creation, the tilt check and tilt damage, driving by stick and after a
// navigator (turning, the walk flag's box, the engine pitch), and the bite hand-off that only
// the player's vehicle takes.
#include "vehicle/Tank.h"

#include "vehicle/VehicleWorld.h"

#include <gtest/gtest.h>

using namespace ts;
using ts::test::Vehicle;
using ts::test::VehicleOptions;
using ts::test::VehicleWorld;

namespace {

struct Driving : ::testing::Test {
    VehicleWorld w;
    Vehicle v = w.vehicle("Tank");
    Tank& tank() { return *v.tank; }
    Transform& t() { return v.root->transform(); }
    // The first frame starts everything and gives the frame time that driving reads.
    void SetUp() override { w.frame(); }
};

void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Collects the names a component describes, state fields marked with a leading '.'.
struct FieldNames : Fields {
    std::vector<std::string> names;
    void field(const char* name, const FieldView&, bool isState) override {
        names.push_back(isState ? std::string(".") + name : std::string(name));
    }
};

}  // namespace

TEST(TankFields, EveryFieldInDeclarationOrderWithItsDefault) {
    VehicleWorld w;
    Tank* t = w.createObject("Bare")->addComponent<Tank>();
    FieldNames f;
    t->describe(f);
    // clang-format off
    EXPECT_EQ(f.names, (std::vector<std::string>{
                           "Effect", "HP", ".dead", "Turret", "MainGun", "TurretBaseAxis", "MainGunBaseAxis",
                           "TurretSpeed", "TankSpeed", "TurnSpeed", "MaingunMinTurnX", "MaingunMaxTurnX",
                           "MaingunMinTurnY", "MaingunMaxTurnY", "FlipRatio", ".rotationX", ".rotationY",
                           ".turrentEulerAngle", ".maingunEulerAngle", ".track", ".audioSource", ".positionTemp",
                           ".previoustransform", "weapon", "LatestHit", "AimingAngle"}));
    // clang-format on
    EXPECT_EQ(t->HP, 100);
    EXPECT_EQ(t->TurretBaseAxis, Vec3(0, 1, 0));
    EXPECT_EQ(t->MainGunBaseAxis, Vec3(1, 0, 0));
    for (auto [value, expected] : std::vector<std::pair<float, float>>{{t->TurretSpeed, 20},
                                                                       {t->TankSpeed, 5},
                                                                       {t->TurnSpeed, 20},
                                                                       {t->MaingunMinTurnX, -10},
                                                                       {t->MaingunMaxTurnX, 45},
                                                                       {t->MaingunMinTurnY, -20},
                                                                       {t->MaingunMaxTurnY, 20},
                                                                       {t->FlipRatio, 0.7f},
                                                                       {t->AimingAngle, 0}})
        EXPECT_FLOAT_EQ(value, expected);
}

TEST_F(Driving, CreationFindsTrackEngineAndWeaponInTheHierarchy) {
    EXPECT_EQ(tank().weapon.get(), v.weapon);
    EXPECT_EQ(tank().weaponController(), v.weapon);
    EXPECT_EQ(tank().HP, 100);
    // A vehicle with none of them drives all the same.
    Vehicle bare = w.vehicle("Bare", {.weapon = false, .engine = false});
    w.frame();
    EXPECT_FALSE(bare.tank->weapon);
    bare.tank->Move(Vec2(0, 1));
    EXPECT_GT(bare.root->transform().position().z, 0);
    EXPECT_TRUE(w.engineErrors().empty());
}

TEST_F(Driving, TiltCheckFollowsTheFlipRatio) {
    struct Case {
        float rollDegrees;
        bool tilted;
    };
    for (Case c : std::vector<Case>{{0, false}, {45, false}, {45.5f, false}, {45.7f, true}, {90, true}, {180, true}}) {
        ts::test::roll(tank(), c.rollDegrees);
        EXPECT_EQ(tank().tilted(), c.tilted) << c.rollDegrees;
    }
}

TEST_F(Driving, TiltedVehicleIgnoresDrivingAndLosesThreeEachFrame) {
    v.body->setBool("Walk", true);
    v.engine->pitch = 1.25f;
    ts::test::roll(tank(), 60);
    Quat pose = t().rotation();
    GameObject* nav = w.createObject("Navigator");
    nav->transform().setEulerAngles({0, 90, 0});
    tank().Move(Vec2(1, 1));
    tank().MoveTo(*nav);
    expectNear(t().position(), {0, 0, 0});
    EXPECT_LT(math::angle(t().rotation(), pose), 1e-3f);
    EXPECT_TRUE(v.flag("Walk"));
    EXPECT_FLOAT_EQ(v.engine->pitch, 1.25f);
    EXPECT_FLOAT_EQ(v.track->offset().x, 0);
    EXPECT_FLOAT_EQ(v.track->offset().y, 0);

    for (int hp : {97, 94, 91}) {
        w.frame();
        EXPECT_EQ(tank().HP, hp);
    }
    // Tilt damage plays no hit reaction, but the health bar follows it like any other loss.
    EXPECT_FALSE(v.flag("Hit"));
    EXPECT_EQ(w.linesStartingWith("value "), (std::vector<std::string>{"value 0.97", "value 0.94", "value 0.91"}));
    EXPECT_TRUE(w.linesStartingWith("Damage ").empty());
    // Upright again: no more damage.
    ts::test::roll(tank(), 0);
    w.frame();
    EXPECT_EQ(tank().HP, 91);
}

TEST_F(Driving, TiltDamageEndsInDeath) {
    tank().HP = 5;
    ts::test::roll(tank(), 90);
    Ref<GameObject> root(v.root);
    w.frame();
    EXPECT_EQ(tank().HP, 2);
    w.frame();
    EXPECT_FALSE(root);
    EXPECT_TRUE(w.engineErrors().empty());
}

TEST_F(Driving, SteeringWithoutThrottleTurnsInPlaceClockwise) {
    tank().Move(Vec2(1, 0));
    expectNear(t().position(), {0, 0, 0});
    EXPECT_NEAR(t().eulerAngles().y, 20.f / 60.f, 1e-3f);
    // Clockwise seen from above: the nose swings towards the vehicle's right (+x).
    EXPECT_GT(t().forward().x, 0);
    EXPECT_FALSE(v.flag("Walk"));
    for (int i = 0; i < 59; ++i) tank().Move(Vec2(1, 0));
    EXPECT_NEAR(t().eulerAngles().y, 20, 1e-2f);
    tank().Move(Vec2(-1, 0));
    EXPECT_NEAR(t().eulerAngles().y, 20 - 20.f / 60.f, 1e-2f);
}

TEST_F(Driving, ThrottleDrivesAlongTheForwardAfterTheTurn) {
    t().setEulerAngles({0, 90, 0});
    tank().Move(Vec2(0, 1));
    expectNear(t().position(), {5.f / 60.f, 0, 0});
    tank().Move(Vec2(0, -1));
    expectNear(t().position(), {0, 0, 0});
}

TEST_F(Driving, WalkFlagNeedsAStepOutOfTheBox) {
    // A frame at full throttle moves 5/60 = 0.083; the box's half edge is 0.03.
    struct Case {
        float throttle;
        bool walk;
    };
    for (Case c :
         std::vector<Case>{{0, false}, {0.3f, false}, {-0.3f, false}, {0.4f, true}, {-0.4f, true}, {1, true}}) {
        tank().Move(Vec2(0, 0));  // previoustransform := here
        tank().Move(Vec2(0, c.throttle));
        EXPECT_EQ(v.flag("Walk"), c.walk) << c.throttle;
    }
}

TEST_F(Driving, WalkFlagBoxIsAroundThePreviousStepNotTheStart) {
    // The first step compares with where the previous step ended: the origin for a new vehicle.
    Vehicle away = w.vehicle("Away", {.position = {10, 0, 0}});
    w.frame();
    away.tank->Move(Vec2(0, 0));
    EXPECT_TRUE(away.flag("Walk"));
    away.tank->Move(Vec2(0, 0));
    EXPECT_FALSE(away.flag("Walk"));
}

TEST_F(Driving, EnginePitchFollowsTheStepLength) {
    // Per-frame displacement d gives the pitch clamp(100 d, 1, 2).
    struct Case {
        float perFrame;
        float pitch;
    };
    for (Case c : std::vector<Case>{{0, 1}, {0.005f, 1}, {0.01f, 1}, {0.015f, 1.5f}, {0.02f, 2}, {5.f / 60.f, 2}}) {
        tank().TankSpeed = c.perFrame * 60;
        v.engine->spatialBlend = 0;
        tank().Move(Vec2(0, 1));
        EXPECT_NEAR(v.engine->pitch, c.pitch, 1e-4f) << c.perFrame;
        EXPECT_FLOAT_EQ(v.engine->spatialBlend, 1);
    }
}

TEST_F(Driving, MoveToFollowsTheNavigatorsHeadingAtFullSpeed) {
    GameObject* nav = w.createObject("Navigator");
    nav->transform().setEulerAngles({0, 90, 0});
    tank().MoveTo(*nav);
    // Turned part of the way: factor TurnSpeed * 0.1 * frame time = 2/60.
    Quat expected = math::lerp(math::identity(), math::euler(0, 90, 0), 2.f / 60.f);
    EXPECT_LT(math::angle(t().rotation(), expected), 1e-3f);
    expectNear(t().position(), expected * math::kForward * (5.f / 60.f));
    EXPECT_TRUE(v.flag("Walk"));
    EXPECT_NEAR(v.track->offset().y, 1.f / 60.f, 1e-5f) << "the track moves at speed 1 times the frame time";
    EXPECT_FLOAT_EQ(v.engine->pitch, 2);
    for (int i = 0; i < 600; ++i) tank().MoveTo(*nav);
    EXPECT_NEAR(t().eulerAngles().y, 90, 0.5f);
    // The navigator's pitch and roll are not taken.
    nav->transform().setEulerAngles({30, 90, 40});
    for (int i = 0; i < 60; ++i) tank().MoveTo(*nav);
    EXPECT_FALSE(tank().tilted());
    EXPECT_NEAR(glm::dot(t().up(), math::kUp), 1, 1e-4f);
}

TEST_F(Driving, MoveToWalksOnAnyMovement) {
    GameObject* nav = w.createObject("Navigator");
    tank().TankSpeed = 0.01f;  // far inside Move's box
    tank().MoveTo(*nav);
    EXPECT_TRUE(v.flag("Walk"));
    tank().TankSpeed = 0;
    tank().MoveTo(*nav);
    EXPECT_FALSE(v.flag("Walk"));
}

TEST_F(Driving, MissingBodyControllerSkipsTheFlags) {
    Vehicle noBody = w.vehicle("NoBody", {.body = false});
    w.frame();
    noBody.tank->Move(Vec2(0, 1));
    noBody.tank->FireWeapon();
    noBody.tank->ApplyPlayerDamage(1);
    EXPECT_TRUE(w.engineErrors().empty());
    EXPECT_EQ(noBody.tank->HP, 99);
}

TEST(BiteHandOff, TwoBitesBeforeOneStepCostFortyAndOnlyThePlayerTakesThem) {
    VehicleWorld w;
    // The enemy tank comes first in scene order: it must leave the flag alone.
    Vehicle enemy = w.vehicle("EnemyTank", {.tag = "Enemy"});
    Vehicle player = w.vehicle("Player");
    w.frame();
    EnemyNavMeshMovement::ApplyDamageToPlayer = true;
    EnemyNavMeshMovement::ApplyDamageToPlayer = true;  // a second enemy's bite lands too
    w.frame();
    EXPECT_EQ(player.tank->HP, 60);
    EXPECT_EQ(enemy.tank->HP, 100);
    EXPECT_FALSE(EnemyNavMeshMovement::ApplyDamageToPlayer);
    EXPECT_EQ(w.linesStartingWith("damage done").size(), 1u);
    EXPECT_EQ(w.hitSound->playCount, 1);
    EXPECT_TRUE(player.flag("Hit"));
    w.frame();
    EXPECT_EQ(player.tank->HP, 60);
}

TEST(BiteHandOff, WithoutAPlayerVehicleTheBiteWaits) {
    VehicleWorld w;
    Vehicle enemy = w.vehicle("EnemyTank", {.tag = "Enemy"});
    w.frame();
    EnemyNavMeshMovement::ApplyDamageToPlayer = true;
    w.runFrames(3);
    EXPECT_TRUE(EnemyNavMeshMovement::ApplyDamageToPlayer);
    EXPECT_EQ(enemy.tank->HP, 100);
    EXPECT_TRUE(w.linesStartingWith("damage done").empty());
}
