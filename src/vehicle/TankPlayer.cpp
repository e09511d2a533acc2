// TankPlayer: takes its vehicle at creation and tells the tank camera about it.
#include "vehicle/TankPlayer.h"

#include "platform/kits/KitHooks.h"

using namespace ts;

// Keeps the marker in the kit's list of player vehicles while it is enabled, and answers through
// that interface with the vehicle, its gun or its turret, or null without one.
TS_REGISTER(TankPlayer, Component) { ops.listEnabled(); }

void TankPlayer::awake() { tank = getComponent<Tank>(); }

void TankPlayer::onEnable() { world().service<KitHooks>().playerVehicles.push_back(this); }

// Must mirror onEnable: enabling again would otherwise list the marker twice.
void TankPlayer::onDisable() { std::erase(world().service<KitHooks>().playerVehicles, this); }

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
