// The player's controls and HUD: finding the player's vehicle, the camera and radar hand-off,
// input into driving, aiming, firing, switching and pause (and none of it while paused), the
// HUD's ammunition, reload and hit-point texts and the reload bar, and GunRotate's spin.
#include "vehicle/TankController.h"

#include "platform/input/Input.h"
#include "platform/kits/CursorLock.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "vehicle/GameManager.h"
#include "vehicle/GunRotate.h"
#include "vehicle/TankGame.h"
#include "vehicle/TankHUD.h"
#include "vehicle/TankPlayer.h"
#include "vehicle/VehicleWorld.h"

#include <gtest/gtest.h>

using namespace ts;
using ts::test::Vehicle;
using ts::test::VehicleOptions;
using ts::test::VehicleWorld;

namespace {

// The rig is one object holding the tank camera, radar, controller and HUD together; the manager
// sits on an object of its own. A test adds vehicles with player(), scripts the input, steps
// frames and reads results through the public pointers. Those pointers own nothing: the world
// creates the objects behind them.
class ControlWorld : public VehicleWorld {
public:
    // The step is the length of one frame. The default gives sixty frames a second, which the
    // tests' distances and angles count on; the reload test passes its own step to land on a
    // chosen percentage.
    explicit ControlWorld(float step = 1.f / 60.f) : VehicleWorld(step) {
        input = &service<Input>().scripted();
        GameObject* rig = createObject("Rig");
        camera = rig->addComponent<TankCamera>();
        radar = rig->addComponent<RadarDisplay>();
        control = rig->addComponent<TankController>();
        hud = rig->addComponent<TankHUD>();
        // The loop goes over the addresses of the three members, so each new text is stored in the
        // member itself and not in a copy of the pointer.
        for (Text** t : {&ammo, &hp, &score}) *t = createObject("Text", rig)->addComponent<Text>();
        hud->AmmoText = ammo;
        hud->HPText = hp;
        hud->ScoreText = score;
        manager = createObject("GameManager")->addComponent<GameManager>();
    }
    // A vehicle with its player marker and a gunner's sight camera on the gun.
    Vehicle player(const std::string& name, bool isMine = true, VehicleOptions o = {}) {
        Vehicle v = vehicle(name, o);
        // Without a gun no sight is added, so sights is numbered by vehicles that have a gun, in
        // the order they were made.
        if (v.gun) sights.push_back(createObject("Sight", v.gun)->addComponent<Camera>());
        auto* p = v.root->addComponent<TankPlayer>();
        p->IsMine = isMine;
        return v;
    }

    ScriptedInput* input = nullptr;
    TankCamera* camera = nullptr;
    RadarDisplay* radar = nullptr;
    TankController* control = nullptr;
    TankHUD* hud = nullptr;
    GameManager* manager = nullptr;
    Text* ammo = nullptr;
    Text* hp = nullptr;
    Text* score = nullptr;
    std::vector<Camera*> sights;
};

// The world must be declared before the vehicle, whose initialiser uses it. SetUp steps one frame,
// in which the controller finds the vehicle, so each test starts with the player already in
// control.
struct Controls : ::testing::Test {
    ControlWorld w;
    Vehicle v = w.player("Player");
    Tank& tank() { return *v.tank; }
    void SetUp() override { w.frame(); }
};

}  // namespace

TEST_F(Controls, TakesTheVehicleOfATankPlayerThatIsMine) {
    EXPECT_EQ(w.control->TargetTank.get(), &tank());
    EXPECT_EQ(w.radar->centre.get(), v.root);
    EXPECT_EQ(w.camera->Target.get(), v.gun);
    // Its cameras join the tank camera's list, disabled until switched to.
    ASSERT_EQ(w.camera->Cameras.size(), 2u);
    // One entry comes before the sight, so the vehicle's single camera lands at index 1.
    EXPECT_EQ(w.camera->Cameras[1].get(), w.sights[0]);
    EXPECT_FALSE(w.sights[0]->enabled());
    // Once controlling, it keeps its vehicle.
    Vehicle other = w.player("Other");
    // The second vehicle is marked as the player's too, so only the target already held keeps the
    // controller from taking it.
    w.frame();
    EXPECT_EQ(w.control->TargetTank.get(), &tank());
}

