// TankPlayer: takes its vehicle at creation and tells the tank camera about it.
#include "vehicle/TankPlayer.h"

using namespace ts;

TS_REGISTER(TankPlayer, Component) {}

void TankPlayer::awake() { tank = getComponent<Tank>(); }

GameObject* TankPlayer::vehicleObject() const {
    Tank* t = tank.get();
    return t ? &t->gameObject() : nullptr;
}

GameObject* TankPlayer::mainGun() const {
    Tank* t = tank.get();
    return t ? t->MainGun.get() : nullptr;
}

GameObject* TankPlayer::turret() const {
    Tank* t = tank.get();
    return t ? t->Turret.get() : nullptr;
}
