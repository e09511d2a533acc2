// HudIndicators: the weapon's name and the sight indicator, after the frame's updates (the
// weapon switch and the camera switch happen in the controller's update).
#include "vehicle/HudIndicators.h"

#include "platform/core/World.h"
#include "vehicle/TankController.h"

#include <cctype>

using namespace ts;

// Each lateUpdate reads the controller's current vehicle afresh and derives both widgets from it,
// so a vehicle lost or replaced shows in the same frame. Without a vehicle the weapon text is
// empty and the sight indicator hidden.
TS_REGISTER(HudIndicators, Component) {}

void HudIndicators::describe(Fields& f) {
    f("TankController", TankController);
    f("WeaponText", WeaponText);
    f("SightIndicator", SightIndicator);
}

void HudIndicators::start() {
    // A controller already set in the scene is kept.
    if (!TankController) TankController = world().findObjectOfType<::TankController>();
}

std::string HudIndicators::displayName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // The character functions are undefined for negative values, hence the unsigned cast.
        auto c = static_cast<unsigned char>(name[i]);
        if (c == '_') c = ' ';
        // Looks back at the original name, not the output, so "HEGun" stays one word, "HEGUN",
        // while "Main_Gun" gets just the underscore's space.
        bool wordStart = i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(name[i - 1]));
        if (wordStart) out += ' ';
        out += static_cast<char>(std::toupper(c));
    }
    return out;
}

void HudIndicators::lateUpdate() {
    ::TankController* controller = TankController.get();
    Tank* tank = controller ? controller->TargetTank.get() : nullptr;
    if (WeaponText) {
        // Once the vehicle is gone the name of the weapon it last held stays beside its ammunition.
        WeaponLauncher* launcher = tank && tank->weapon ? tank->weapon->currentWeapon() : nullptr;
        if (launcher) WeaponText->text = displayName(launcher->gameObject().name);
    }
    if (SightIndicator) {
        TankCamera* rig = controller ? controller->camera() : nullptr;
        Camera* current = rig ? rig->currentCamera() : nullptr;
        bool sight = tank && current && current != rig->ownCamera();
        if (SightIndicator->activeSelf() != sight) SightIndicator->setActive(sight);
    }
}