TEST(ControlsCamera, FollowTargetIsTheMainGunElseTheTurretElseTheVehicle) {
    struct Case {
        bool turret, gun;
        const char* expected;
    };
    for (Case c : std::vector<Case>{{true, true, "Gun"}, {true, false, "Turret"}, {false, false, "Player"}}) {
        ControlWorld w;
        Vehicle v = w.player("Player", true, {.turret = c.turret, .gun = c.gun});
        w.frame();
        ASSERT_TRUE(w.camera->Target) << c.expected;
        EXPECT_EQ(w.camera->Target->name, c.expected);
    }
}

TEST(ControlsCamera, ACameraTargetSetInTheSceneIsKept) {
    ControlWorld w;
    GameObject* fixed = w.createObject("Fixed");
    // Set before the first frame, so the controller finds the target already filled when it takes
    // the vehicle.
    w.camera->Target = fixed;
    Vehicle v = w.player("Player");
    w.frame();
    EXPECT_EQ(w.control->TargetTank.get(), v.tank);
    EXPECT_EQ(w.camera->Target.get(), fixed);
}

TEST(ControlsSearch, ATankPlayerThatIsNotMineIsNeverTaken) {
    ControlWorld w;
    Vehicle v = w.player("Player", false);
    // Fire is held throughout, so a controller that took this vehicle would show up as a shot.
    w.input->holdButton("Fire1");
    w.runFrames(5);
    EXPECT_FALSE(w.control->TargetTank);
    EXPECT_FALSE(w.camera->Target);
    EXPECT_FALSE(w.radar->centre);
    EXPECT_EQ(v.launchers[0]->shotsFired(), 0);
    // The tank camera itself may still follow that vehicle, through its player marker.
    EXPECT_EQ(w.camera->followed(), v.gun);
}

TEST(ControlsSearch, AVehicleNamedInTheSceneGetsItsCamerasAtStart) {
    ControlWorld w;
    Vehicle v = w.player("Player", false);
    // The player marker says the vehicle is not the player's, so the search would pass it by;
    // cameras and radar centre can only come from the target named here.
    w.control->TargetTank = v.tank;
    w.frame();
    EXPECT_EQ(w.camera->Cameras.size(), 2u);
    EXPECT_EQ(w.control->TargetTank.get(), v.tank);
    EXPECT_EQ(w.radar->centre.get(), v.root);
}

TEST_F(Controls, SearchResumesOnceTheVehicleIsDestroyed) {
    w.destroy(v.root);
    w.frame();
    EXPECT_FALSE(w.control->TargetTank);
    // The next vehicle is made only after the target is seen empty, so it is the following frame's
    // search that finds it.
    Vehicle next = w.player("Next");
    w.frame();
    EXPECT_EQ(w.control->TargetTank.get(), next.tank);
}

TEST_F(Controls, FireButtonFiresEveryFrameItIsHeldAndDisablesWhenReleased) {
    w.input->holdButton("Fire1");
    w.frame();
    EXPECT_TRUE(v.flag("Fire"));
    EXPECT_EQ(v.launchers[0]->shotsFired(), 1);
    EXPECT_TRUE(cursorLocked(w));
    // Thirty more frames ask for a shot, yet only one gets through, which puts the launcher's
    // interval between about a quarter and half a second.
    w.runSeconds(0.5f);  // the launcher's interval lets one more through
    EXPECT_EQ(v.launchers[0]->shotsFired(), 2);
    w.input->releaseButton("Fire1");
    w.frame();
    EXPECT_FALSE(v.flag("Fire"));
}

