// FirstPersonHud: the first-person player's health and ammunition texts.
#include "vehicle/FirstPersonHud.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace ts;

TS_REGISTER(FirstPersonHud, Component) {}

void FirstPersonHud::describe(Fields& f) {
    f("Player", Player);
    f("HealthText", HealthText);
    f("AmmoText", AmmoText);
}

void FirstPersonHud::lateUpdate() {
    FirstPersonPlayer* player = Player.get();
    if (!player || !player->gameObject().activeInHierarchy()) return;
    if (HealthText) HealthText->text = std::to_string(std::max(player->health(), 0));
    // The weapon is the player's own or the one it is given when it wakes: looked for in its
    // own objects until there is one.
    if (!weapon_) weapon_ = player->gameObject().getComponentInChildren<FirstPersonWeapon>();
    if (AmmoText && weapon_) {
        const FirstPersonWeapon& w = *weapon_;
        AmmoText->text = w.reloading()
                             ? std::to_string(static_cast<int>(std::floor((1 - w.reloadProgress()) * 100))) + "%"
                             : std::to_string(w.Ammo);
    }
}
