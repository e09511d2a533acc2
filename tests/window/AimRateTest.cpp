// Aiming in the real battle through the window's input source, at 30, 60 and 144 frames a
// second: a full aim stick turns the turret at twice the vehicle's turret speed in degrees a
// second, and the same mouse movement turns the same angle, whatever the frame rate.
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInputSource.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"
#include "vehicle/Tank.h"
#include "vehicle/TankController.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace ts;
using ts::test::GameWorld;

namespace {

constexpr int kBattle = Scenes::Battlefield.index;

// The right stick (the aim stick) across.
SDL_Event rightStick(float x) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTX;
    e.caxis.value = static_cast<Sint16>(x * 32767);
    return e;
}

SDL_Event mouseMotion(int dx) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 640;
    e.motion.y = 360;
    e.motion.xrel = dx;
    return e;
}

struct Turned {
    float stick;  // degrees of turret yaw after a third of a second of full left stick
    float mouse;  // after 60 pixels of mouse motion to the right over a fifth of a second
    float turretSpeed;
};

Turned aimAt(int fps) {
    GameWorld w;
    w.time().fixedStep = 1.f / static_cast<float>(fps);
    SdlInputSource& sdl = w.service<Input>().addSource(std::make_unique<SdlInputSource>());
    w.store().setInt(keys::normal, 1);
    w.load(kBattle);
    w.frame();
    GameController& gc = *GameController::_instance;
    EXPECT_TRUE(w.runUntil([&] { return gc.Startbtn->activeInHierarchy(); }, 5));
    EXPECT_TRUE(w.service<UiService>().click(*gc.Startbtn->getComponent<Button>()));
    w.frame();
    auto* controller = w.findObjectOfType<TankController>();
    EXPECT_TRUE(w.runUntil([&] { return static_cast<bool>(controller->TargetTank); }, 1));
    Tank& tank = *controller->TargetTank;
    Turned out{};
    out.turretSpeed = tank.TurretSpeed;

    float start = tank.stickYaw();
    sdl.handleEvent(rightStick(-1));
    w.runFrames(fps / 3);
    sdl.handleEvent(rightStick(0));
    w.frame();
    out.stick = tank.stickYaw() - start;

    // The movement, the same in time at every rate: 60 pixels spread evenly over 0.2 s (the
    // turret, 16.7 degrees to the left, stays inside its 20-degree limit).
    start = tank.stickYaw();
    int sent = 0;
    for (int frame = 1; frame <= fps / 2; ++frame) {
        float t = static_cast<float>(frame) / static_cast<float>(fps);
        int due = static_cast<int>(std::floor(60 * std::min(1.f, t / 0.2f)));
        if (due > sent) sdl.handleEvent(mouseMotion(due - sent));
        sent = due;
        w.frame();
    }
    out.mouse = tank.stickYaw() - start;
    return out;
}

}  // namespace

TEST(AimRate, StickAndMouseTurnTheSameAtEveryFrameRate) {
    for (int fps : {30, 60, 144}) {
        SCOPED_TRACE(std::to_string(fps) + " frames a second");
        Turned t = aimAt(fps);
        // Full stick: 2 x TurretSpeed degrees a second, for a third of a second.
        EXPECT_NEAR(t.stick, -2 * t.turretSpeed / 3, 1e-2f);
        // A pixel turns what the default sensitivity (0.1) turns in a 60th of a second.
        EXPECT_NEAR(t.mouse, 60 * 0.1f / 60 * 2 * t.turretSpeed, 1e-2f);
    }
}
