// TankController: the search for the player's vehicle and the per-frame input step.
#include "vehicle/TankController.h"

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/kits/CursorLock.h"
#include "vehicle/GameManager.h"
#include "vehicle/TankGame.h"
#include "vehicle/TankPlayer.h"

using namespace ts;

// Each update first makes sure a vehicle is under control, then points the radar at it and turns
// the frame's input into calls on it. The camera, radar and aim help are looked up once in
// start(), and the later steps do without whichever is absent. A vehicle named by the scene
// reaches the camera in start(), one found at run time in findPlayer().
TS_REGISTER(TankController, Component) { ops.listEnabled(); }

void TankController::start() {
    tankCamera = getComponent<TankCamera>();
    radar = getComponent<RadarDisplay>();
    assist = getComponent<AimAssist>();
    if (tankCamera && TargetTank) tankCamera->addCameras(TargetTank->gameObject());
}

void TankController::update() {
    // Only while no vehicle is under control.
    if (!TargetTank) findPlayer();
    if (radar && TargetTank) radar->centre = &TargetTank->gameObject();
    readInput();
}

void TankController::findPlayer() {
    // The first marker in scene order, from the world's list of enabled ones.
    TankPlayer* p = nullptr;
    for (TankPlayer* m : world().enabled<TankPlayer>())
        if (!p || world().sceneOrderBefore(m->gameObject(), p->gameObject())) p = m;
    if (!p || !p->IsMine || !p->tank) return;
    TargetTank = p->tank;
    if (!tankCamera) return;
    tankCamera->addCameras(TargetTank->gameObject());
    // A target the camera already has is kept.
    if (tankCamera->Target) return;
    Tank& t = *TargetTank;
    if (t.MainGun) tankCamera->setTarget(t.MainGun.get());
    else if (t.Turret) tankCamera->setTarget(t.Turret.get());
    else tankCamera->setTarget(&t.gameObject());
}

void TankController::readInput() {
    World& w = world();
    // At time scale 0 nothing below is read, Escape included, so this method cannot end a pause.
    if (!TargetTank || w.time().timeScale == 0) return;
    Input& in = w.service<Input>();
    setCursorLock(w, true);
    if (in.getButton("Fire1")) TargetTank->FireWeapon();
    else TargetTank->Firedisable();
    if (in.getButtonDown("Fire2") && tankCamera) tankCamera->switchCameras();
    if (in.getKeyDown(Key::Q)) TargetTank->SwitchWeapon();
    if (in.getKeyDown(Key::Escape) && TankGame::TankGameManager) TankGame::TankGameManager->Pause();
    TargetTank->Move(Vec2(in.getAxis("Horizontal"), in.getAxis("Vertical")));
    Vec2 aim(in.getAxis("Mouse X"), in.getAxis("Mouse Y"));
    // Runs after Move, so the help sees the vehicle where this frame's driving left it.
    if (AimAssist* help = assist.get()) aim = help->adjust(*TargetTank, aim);
    TargetTank->Aim(aim);
}
