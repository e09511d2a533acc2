// The tank kit: the tank camera's list (the scene's cameras, then its own), adding a
// vehicle's cameras, switching with wrap-around, following a target and the default target
// from the player's vehicle, the own camera taking over from one that is gone; the track
// texture offset and the tread bars that show it; the radar's blips around its centre and
// the shapes it draws on screen.
#include "KitProbes.h"

#include "platform/kits/RadarDisplay.h"
#include "platform/kits/TankCamera.h"
#include "platform/kits/TrackAnimation.h"
#include "platform/render/MeshRenderer.h"

using namespace ts;
using namespace ts::test;

namespace {

std::vector<bool> enabledFlags(const TankCamera& tc) {
    std::vector<bool> out;
    for (auto& c : tc.Cameras) out.push_back(c && c->enabled());
    return out;
}

TEST(TankCamera, OwnCameraIsAppendedAndTheOnlyOneEnabled) {
    TestWorld w;
    auto* sceneCam = w.add<Camera>("Overview");
    GameObject* rig = w.createObject("Rig");
    rig->setActive(false);
    auto* tc = rig->addComponent<TankCamera>();
    tc->Cameras.emplace_back(sceneCam);
    rig->setActive(true);
    ASSERT_EQ(tc->Cameras.size(), 2u);
    EXPECT_EQ(tc->Cameras[0].get(), sceneCam);
    EXPECT_EQ(tc->Cameras[1].get(), tc->ownCamera());
    EXPECT_EQ(&tc->ownCamera()->gameObject(), rig);
    EXPECT_EQ(enabledFlags(*tc), (std::vector<bool>{false, true}));
}

TEST(TankCamera, AddCamerasTakesTheWholeHierarchyOnceAndSwitchWraps) {
    TestWorld w;
    auto* tc = w.add<TankCamera>("Rig");
    GameObject* tank = w.createObject("Tank");
    w.createObject("Gunner", tank)->addComponent<Camera>();
    GameObject* hidden = w.createObject("Driver", w.createObject("Hull", tank));
    hidden->addComponent<Camera>();
    hidden->setActive(false);

    tc->addCameras(*tank);
    tc->addCameras(*tank);  // already listed: nothing more
    ASSERT_EQ(tc->Cameras.size(), 3u);
    EXPECT_EQ(enabledFlags(*tc), (std::vector<bool>{true, false, false}));

    const std::vector<std::vector<bool>> expected = {
        {false, true, false}, {false, false, true}, {true, false, false}, {false, true, false}};
    for (auto& e : expected) {
        tc->switchCameras();
        EXPECT_EQ(enabledFlags(*tc), e);
    }
}

TEST(TankCamera, SwitchSkipsCamerasThatAreGone) {
    TestWorld w;
    auto* tc = w.add<TankCamera>("Rig");
    GameObject* tank = w.createObject("Tank");
    auto* a = w.createObject("A", tank)->addComponent<Camera>();
    w.createObject("B", tank)->addComponent<Camera>();
    tc->addCameras(*tank);
    w.destroy(&a->gameObject());
    w.frame();
    tc->switchCameras();
    EXPECT_EQ(tc->currentIndex(), 2);
    EXPECT_TRUE(tc->currentCamera()->enabled());
}

// The camera looked through is destroyed with its vehicle, or its object switched off: the
// rig's own camera takes over in the first frame without it.
TEST(TankCamera, TheOwnCameraTakesOverFromACameraThatIsGone) {
    for (bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "switched off");
        TestWorld w;
        auto* tc = w.add<TankCamera>("Rig");
        GameObject* tank = w.createObject("Tank");
        w.createObject("Sight", tank)->addComponent<Camera>();
        tc->addCameras(*tank);
        w.frame();
        tc->switchCameras();
        ASSERT_EQ(tc->currentIndex(), 1);
        if (destroyed) {
            w.destroy(tank);
            w.frame();  // gone at the end of this frame
        } else {
            tank->setActive(false);
        }
        w.frame();
        EXPECT_EQ(tc->currentCamera(), tc->ownCamera());
        EXPECT_TRUE(tc->ownCamera()->enabled());
        EXPECT_EQ(Camera::active(w), tc->ownCamera());
    }
}

