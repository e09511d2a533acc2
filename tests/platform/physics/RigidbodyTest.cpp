// Rigid bodies in the real simulation: gravity and resting on the ground, velocity and spin
// set from code, the paused world, bodies that game code drives by setting their position
// (kept out of walls, still falling, tilting on slopes), compound bodies and the contact hook.
#include "PhysicsFixture.h"

#include <cmath>

using namespace ts;
using ts::test::PhysicsTest;

namespace {
constexpr float kPi = 3.14159265f;
}

TEST_F(PhysicsTest, GravityMakesABodyFallAndRestOnTheGround) {
    ground();
    GameObject* crate = box("Crate", {0, 5, 0}, {1, 1, 1});
    Rigidbody* rb = body(crate);
    w.runSeconds(0.5f);
    // Free fall: 5 - g t^2 / 2 (the body's bottom is still far above the ground).
    EXPECT_NEAR(crate->transform().position().y, 5 - 0.5f * 9.81f * 0.25f, 0.05f);
    EXPECT_NEAR(rb->velocity.y, -9.81f * 0.5f, 0.1f);
    w.runSeconds(3);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
    EXPECT_LT(glm::length(rb->velocity), 0.05f);
    EXPECT_GT(crate->transform().up().y, 0.999f);
}

TEST_F(PhysicsTest, BodyWithoutGravityOrKinematicStaysPut) {
    ground();
    GameObject* floating = box("Floating", {0, 5, 0}, {1, 1, 1});
    body(floating)->useGravity = false;
    GameObject* held = box("Held", {3, 5, 0}, {1, 1, 1});
    body(held)->isKinematic = true;
    w.runSeconds(1);
    EXPECT_NEAR(floating->transform().position().y, 5, 1e-4f);
    EXPECT_NEAR(held->transform().position().y, 5, 1e-4f);
    // Switched on later, gravity takes over.
    floating->getComponent<Rigidbody>()->useGravity = true;
    w.runSeconds(0.5f);
    EXPECT_LT(floating->transform().position().y, 4.f);
}

TEST_F(PhysicsTest, VelocityAndAngularVelocitySetFromCodeTakeEffect) {
    GameObject* shot = sphere("Shot", {0, 10, 0}, 0.25f);
    Rigidbody* rb = body(shot);
    rb->useGravity = false;
    rb->velocity = {3, 0, -1};  // set before the body's first step, as a launcher does
    w.runSeconds(1);
    EXPECT_NEAR(shot->transform().position().x, 3, 0.02f);
    EXPECT_NEAR(shot->transform().position().z, -1, 0.02f);
    EXPECT_NEAR(rb->velocity.x, 3, 1e-3f);

    // A spinning object: half a turn a second about the world's y axis.
    GameObject* spinner = box("Spinner", {10, 10, 0}, {1, 1, 1});
    Rigidbody* sb = body(spinner);
    sb->useGravity = false;
    sb->angularDrag = 0;
    w.frame();
    sb->angularVelocity = {0, kPi, 0};
    w.runSeconds(1);
    EXPECT_NEAR(spinner->transform().forward().z, -1, 0.02f);
    EXPECT_NEAR(sb->angularVelocity.y, kPi, 1e-3f);
    EXPECT_NEAR(spinner->transform().position().y, 10, 1e-4f);

    // Drag slows a body by exp(-drag t).
    rb->drag = 1;
    rb->velocity = {2, 0, 0};
    w.runSeconds(1);
    EXPECT_NEAR(rb->velocity.x, 2 * std::exp(-1.f), 0.03f);
}

TEST_F(PhysicsTest, PausedWorldMovesNothing) {
    ground();
    GameObject* crate = box("Crate", {0, 5, 0}, {1, 1, 1});
    body(crate);
    GameObject* shot = sphere("Shot", {0, 10, 0}, 0.25f);
    Rigidbody* rb = body(shot);
    rb->useGravity = false;
    rb->velocity = {4, 0, 0};
    w.runSeconds(0.25f);
    Vec3 crateAt = crate->transform().position(), shotAt = shot->transform().position();
    w.time().timeScale = 0;
    w.runSeconds(2);
    EXPECT_EQ(crate->transform().position(), crateAt);
    EXPECT_EQ(shot->transform().position(), shotAt);
    EXPECT_NEAR(rb->velocity.x, 4, 1e-4f) << "velocity survives the pause";
    w.time().timeScale = 1;
    w.runSeconds(0.5f);
    EXPECT_NEAR(shot->transform().position().x, shotAt.x + 2, 0.02f);
    EXPECT_LT(crate->transform().position().y, crateAt.y);
}

