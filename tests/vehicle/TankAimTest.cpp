// Turret and main-gun aiming: by stick within the limits, and smoothly at a point with the
// gun waiting for the turret, the atan of h over q.y and its sign rule, and AimingAngle.
#include "vehicle/Tank.h"

#include "vehicle/VehicleWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ts;
using ts::test::Vehicle;
using ts::test::VehicleOptions;
using ts::test::VehicleWorld;

namespace {

// Local rotations compared by the angle between them, in degrees.
float off(const GameObject& part, const Vec3& euler) {
    return math::angle(part.transform().localRotation(), math::euler(euler));
}

struct Aiming : ::testing::Test {
    VehicleWorld w;
    Vehicle v = w.vehicle("Tank");
    Tank& tank() { return *v.tank; }
    void SetUp() override { w.frame(); }
    void stick(Vec2 s, int frames) {
        for (int i = 0; i < frames; ++i) tank().Aim(s);
    }
    void point(const Vec3& target, int calls) {
        for (int i = 0; i < calls; ++i) tank().Aim(target);
    }
};

}  // namespace

TEST_F(Aiming, FullRightStickTurnsTheTurretFortyDegreesASecondUpToTwenty) {
    stick(Vec2(1, 0), 15);  // a quarter second
    EXPECT_NEAR(tank().stickYaw(), 10, 1e-3f);
    EXPECT_LT(off(*v.turret, {0, 10, 0}), 1e-2f);
    stick(Vec2(1, 0), 45);
    EXPECT_FLOAT_EQ(tank().stickYaw(), 20);
    EXPECT_LT(off(*v.turret, {0, 20, 0}), 1e-2f);
    // Held against the limit there is no wind-up: reversing moves away at once.
    stick(Vec2(-1, 0), 1);
    EXPECT_NEAR(tank().stickYaw(), 20 - 40.f / 60.f, 1e-3f);
    stick(Vec2(-1, 0), 120);
    EXPECT_FLOAT_EQ(tank().stickYaw(), -20);
    EXPECT_FLOAT_EQ(tank().AimingAngle, 0);  // stick aiming leaves it alone
}

TEST_F(Aiming, GunPitchSpansMinusTenToFortyFiveAndRaisesTheMuzzle) {
    stick(Vec2(0, 1), 30);
    EXPECT_NEAR(tank().stickPitch(), 20, 1e-3f);
    EXPECT_GT(v.gun->transform().forward().y, 0);  // positive pitch raises the muzzle
    stick(Vec2(0, 1), 60);
    EXPECT_FLOAT_EQ(tank().stickPitch(), 45);
    EXPECT_LT(off(*v.gun, {-45, 0, 0}), 1e-2f);
    stick(Vec2(0, -1), 200);
    EXPECT_FLOAT_EQ(tank().stickPitch(), -10);
    EXPECT_LT(off(*v.gun, {10, 0, 0}), 1e-2f);
}

TEST(AimingWeights, StickAnglesGoIntoTheWeightedAxesOverTheStartAngles) {
    VehicleWorld w;
    Vehicle v = w.vehicle("Tank");
    v.turret->transform().setLocalEulerAngles({10, 30, 0});
    v.gun->transform().setLocalEulerAngles({5, 0, 0});
    v.tank->MainGunBaseAxis = {1, 0, 0.5f};
    w.frame();  // the start records the start angles
    for (int i = 0; i < 15; ++i) v.tank->Aim(Vec2(1, 1));
    // Turret: full weight on y drops the start yaw; x keeps its start angle.
    EXPECT_LT(off(*v.turret, {10, 10, 0}), 1e-2f);
    // Gun: the pitch is taken from the start angles by its weights.
    EXPECT_LT(off(*v.gun, {5 - 10, 0, -5}), 1e-2f);
}