TEST(TankCamera, FollowsAndLooksAtItsTarget) {
    TestWorld w;
    auto* tc = w.add<TankCamera>("Rig");
    tc->Damping = 0;
    GameObject* target = place(w, "Target", {10, 0, 10});
    target->transform().setEulerAngles({0, 90, 0});  // facing +x
    tc->setTarget(target);
    w.frame();
    Vec3 at = tc->transform().position();
    EXPECT_NEAR(at.x, 10 - tc->Distance, 1e-3f);
    EXPECT_NEAR(at.y, tc->Height, 1e-3f);
    EXPECT_NEAR(at.z, 10, 1e-3f);
    Vec3 toTarget = glm::normalize(target->transform().position() + Vec3(0, tc->LookHeight, 0) - at);
    EXPECT_GT(glm::dot(tc->transform().forward(), toTarget), 0.9999f);
}

TEST(TankCamera, DampedFollowClosesIn) {
    TestWorld w;
    auto* tc = w.add<TankCamera>("Rig");
    GameObject* target = place(w, "Target", {0, 0, 0});
    tc->setTarget(target);
    w.frame();
    target->transform().setPosition({20, 0, 0});
    w.frame();
    float gap1 = std::abs(tc->transform().position().x - 20);
    w.runSeconds(2);
    float gap2 = std::abs(tc->transform().position().x - 20);
    EXPECT_GT(gap1, 5);
    EXPECT_LT(gap2, 0.1f);
}

TEST(TankCamera, ATargetThatJumpsFarIsFollowedAtOnceNotSweptTo) {
    struct Case {
        float jump;
        bool snaps;
    };
    for (Case c : {Case{10, false}, Case{24, false}, Case{60, true}, Case{120, true}}) {
        SCOPED_TRACE(c.jump);
        TestWorld w;
        auto* tc = w.add<TankCamera>("Rig");
        GameObject* target = place(w, "Target", {0, 0, 0});
        tc->setTarget(target);
        w.frame();
        target->transform().setPosition({c.jump, 0, 0});
        w.frame();
        const float gap = std::abs(tc->transform().position().x - c.jump);
        if (c.snaps) EXPECT_LT(gap, 1e-3f);
        else EXPECT_GT(gap, 0.5f);
    }
}

TEST(TankCamera, AShakeJoltsTheCameraAndDiesAwayWithoutMovingItsFollow) {
    TestWorld w;
    auto* tc = w.add<TankCamera>("Rig");
    tc->Damping = 0;
    GameObject* target = place(w, "Target", {0, 0, 0});
    tc->setTarget(target);
    w.frame();
    const Vec3 rest = tc->transform().position();
    tc->shake(0.6f);
    tc->shake(0.6f);
    EXPECT_FLOAT_EQ(tc->shakeLevel(), 1) << "shakes add up to a full one";
    float most = 0;
    for (int i = 0; i < 10; ++i) {
        w.frame();
        most = std::max(most, glm::length(tc->transform().position() - rest));
    }
    EXPECT_GT(most, 0.05f);
    EXPECT_LE(most, tc->ShakeDistance * 1.75f);
    w.runSeconds(tc->ShakeTime + 0.1f);
    EXPECT_FLOAT_EQ(tc->shakeLevel(), 0);
    EXPECT_LT(glm::length(tc->transform().position() - rest), 1e-3f) << "back where the follow puts it";
    tc->shake(-1);
    tc->shake(NAN);
    EXPECT_FLOAT_EQ(tc->shakeLevel(), 0);
}

// Without a follow target: the player's main gun, else its turret, else the vehicle.
struct DefaultCase {
    const char* name;
    bool gun, turret;
    const char* expected;
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name << " (follows " << c.expected << ")"; }

class TankCameraDefault : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(TankCameraDefault, TakesThePlayersVehicle) {
    const auto& c = GetParam();
    TestWorld w;
    auto* tc = w.add<TankCamera>("Rig");
    GameObject* tank = w.createObject("Tank");
    auto* p = tank->addComponent<FakePlayer>();
    p->vehicle = tank;
    GameObject* tower = w.createObject("Turret", tank);
    GameObject* gun = w.createObject("Gun", tower);
    if (c.turret) p->tower = tower;
    if (c.gun) p->gun = gun;
    w.frame();
    ASSERT_NE(tc->followed(), nullptr);
    EXPECT_EQ(tc->followed()->name, c.expected);
    EXPECT_EQ(tc->Target.get(), nullptr) << "the default is not written into the follow target";
}