// A box body resting on the ground, driven along +z by setting its position every frame, as
// the vehicle's driving does, towards a wall whose near face is at z = 5.
TEST_F(PhysicsTest, BodyDrivenBySettingItsPositionCannotPassAWallAndStaysOnTheGround) {
    struct Case {
        const char* name;
        float speed;      // units per second
        float thickness;  // of the wall
        bool wallIsMesh;
    } cases[] = {
        {"driving speed into a thick wall", 5, 1, false},
        {"driving speed into a thin wall", 5, 0.05f, false},
        {"two units a frame into a thin wall", 120, 0.05f, false},
        {"forty units a frame", 2400, 0.2f, false},
        {"driving speed into a mesh wall", 5, 0, true},
        {"three units a frame into a mesh wall", 180, 0, true},
    };
    for (const auto& c : cases) {
        test::TestWorld fresh;
        GameObject* g = fresh.createObject("Ground");
        g->transform().setPosition({0, -0.5f, 0});
        g->addComponent<BoxCollider>()->size = {400, 1, 400};
        GameObject* wall = fresh.createObject("Wall");
        if (c.wallIsMesh) {
            wall->addComponent<MeshCollider>()->setMesh({{-10, 0, 5}, {10, 0, 5}, {10, 5, 5}, {-10, 5, 5}},
                                                        {0, 1, 2, 0, 2, 3});
        } else {
            wall->transform().setPosition({0, 2, 5 + c.thickness / 2});
            wall->addComponent<BoxCollider>()->size = {20, 4, c.thickness};
        }
        GameObject* car = fresh.createObject("Car");
        car->transform().setPosition({0, 0.5f, 0});
        car->addComponent<BoxCollider>();
        car->addComponent<Rigidbody>();
        fresh.frame();  // a body starts where its transform is at its first step
        float maxZ = -1e9f;
        for (int i = 0; i < 240; ++i) {
            Transform& t = car->transform();
            // Along its own heading, as the driving does; at many units a frame the solver's
            // tiny tilt would lift it too, so those moves keep a fixed heading.
            Vec3 heading = c.speed <= 10 ? t.forward() : Vec3(0, 0, 1);
            t.setPosition(t.position() + heading * c.speed * fresh.time().fixedStep);
            fresh.frame();
            maxZ = std::max(maxZ, car->transform().position().z);
        }
        Vec3 p = car->transform().position();
        EXPECT_LE(maxZ, 4.5f + 0.005f) << c.name << ": never inside the wall";
        EXPECT_GT(p.z, 4.3f) << c.name << ": it did get to the wall";
        EXPECT_NEAR(p.y, 0.5f, 0.05f) << c.name << ": still on the ground";
        EXPECT_GT(car->transform().up().y, 0.99f) << c.name;
    }
}

TEST_F(PhysicsTest, MoveLongerThanTheTeleportDistanceIsPlacedAsIs) {
    ground(200);
    box("Wall", {0, 2, 5.5f}, {20, 4, 1});
    GameObject* car = box("Car", {0, 0.5f, 0}, {1, 1, 1});
    body(car);
    w.frame();
    car->transform().setPosition({0, 0.5f, PhysicsWorld::kTeleportDistance + 1});
    w.frame();
    EXPECT_NEAR(car->transform().position().z, PhysicsWorld::kTeleportDistance + 1, 1e-3f);
}

