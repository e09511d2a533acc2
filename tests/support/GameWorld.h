// GameWorld: a TestWorld that runs the game's real scenes from assets/ (the build list, the
// scene loader, a scripted input source), for tests of the game's own components.
#pragma once

#include "common/Scenes.h"
#include "platform/app/GameHost.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/serial/SceneFiles.h"
#include "support/TestWorld.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace ts::test {

inline std::filesystem::path assetsRoot() {
    if (const char* dir = std::getenv("TS_SOURCE_DIR"); dir && *dir) return std::filesystem::path(dir) / "assets";
    return findAssetsRoot();
}

// A headless game host's configuration: the game's scenes and data, an in-memory store, the
// log kept in memory, the default fixed step. Callers change what their run needs.
inline HostConfig gameHostConfig(std::uint64_t seed) {
    HostConfig c = HostConfig::forScenes(gameBuildList());
    c.assets = assetsRoot();
    c.store = ":memory:";
    c.seed = seed;
    c.echoLog = false;
    return c;
}

class GameWorld : public TestWorld {
public:
    GameWorld() {
        setBuildList(gameBuildList());
        setSceneLoader(makeSceneLoader(assetsRoot()));
        input = &service<Input>().scripted();
    }
    // Loads a scene by build index now, outside a frame.
    void load(int index) { loadSceneNow(index); }
    // Runs frames until `done` holds or `seconds` of real time pass; returns whether it held.
    template <class F> bool runUntil(F done, float seconds) {
        int n = static_cast<int>(std::ceil(seconds / time().fixedStep));
        for (int i = 0; i < n; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    ScriptedInput* input = nullptr;
};

}  // namespace ts::test