TEST_F(Controls, KeysSwitchWeaponAndCameraAndEscapePausesTheGame) {
    w.input->tap("Q");
    w.frame();
    EXPECT_EQ(v.weapon->currentIndex, 1);
    int before = w.camera->currentIndex();
    w.input->tap("Fire2");
    w.frame();
    EXPECT_NE(w.camera->currentIndex(), before);
    EXPECT_TRUE(w.sights[0]->enabled());
    // Escape has to come last: once the game is paused the controller ignores the other keys.
    w.input->tap("Escape");
    w.frame();
    EXPECT_EQ(w.time().timeScale, 0);
    EXPECT_FALSE(cursorLocked(w));
}

TEST_F(Controls, AxesDriveAndAim) {
    w.input->setAxis("Vertical", 1);
    w.input->setAxis("Mouse X", 1);
    w.runFrames(30);
    // Thirty frames are half a second, so 2.5 units means five units a second at full throttle.
    EXPECT_NEAR(v.root->transform().position().z, 2.5f, 1e-3f);
    EXPECT_FLOAT_EQ(tank().stickYaw(), 20);
    EXPECT_TRUE(v.flag("Walk"));
    // Driving stops first, so the turn is measured alone. Three frames are a twentieth of a
    // second, one degree at twenty degrees a second; turning left takes the yaw below zero, which
    // reads back as 359.
    w.input->setAxis("Vertical", 0);
    w.input->setAxis("Horizontal", -1);
    w.runFrames(3);
    EXPECT_NEAR(v.root->transform().eulerAngles().y, 360 - 1, 1e-2f);
}

TEST_F(Controls, WhilePausedNoInputHasAnyEffectEscapeIncluded) {
    // Fire is held before the pause so that its flag is already set; a release that got through
    // would clear it.
    w.input->holdButton("Fire1");
    w.frame();
    ASSERT_TRUE(v.flag("Fire"));
    // The pause is set directly and not through Escape, which would also free the cursor. The lock
    // put on next then shows whether Escape did anything.
    w.time().timeScale = 0;
    setCursorLock(w, true);
    Vec3 position = v.root->transform().position();
    Quat rotation = v.root->transform().rotation();
    int shots = v.launchers[0]->shotsFired();
    int camera = w.camera->currentIndex();
    w.input->releaseButton("Fire1");
    w.input->setAxis("Vertical", 1);
    w.input->setAxis("Horizontal", 1);
    w.input->setAxis("Mouse X", 1);
    w.input->setAxis("Mouse Y", 1);
    for (const char* key : {"Q", "Fire2", "Escape"}) {
        w.input->tap(key);
        w.runFrames(2);
    }
    EXPECT_TRUE(v.flag("Fire"));  // keeps its last state
    EXPECT_EQ(v.root->transform().position(), position);
    EXPECT_LT(math::angle(v.root->transform().rotation(), rotation), 1e-4f);
    EXPECT_EQ(tank().stickYaw(), 0);
    EXPECT_EQ(tank().stickPitch(), 0);
    EXPECT_EQ(v.weapon->currentIndex, 0);
    EXPECT_EQ(v.launchers[0]->shotsFired(), shots);
    EXPECT_EQ(w.camera->currentIndex(), camera);
    EXPECT_TRUE(cursorLocked(w));  // the pause's unlock never ran
    EXPECT_EQ(w.time().timeScale, 0);
}

// ---- HUD