INSTANTIATE_TEST_SUITE_P(Parts, TankCameraDefault,
                         ::testing::Values(DefaultCase{"gun", true, true, "Gun"},
                                           DefaultCase{"turret", false, true, "Turret"},
                                           DefaultCase{"vehicle", false, false, "Tank"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TankCamera, NoPlayerNoTargetStaysPut) {
    TestWorld w;
    auto* tc = w.add<TankCamera>("Rig");
    tc->transform().setPosition({1, 2, 3});
    w.runFrames(5);
    EXPECT_EQ(tc->followed(), nullptr);
    EXPECT_EQ(tc->transform().position(), Vec3(1, 2, 3));
}

TEST(TrackAnimation, OffsetAdvancesBySpeedTimesFrameTimeAndWraps) {
    TestWorld w(0.1f);
    auto* track = w.add<TrackAnimation>("Track");
    track->TextureDirection = {0, 1};
    w.frame();
    track->moveTrack({1, 0});
    EXPECT_NEAR(track->offset().x, 0, 1e-6f);
    EXPECT_NEAR(track->offset().y, 0.1f, 1e-6f);
    for (int i = 0; i < 9; ++i) track->moveTrack({1, 0});
    EXPECT_NEAR(track->offset().y, 0, 1e-5f) << "a whole texture length wraps to 0";

    // Along the other texture direction, at twice the speed and backwards across it.
    track->TextureDirection = {1, 0};
    track->moveTrack({2, 0});
    EXPECT_NEAR(track->offset().x, 0.2f, 1e-5f);
    track->moveTrack({0, 1});
    EXPECT_NEAR(track->offset().y, 0.9f, 1e-5f) << "across: the texture's other axis, wrapped";
    w.time().timeScale = 0;
    w.frame();
    track->moveTrack({1, 0});
    EXPECT_NEAR(track->offset().x, 0.2f, 1e-5f) << "no frame time, no movement";
}

namespace {

// A vehicle's tracks as the templates build them: a box belt, and a wheel that is no belt.
struct Tracks {
    GameObject* root;
    TrackAnimation* track;
    GameObject* belt;
    GameObject* wheel;
};

Tracks makeTracks(TestWorld& w, float pitch = 0.45f) {
    Tracks t;
    w.beginBatch();
    t.root = w.createObject("Tracks");
    t.track = t.root->addComponent<TrackAnimation>();
    t.track->TreadPitch = pitch;
    t.belt = w.createObject("Left", t.root);
    t.belt->transform().setLocalPosition({-1.3f, 0.36f, 0});
    auto* m = t.belt->addComponent<MeshRenderer>();
    m->size = {0.5f, 0.72f, 4.2f};
    t.wheel = w.createObject("Wheel", t.root);
    t.wheel->addComponent<MeshRenderer>()->setKind(PrimitiveKind::Cylinder);
    w.endBatch();
    return t;
}

std::vector<GameObject*> barsOf(GameObject& belt) {
    std::vector<GameObject*> out;
    if (GameObject* treads = belt.findChild("Treads"))
        for (auto& b : treads->children()) out.push_back(b.get());
    return out;
}

}  // namespace

// Each box-shaped belt carries a loop of tread bars, a pitch apart, that goes round the belt
// as far as the hull went over the ground while its track moved: the top forwards and the
// bottom backwards for a forward drive, the other way for a backward one.
TEST(TrackAnimation, TreadBarsGoRoundTheBeltAsFarAsTheHullGoes) {
    TestWorld w;
    Tracks t = makeTracks(w);
    w.frame();
    std::vector<GameObject*> bars = barsOf(*t.belt);
    const float top = 0.36f + 0.05f / 2, bottom = -top, back = -(4.2f + 0.05f) / 2;
    ASSERT_EQ(bars.size(), 22u);  // round(2 x (4.25 + 0.77) / 0.45)
    EXPECT_TRUE(barsOf(*t.wheel).empty());
    for (GameObject* b : bars) {
        Vec3 p = b->transform().localPosition();
        bool onTopOrBottom = std::fabs(std::fabs(p.y) - top) < 1e-4f && std::fabs(p.z) <= -back + 1e-4f;
        bool onAnEnd = std::fabs(std::fabs(p.z) + back) < 1e-4f && std::fabs(p.y) <= top + 1e-4f;
        EXPECT_TRUE(onTopOrBottom || onAnEnd) << formatVec3(p);
        EXPECT_FALSE(b->getComponent<MeshRenderer>()->castShadow);
    }
    // Bar 0 starts at the back of the top; the bar halfway round is on the bottom.
    GameObject* topBar = bars[0];
    GameObject* bottomBar = bars[11];
    ASSERT_NEAR(topBar->transform().localPosition().y, top, 1e-4f);
    ASSERT_NEAR(bottomBar->transform().localPosition().y, bottom, 1e-4f);
    Vec3 top0 = topBar->transform().localPosition(), bottom0 = bottomBar->transform().localPosition();

    // A fifth of a second at 3.5 units a second, as an enemy tank drives: the offset moves at
    // the track's speed of 1, the bars as far as the hull went, 0.7.
    Transform& hull = t.root->transform();
    t.track->moveTrack({1, 0});
    for (int i = 0; i < 12; ++i) {
        w.frame();
        hull.setPosition(hull.position() + hull.forward() * (3.5f / 60));
        t.track->moveTrack({1, 0});
    }
    EXPECT_NEAR(t.track->offset().y, 13.f / 60, 1e-5f);
    EXPECT_NEAR(t.track->travel(), 0.7f, 1e-4f);
    EXPECT_NEAR(topBar->transform().localPosition().z - top0.z, 0.7f, 1e-4f);
    EXPECT_NEAR(bottomBar->transform().localPosition().z - bottom0.z, -0.7f, 1e-4f);

    // Held against a wall the hull goes nowhere, and neither do the bars.
    for (int i = 0; i < 12; ++i) {
        w.frame();
        t.track->moveTrack({1, 0});
    }
    EXPECT_NEAR(t.track->travel(), 0.7f, 1e-4f);

    // Pushed back the way it came: the bars run the other way, back where they started.
    for (int i = 0; i < 12; ++i) {
        w.frame();
        hull.setPosition(hull.position() - hull.forward() * (3.5f / 60));
        t.track->moveTrack({1, 0});
    }
    EXPECT_NEAR(topBar->transform().localPosition().z, top0.z, 1e-4f);
    EXPECT_NEAR(bottomBar->transform().localPosition().z, bottom0.z, 1e-4f);

    // A hull that jumped while its track stood still (put elsewhere, not driven) moves no bar.
    hull.setPosition(hull.position() + hull.forward() * 40.f);
    w.runFrames(3);
    t.track->moveTrack({1, 0});
    EXPECT_NEAR(topBar->transform().localPosition().z, top0.z, 1e-4f);
}

TEST(TrackAnimation, ACopyKeepsItsBarsAndNoPitchDrawsNone) {
    TestWorld w;
    Tracks t = makeTracks(w);
    w.frame();
    GameObject* copy = w.instantiate(*t.root, {5, 0, 0}, math::identity());
    w.frame();
    GameObject* copiedBelt = copy->findChild("Left");
    ASSERT_NE(copiedBelt, nullptr);
    EXPECT_EQ(barsOf(*copiedBelt).size(), 22u);
    int treads = 0;
    for (auto& c : copiedBelt->children()) treads += c->name == "Treads";
    EXPECT_EQ(treads, 1);

    TestWorld bare;
    Tracks none = makeTracks(bare, 0);
    bare.frame();
    EXPECT_TRUE(barsOf(*none.belt).empty());
    none.track->moveTrack({1, 0});
    EXPECT_GT(none.track->offset().y, 0) << "the offset still moves";
}

class RadarTest : public ::testing::Test {
protected:
    TestWorld w;
    RadarDisplay* radar = nullptr;
    GameObject* centre = nullptr;
    void SetUp() override {
        radar = w.add<RadarDisplay>("Radar");
        radar->range = 50;
        centre = place(w, "Player", {10, 0, 10});
        centre->transform().setEulerAngles({0, 90, 0});  // ahead is +x
        radar->setCentre(centre);
    }
    GameObject* enemy(const Vec3& p) {
        GameObject* e = place(w, "Enemy", p);
        e->tag = "Enemy";
        return e;
    }
};

TEST_F(RadarTest, BlipsSitRelativeToTheCentresHeading) {
    GameObject* ahead = enemy({35, 0, 10});
    GameObject* left = enemy({10, 5, 20});
    enemy({100, 0, 10});             // out of range
    place(w, "Crate", {12, 0, 10});  // not tagged
    w.frame();
    ASSERT_TRUE(radar->shown());
    ASSERT_EQ(radar->blips().size(), 2u);
    for (const auto& b : radar->blips()) {
        if (b.object.get() == ahead) {
            EXPECT_NEAR(b.position.x, 0, 1e-5f);
            EXPECT_NEAR(b.position.y, 0.5f, 1e-5f);
            EXPECT_NEAR(b.distance, 25, 1e-4f);
        } else {
            EXPECT_EQ(b.object.get(), left);
            EXPECT_NEAR(b.position.x, -0.2f, 1e-5f);  // +z is on the left when facing +x
            EXPECT_NEAR(b.position.y, 0, 1e-5f);
        }
    }
    const auto& a = radar->blips()[0].object.get() == ahead ? radar->blips()[0] : radar->blips()[1];
    Vec2 px = radar->blipScreenPosition(a);
    EXPECT_NEAR(px.x, radar->screenPosition.x, 1e-4f);
    EXPECT_NEAR(px.y, radar->screenPosition.y - 0.5f * radar->screenRadius, 1e-4f);
}

// The radar on screen: a disc at its place, its rings and cross, a blip where the scan put it
// and the heading triangle, all following the screen's shorter side (720 pixels as given).
TEST_F(RadarTest, DrawsItselfScaledWithTheScreensShorterSide) {
    enemy({35, 0, 10});  // straight ahead, half the range
    w.frame();
    ASSERT_EQ(radar->blips().size(), 1u);
    struct Case {
        Vec2 screen;
        float k;
    };
    const Case cases[] = {{{1280, 720}, 1}, {{540, 960}, 0.75f}, {{2560, 1440}, 2}, {{0, 0}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        ScreenShapes out;
        radar->drawOverlay(c.screen, out);
        using K = ScreenShape::Kind;
        ASSERT_EQ(out.shapes.size(), 7u) << "disc, two rings, two lines, one blip, the heading";
        const ScreenShape& disc = out.shapes[0];
        EXPECT_EQ(disc.kind, K::Disc);
        EXPECT_EQ(disc.a, radar->screenPosition * c.k);
        EXPECT_FLOAT_EQ(disc.radius, radar->screenRadius * c.k);
        EXPECT_EQ(out.shapes[1].kind, K::Ring);
        EXPECT_FLOAT_EQ(out.shapes[2].radius, radar->screenRadius * c.k * 0.5f) << "the half-range ring";
        const ScreenShape& blip = out.shapes[5];
        EXPECT_EQ(blip.color, kRadarBlip);
        EXPECT_EQ(blip.a, radar->blipScreenPosition(radar->blips()[0]) * c.k);
        EXPECT_LT(blip.a.y, disc.a.y) << "ahead is up";
        EXPECT_EQ(out.shapes[6].kind, K::Triangle);
        EXPECT_LT(out.shapes[6].a.y, disc.a.y) << "the heading points up";
    }

    // A small radar keeps blips big enough to see.
    radar->screenRadius = 20;
    ScreenShapes small;
    radar->drawOverlay({1280, 720}, small);
    ASSERT_EQ(small.shapes.size(), 7u);
    EXPECT_FLOAT_EQ(small.shapes[5].radius, 2.5f);

    for (float radius : {0.f, -5.f}) {
        radar->screenRadius = radius;
        ScreenShapes none;
        radar->drawOverlay({1280, 720}, none);
        EXPECT_TRUE(none.shapes.empty()) << radius;
    }
}

TEST_F(RadarTest, ShowsNothingWhileDisabledOrWithoutCentre) {
    enemy({20, 0, 10});
    w.frame();
    ASSERT_EQ(radar->blips().size(), 1u);
    radar->setEnabled(false);
    w.runFrames(10);
    EXPECT_FALSE(radar->shown());
    EXPECT_TRUE(radar->blips().empty());
    ScreenShapes off;
    radar->drawOverlay({1280, 720}, off);
    EXPECT_TRUE(off.shapes.empty());
    radar->setEnabled(true);
    radar->setCentre(nullptr);
    w.runFrames(10);
    EXPECT_FALSE(radar->shown());
    EXPECT_TRUE(radar->blips().empty());
    ScreenShapes noCentre;
    radar->drawOverlay({1280, 720}, noCentre);
    EXPECT_TRUE(noCentre.shapes.empty());
}

}  // namespace
