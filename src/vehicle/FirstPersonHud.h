// FirstPersonHud: the first-person player's numbers in the battle's HUD - its health (never
// below 0) and its weapon's ammunition, or the reload's whole percent - beside the labels the
// vehicles' readout already shows. The tanks' texts stay TankHUD's; these are texts of their
// own, written after the frame's updates only while the first-person player is in the battle.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/kits/FirstPerson.h"
#include "platform/ui/Text.h"

class FirstPersonHud : public ts::Component {
    TS_COMPONENT(FirstPersonHud)

    ts::Ref<ts::FirstPersonPlayer> Player;
    ts::Ref<ts::Text> HealthText;
    ts::Ref<ts::Text> AmmoText;

    void describe(ts::Fields& f) override;
    void lateUpdate() override;

private:
    ts::Ref<ts::FirstPersonWeapon> weapon_;  // the player's, once it has one
};