TEST(Hud, AReloadThirtySevenPointFourPercentDoneShowsThirtySevenAndFillsTheBar) {
    ControlWorld w(0.0374f);  // ten frames of a one-second reload: 37.4 percent
    Vehicle v = w.player("Player");
    WeaponLauncher& gun = *v.launchers[0];
    // With one round left, a single shot empties the launcher and starts the reload.
    gun.Ammo = 1;
    gun.ReloadTime = 1;
    w.frame();
    EXPECT_EQ(w.ammo->text, "1");
    v.tank->FireWeapon();
    w.runFrames(10);
    EXPECT_EQ(w.ammo->text, "37%");
    // The bar takes the same whole percent as the text, 0.37 and not 0.374.
    EXPECT_FLOAT_EQ(w.reloadBar->fillAmount(), 0.37f);
    float last = -1;
    for (int i = 0; i < 100 && w.ammo->text.back() == '%'; ++i) {
        // Read before the frame is stepped, so on leaving the loop it holds the fill that went
        // with the last percentage: 26 frames make 97.24 percent, and the 27th passes one second.
        last = w.reloadBar->fillAmount();
        w.frame();
    }
    // The reload's end shows the refilled count; the bar keeps its last value.
    EXPECT_EQ(w.ammo->text, std::to_string(gun.AmmoMax));
    EXPECT_GT(last, 0.9f);
    EXPECT_FLOAT_EQ(w.reloadBar->fillAmount(), last);
}

TEST(Hud, ShowsHitPointsAndTheScore) {
    ControlWorld w;
    Vehicle v = w.player("Player");
    w.frame();
    TankGame::PlayerScore = 7;
    v.tank->HP = 55;
    // Score and hit points changed after the HUD had already run once, so the new texts show that
    // it reads them again.
    w.frame();
    EXPECT_EQ(w.hp->text, "55");
    EXPECT_EQ(w.score->text, "7");
    // The current weapon's own count: switching shows the other launcher's.
    v.launchers[1]->Ammo = 3;
    v.tank->SwitchWeapon();
    w.frame();
    EXPECT_EQ(w.ammo->text, "3");
}

TEST(Hud, WithoutAControllerOrVehicleNothingChanges) {
    VehicleWorld w;
    // First a HUD with no controller in its world, then a full rig whose controller has no
    // vehicle. Both text fields here share one Text, so a write through either would show.
    auto* hud = w.createObject("Hud")->addComponent<TankHUD>();
    Text* ammo = w.createObject("Ammo")->addComponent<Text>();
    ammo->text = "as set";
    hud->AmmoText = ammo;
    hud->HPText = ammo;
    w.runFrames(3);
    EXPECT_EQ(ammo->text, "as set");
    EXPECT_TRUE(w.engineErrors().empty());

    ControlWorld searching;
    searching.ammo->text = "as set";
    searching.runFrames(3);
    EXPECT_EQ(searching.ammo->text, "as set");
    EXPECT_TRUE(searching.engineErrors().empty());
}

// ---- GunRotate

TEST(GunSpin, StartsSpinningAtARandomPointInsideTheUnitSphere) {
    VehicleWorld w;
    w.random().setSeed(11);
    // A second generator with the same seed predicts the spin. This holds only while GunRotate
    // makes the first draw from the world's generator after seeding.
    Random same(11);
    Vec3 expected = same.insideUnitSphere();
    GameObject* piece = w.createObject("Turret");
    auto* body = piece->addComponent<Rigidbody>();
    body->useGravity = false;
    piece->addComponent<GunRotate>();
    w.frame();
    EXPECT_LE(glm::length(expected), 1.f);
    // The length of the difference is compared, so the spin's direction has to match as well as
    // its speed.
    EXPECT_NEAR(glm::length(body->angularVelocity - expected), 0, 1e-3f);
}

TEST(GunSpin, WithoutARigidBodyTheStartIsAnEngineError) {
    VehicleWorld w;
    w.createObject("Loose")->addComponent<GunRotate>();
    w.frame();
    // The failure is logged during the frame and does not stop the test. The count is asserted
    // first because the next line reads the first entry.
    ASSERT_EQ(w.engineErrors().size(), 1u);
    EXPECT_NE(w.engineErrors()[0].find("GunRotate"), std::string::npos);
}
