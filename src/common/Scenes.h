// The game's scenes: their names, their indices in the build list and their files. Scene
// buttons, the battle's ways out and the host's build list all take them from here.
#pragma once

#include "platform/core/World.h"

#include <vector>

struct SceneInfo {
    const char* name;
    int index;
    const char* file;  // under the data folder
};

struct Scenes {
    static constexpr SceneInfo Menu{"Menu", 0, "scenes/Menu.json"};
    static constexpr SceneInfo Battlefield{"Battlefield", 1, "scenes/Battlefield.json"};
    static constexpr SceneInfo GameOver{"GameOver", 2, "scenes/GameOver.json"};
    // The build list, by index.
    static constexpr SceneInfo kBuildList[] = {Menu, Battlefield, GameOver};
};

// The build list as the engine takes it (a host's, a test world's).
inline std::vector<ts::SceneEntry> gameBuildList() {
    std::vector<ts::SceneEntry> list;
    for (const SceneInfo& s : Scenes::kBuildList) list.push_back({s.name, s.file});
    return list;
}
