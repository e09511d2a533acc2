// The menu's panels, by their index in MenuManager's Panels: the Menu scene's list keeps
// this order, and the code shows and hides them by these names.
#pragma once

struct MenuPanels {
    static constexpr int Main = 0;
    static constexpr int Shop = 1;       // the vehicle shop
    static constexpr int ModeLevel = 2;  // the mode and level choice
    static constexpr int Exit = 3;       // the exit prompt
    static constexpr int Loading = 4;
    static constexpr int Settings = 5;
    static constexpr int Privacy = 6;  // the privacy policy prompt
};
