// The game's scenes: their names, their indices in the build list and their files. Scene
// buttons, the battle's ways out and the host's build list all take them from here.
#pragma once

struct SceneEntry {
    const char* name;
    int index;
    const char* file;  // under the data folder
};

struct Scenes {
    static constexpr SceneEntry Menu{"Menu", 0, "scenes/Menu.json"};
    static constexpr SceneEntry Battlefield{"Battlefield", 1, "scenes/Battlefield.json"};
    static constexpr SceneEntry GameOver{"GameOver", 2, "scenes/GameOver.json"};
    // The build list, by index.
    static constexpr SceneEntry kBuildList[] = {Menu, Battlefield, GameOver};
};