TEST_F(PhysicsTest, DrivenBodySlidesAlongAWallAndFallsUnderGravity) {
    ground();
    box("Wall", {0, 2, 5.5f}, {40, 4, 1});
    GameObject* car = box("Car", {0, 3, 0}, {1, 1, 1});
    body(car);
    // Diagonally into the wall from three units up: it drops to the ground while it drives.
    for (int i = 0; i < 180; ++i) {
        Transform& t = car->transform();
        t.setPosition(t.position() + Vec3(3, 0, 3) * w.time().fixedStep);
        w.frame();
    }
    Vec3 p = car->transform().position();
    EXPECT_LE(p.z, 4.52f);
    EXPECT_NEAR(p.x, 9, 0.3f) << "the part along the wall is kept";
    EXPECT_NEAR(p.y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, BodyTurnedBySettingItsRotationKeepsTheTurnAndItsPlace) {
    ground();
    GameObject* car = box("Car", {0, 0.5f, 0}, {1.5f, 1, 3});
    body(car);
    w.frame();
    for (int i = 0; i < 90; ++i) {
        car->transform().rotateLocal(math::kUp, 1);  // steering in place, a degree a frame
        w.frame();
    }
    EXPECT_NEAR(car->transform().eulerAngles().y, 90, 0.5f);
    EXPECT_NEAR(car->transform().position().x, 0, 0.02f);
    EXPECT_NEAR(car->transform().position().z, 0, 0.02f);
    EXPECT_NEAR(car->transform().position().y, 0.5f, 0.02f);
    EXPECT_GT(car->transform().up().y, 0.999f);
}

TEST_F(PhysicsTest, StaticColliderMovedByCodePushesAndCarriesBodies) {
    ground();
    GameObject* lift = box("Lift", {0, 0.25f, 0}, {4, 0.5f, 4});
    GameObject* crate = box("Crate", {0, 1, 0}, {1, 1, 1});
    body(crate);
    w.runSeconds(0.5f);
    ASSERT_NEAR(crate->transform().position().y, 1, 0.02f);
    for (int i = 0; i < 60; ++i) {  // up one unit in a second
        lift->transform().translate({0, 1.f / 60, 0});
        w.frame();
    }
    EXPECT_NEAR(crate->transform().position().y, 2, 0.05f);
    // Sideways into a crate on the ground: it is shoved along, not passed through.
    GameObject* pusher = box("Pusher", {-3, 0.5f, 5}, {1, 1, 1});
    GameObject* other = box("Other", {0, 0.5f, 5}, {1, 1, 1});
    body(other);
    for (int i = 0; i < 120; ++i) {
        pusher->transform().translate({2.f / 60, 0, 0});
        w.frame();
    }
    EXPECT_GT(other->transform().position().x, pusher->transform().position().x + 0.95f);
    EXPECT_GT(other->transform().position().x, 0.9f);
}

TEST_F(PhysicsTest, BodiesTiltOnSlopesUnlessRotationIsFrozen) {
    struct Case {
        bool freeze;
        float minUp, maxUp;
    } cases[] = {{false, std::cos(25 * kPi / 180), std::cos(15 * kPi / 180)}, {true, 0.999f, 1.01f}};
    for (const auto& c : cases) {
        test::TestWorld fresh;
        GameObject* slope = fresh.createObject("Slope");
        slope->transform().setEulerAngles({20, 0, 0});
        slope->addComponent<BoxCollider>()->size = {20, 1, 20};
        GameObject* car = fresh.createObject("Car");
        car->transform().setPosition({0, 3, 0});
        car->addComponent<BoxCollider>()->size = {2, 0.5f, 2};
        auto* rb = car->addComponent<Rigidbody>();
        rb->freezeRotation = c.freeze;
        fresh.runSeconds(3);
        float up = car->transform().up().y;
        EXPECT_GE(up, c.minUp) << "freeze " << c.freeze;
        EXPECT_LE(up, c.maxUp) << "freeze " << c.freeze;
    }
}

TEST_F(PhysicsTest, CollidersOnChildrenMoveWithTheirBody) {
    ground();
    GameObject* car = place("Car", {0, 4, 0});
    body(car);
    GameObject* hull = place("Hull", {0, 4, 0}, car);
    hull->addComponent<BoxCollider>()->size = {2, 1, 3};
    GameObject* turret = place("Turret", {0, 5, 0}, car);
    turret->addComponent<SphereCollider>()->radius = 0.5f;
    w.runSeconds(3);
    // Resting on the hull's bottom; the children ride along.
    EXPECT_NEAR(car->transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(turret->transform().position().y, 1.5f, 0.03f);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({0, 10, 0}, {0, -1, 0}, 100, hit));
    EXPECT_EQ(hit.object, turret);
    EXPECT_NEAR(hit.point.y, 2, 0.03f);
    ASSERT_TRUE(physics().raycast({0.8f, 10, 1.2f}, {0, -1, 0}, 100, hit));
    EXPECT_EQ(hit.object, hull);

    // Without the body the colliders are plain static geometry.
    w.destroy(car->getComponent<Rigidbody>());
    w.frame();
    EXPECT_EQ(physics().bodyCount(), 0u);
    ASSERT_TRUE(physics().raycast({0, 10, 0}, {0, -1, 0}, 100, hit));
    EXPECT_EQ(hit.object, turret);
}

TEST_F(PhysicsTest, ContactHookReportsEachNewContactOnce) {
    struct Case {
        const char* name;
        bool targetIsBody;  // a simulated crate rather than static geometry
        float thickness;    // along the shot's path
    } cases[] = {
        {"thin static wall", false, 0.2f},
        {"crate body resting on the ground", true, 1},
    };
    for (const auto& c : cases) {
        test::TestWorld fresh;
        GameObject* g = fresh.createObject("Ground");
        g->transform().setPosition({0, -0.5f, 0});
        g->addComponent<BoxCollider>()->size = {100, 1, 100};
        GameObject* target = fresh.createObject("Target");
        target->transform().setPosition({0, 1, 10 + c.thickness / 2});
        target->addComponent<BoxCollider>()->size = {4, 2, c.thickness};
        if (c.targetIsBody) target->addComponent<Rigidbody>()->mass = 50;
        GameObject* shot = fresh.createObject("Shot");
        shot->transform().setPosition({0, 1, 0});
        shot->addComponent<SphereCollider>()->radius = 0.1f;
        Rigidbody* rb = shot->addComponent<Rigidbody>();
        rb->useGravity = false;
        rb->velocity = {0, 0, 80};  // more than a unit a step: more than the target is thick
        std::vector<std::pair<std::string, Vec3>> seen;
        rb->onCollision = [&](GameObject& other, const Vec3& point) { seen.emplace_back(other.name, point); };
        fresh.runSeconds(1);
        ASSERT_EQ(seen.size(), 1u) << c.name << ": one call, none while the contact lasts";
        EXPECT_EQ(seen[0].first, "Target") << c.name;
        EXPECT_NEAR(seen[0].second.z, 10, 0.02f) << c.name << ": where the shot met the target's face";
        EXPECT_LT(shot->transform().position().z, target->transform().position().z) << c.name << ": it did not pass";
    }
}

TEST_F(PhysicsTest, FailingContactHookIsLoggedAndTheStepCarriesOn) {
    ground();
    box("Wall", {0, 1, 5}, {4, 2, 0.5f});
    GameObject* shot = sphere("Shot", {0, 1, 0}, 0.2f);
    Rigidbody* rb = body(shot);
    rb->useGravity = false;
    rb->velocity = {0, 0, 10};
    std::string step;
    rb->onCollision = [&](GameObject&, const Vec3&) {
        step = w.currentStep();
        throwEngineError("no damage table");
    };
    float maxZ = 0;
    for (int i = 0; i < 60; ++i) {
        w.frame();
        maxZ = std::max(maxZ, shot->transform().position().z);
    }
    ASSERT_EQ(w.log().lines().size(), 1u);
    EXPECT_EQ(w.log().lines()[0].rfind("Engine error: Shot", 0), 0u) << w.log().lines()[0];
    EXPECT_NE(w.log().lines()[0].find("onCollision: no damage table"), std::string::npos) << w.log().lines()[0];
    EXPECT_EQ(step, "onCollision");
    EXPECT_NEAR(maxZ, 4.55f, 0.005f) << "stopped at the wall all the same";
    EXPECT_NEAR(rb->velocity.z, 0, 0.05f);
}

TEST_F(PhysicsTest, TinyMassIsRaisedAndReported) {
    ground();
    GameObject* crate = box("Crate", {0, 3, 0}, {1, 1, 1});
    body(crate)->mass = 0;
    w.runSeconds(2);
    EXPECT_TRUE(w.logged("Rigidbody on Crate: mass 0 is too small; using 0.0001")) << w.log().lines().front();
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f) << "it is still a falling body";
}
