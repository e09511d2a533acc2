// The battle's panels, by their index in GameController's Panels: the Battlefield scene's
// list keeps this order, and the code shows and hides them by these names.
#pragma once

struct BattlePanels {
    static constexpr int Start = 0;  // the start button
    static constexpr int Hud = 1;    // the battle's HUD
    static constexpr int Pause = 2;
    static constexpr int Failure = 3;     // with GameOverText[1]
    static constexpr int Completion = 4;  // with GameOverText[0]
    static constexpr int Revive = 5;      // the revive offer
    static constexpr int Loading = 6;
    static constexpr int Play = 7;        // the play controls
    static constexpr int Blood = 8;       // the overlay of a bite
    static constexpr int VehicleTwo = 9;  // shown only for vehicle 2
};
