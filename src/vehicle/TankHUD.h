// TankHUD: the vehicle's head-up texts - ammunition or reload progress of the current
// weapon, hit points and score - and the battle's reload bar while a reload runs.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

class TankController;

class TankHUD : public ts::Component {
    TS_COMPONENT(TankHUD)

    ts::Ref<::TankController> TankController;  // found at start
    ts::Ref<ts::Text> HPText;
    ts::Ref<ts::Text> AmmoText;
    ts::Ref<ts::Text> ScoreText;
    ts::Ref<ts::GameObject> GameMenu;  // no code reads it

    void describe(ts::Fields& f) override;
    void start() override;
    void update() override;

    // Called on pause, while the player has no vehicle and on continuing; shows nothing.
    void ShowMenu(bool active);
};