TEST_F(Aiming, PointAimTurnsTheTurretSmoothlyAndTheGunWaitsUntilItIsWithinThreeDegrees) {
    const Vec3 target{30, 1.2f, 0};  // due right, level with the gun
    Quat gunBefore = v.gun->transform().localRotation();
    tank().Aim(target);
    float turretError = math::angle(v.turret->transform().localRotation(), math::euler(0, 90, 0));
    EXPECT_GT(turretError, 80);
    EXPECT_LT(turretError, 90);
    EXPECT_NEAR(tank().AimingAngle, turretError, 1e-3f);
    EXPECT_LT(math::angle(v.gun->transform().localRotation(), gunBefore), 1e-4f);

    int calls = 1;
    while (math::angle(v.turret->transform().localRotation(), math::euler(0, 90, 0)) >= 3 && calls < 1000) {
        EXPECT_LT(math::angle(v.gun->transform().localRotation(), gunBefore), 1e-4f) << calls;
        tank().Aim(target);
        ++calls;
    }
    ASSERT_LT(calls, 1000);
    // The call that brought the turret inside the gate also moved the gun.
    EXPECT_GT(math::angle(v.gun->transform().localRotation(), gunBefore), 1e-3f);
    EXPECT_GT(tank().AimingAngle, math::angle(v.turret->transform().localRotation(), math::euler(0, 90, 0)));
    point(target, 600);
    EXPECT_LT(tank().AimingAngle, 0.05f);
}

TEST(AimingPoint, GunAngleIsTheAtanOfHOverQyWithTheSignRule) {
    // Without a turret the gun aims on every call. Its parent sits at (0, 1, 0) and its pivot
    // at (0, 0.2, 0.5) in the parent: world height 1.2.
    struct Case {
        Vec3 target;
        float a;
        const char* why;
    };
    for (Case c : std::vector<Case>{
             {{0, 11, 10.5f}, 45, "above: atan(10 / 10)"},
             {{0, -9, 10.5f}, 45, "below: atan(10 / -10) = -45, negated"},
             {{0, 1.1f, 10.5f},
              -static_cast<float>(std::atan(10.0 / 0.1) * 57.29578),
              "a little below the gun yet above its parent"},
             {{0, 1, 10.5f}, -90, "level with the parent, below the gun: q.y = 0 gives 90, negated"},
         }) {
        VehicleWorld w;
        Vehicle v = w.vehicle("Tank", {.turret = false});
        w.frame();
        for (int i = 0; i < 400; ++i) v.tank->Aim(c.target);
        EXPECT_LT(off(*v.gun, {c.a, 0, 0}), 0.05f) << c.why;
        EXPECT_LT(v.tank->AimingAngle, 0.05f) << c.why;
    }
}

TEST(AimingPoint, StraightAboveOrAtThePivotGivesTheStartAngles) {
    for (Vec3 target : {Vec3(0, 11, 0.5f), Vec3(0, -5, 0.5f), Vec3(0, 1, 0.5f)}) {
        VehicleWorld w;
        Vehicle v = w.vehicle("Tank", {.turret = false});
        v.gun->transform().setLocalEulerAngles({7, 0, 0});
        w.frame();
        v.gun->transform().setLocalEulerAngles({40, 0, 0});
        for (int i = 0; i < 400; ++i) v.tank->Aim(target);
        Quat q = v.gun->transform().localRotation();
        ASSERT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z)) << target.y;
        EXPECT_LT(off(*v.gun, {7, 0, 0}), 0.05f) << target.y;
        EXPECT_FALSE(std::isnan(v.tank->AimingAngle));
    }
}

TEST(AimingPoint, WithoutAGunTheAimingAngleIsTheTurretError) {
    VehicleWorld w;
    Vehicle v = w.vehicle("Tank", {.gun = false});
    w.frame();
    for (int i = 0; i < 5; ++i) {
        v.tank->Aim(Vec3(0, 0, -20));  // behind: yaw 180
        EXPECT_NEAR(v.tank->AimingAngle, off(*v.turret, {0, 180, 0}), 1e-3f);
    }
}

TEST(AimingPoint, TurretYawComesFromTheTargetInItsParentsSpace) {
    VehicleWorld w;
    Vehicle v = w.vehicle("Tank", {.gun = false});
    v.root->transform().setEulerAngles({0, 90, 0});  // the hull faces +x
    w.frame();
    for (int i = 0; i < 600; ++i) v.tank->Aim(Vec3(0, 1, 20));  // world +z: the hull's left
    EXPECT_LT(off(*v.turret, {0, 270, 0}), 0.05f);
    EXPECT_NEAR(v.turret->transform().forward().z, 1, 1e-3f);
}
