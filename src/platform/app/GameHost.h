// GameHost: sets up one World the way the game runs it - the build list of scenes its host
// gives, the scene loader over assets/, the stored settings (SQLite by default, in memory on
// request), the seed, the ad network's script - and steps its frames. The window, the
// scenario runner and the game's host (src/host: its command line, its automated player) all
// drive a GameHost.
#pragma once

#include "platform/adsdk/AdNetworkScript.h"
#include "platform/app/AssetsRoot.h"
#include "platform/core/World.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ts {

struct HostConfig {
    std::vector<SceneEntry> buildList;  // the scenes, by build index (the game's: common/Scenes.h)
    std::filesystem::path assets;       // empty: findAssetsRoot()
    std::string store;                  // empty: the default SQLite file; ":memory:": in-memory
    std::uint64_t seed = 1;
    float fixedStep = 1.f / 60.f;   // 0: the real clock (window)
    AdNetworkScript adNetwork;      // how the ad network starts, before TREADSTORM_ADS and `ads`
    std::vector<std::string> ads;   // KEY=VALUE lines for the simulated ad network
    bool echoLog = true;            // every engine log line to stderr
    bool echoProblems = false;      // without echoLog: the warnings and errors to stderr
    std::string echoPrefix;         // before each echoed line ("treadstorm: " in the game)
    std::filesystem::path logFile;  // every line also to this bounded file (the game's log)

    // The defaults with these scenes.
    static HostConfig forScenes(std::vector<SceneEntry> scenes) {
        HostConfig c;
        c.buildList = std::move(scenes);
        return c;
    }
};

// The exit code of a run that ended with progress it could not save.
inline constexpr int kExitNotSaved = 3;

class GameHost {
public:
    explicit GameHost(HostConfig config);
    ~GameHost();
    World& world() { return *world_; }
    const HostConfig& config() const { return config_; }
    // Loads the first scene (index 0) now.
    void start(int sceneIndex = 0);
    // One frame; false once the game asked to quit.
    bool step();

private:
    HostConfig config_;
    std::unique_ptr<World> world_;
};

}  // namespace ts
