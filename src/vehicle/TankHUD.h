// TankHUD: the vehicle's head-up texts - ammunition or reload progress of the current
// weapon, hit points (never below 0) and score - and the battle's reload bar while a reload
// runs. It is the one writer of those texts, and writes them after the frame's updates, so
// the hit points of a frame in which the vehicle died (0) are the last it shows.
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
    void lateUpdate() override;

    // Called on pause, while the player has no vehicle and on continuing; shows nothing.
    void ShowMenu(bool active);
};
