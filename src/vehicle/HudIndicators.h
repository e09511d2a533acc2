// HudIndicators: what the battle HUD shows beside the vehicle's own texts (TankHUD): the
// name of the current weapon next to its ammunition ("CANNON", "MACHINE GUN", from the
// launcher's object name; kept once the vehicle is destroyed, as its ammunition is), and a
// sight indicator shown while the tank camera looks through a camera of the vehicle (the
// sight) instead of its own follow camera.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

#include <string>
#include <string_view>

class TankController;

class HudIndicators : public ts::Component {
    TS_COMPONENT(HudIndicators)

    ts::Ref<::TankController> TankController;  // found at start
    ts::Ref<ts::Text> WeaponText;
    ts::Ref<ts::GameObject> SightIndicator;

    void describe(ts::Fields& f) override;
    void start() override;
    void lateUpdate() override;

    // "MachineGun" -> "MACHINE GUN": words split where a capital follows a small letter.
    static std::string displayName(std::string_view objectName);
};
