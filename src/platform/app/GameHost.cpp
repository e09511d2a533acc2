// World set-up for every way of running the game.
#include "platform/app/GameHost.h"

#include "platform/adsdk/AdSdk.h"
#include "platform/app/Browser.h"
#include "platform/core/DataPaths.h"
#include "platform/core/LogFile.h"
#include "platform/core/Screen.h"
#include "platform/core/SqliteSettingsStore.h"
#include "platform/serial/SceneFiles.h"

#include <unistd.h>
#include <cstdlib>
#include <stdexcept>

namespace ts {

GameHost::GameHost(HostConfig config) : config_(std::move(config)) {
    if (config_.assets.empty()) config_.assets = findAssetsRoot();
    world_ = std::make_unique<World>();
    World& w = *world_;
    w.log().setEcho(config_.echoLog        ? LogEcho::Everything
                    : config_.echoProblems ? LogEcho::Problems
                                           : LogEcho::Nothing);
    w.log().setEchoPrefix(config_.echoPrefix);
    if (!config_.logFile.empty()) {
        auto file = std::make_shared<LogFile>(config_.logFile);
        if (file->ok()) w.log().setFile(std::move(file));
        else w.log().warning("Log: cannot write " + config_.logFile.string() + " (" + file->error() + ")");
    }
    w.time().fixedStep = config_.fixedStep;
    w.random().setSeed(config_.seed);
    // The ad network's script first: a bad value is refused before the store is touched.
    AdSdk& ads = w.service<AdSdk>();
    ads.setSettings(config_.adNetwork);
    std::string err = ads.scriptFromEnvironment();
    if (std::string args = ads.scriptFromArgs(config_.ads); !args.empty()) err += (err.empty() ? "" : "; ") + args;
    if (!err.empty()) throw std::invalid_argument(err);
    if (config_.store != ":memory:") {
        std::filesystem::path file = config_.store.empty() ? defaultStorePath() : std::filesystem::path(config_.store);
        // The game's own place is ours whatever lies there; a path the player named is ours
        // only when it is plainly the game's store.
        StorePlace place =
            config_.store.empty() && !storeNamedByEnvironment() ? StorePlace::Default : StorePlace::Named;
        Log* log = &w.log();
        try {
            w.setStore(std::make_shared<SqliteSettingsStore>(
                file, [log](const std::string& line) { log->warning(line); }, place));
        } catch (const StoreRefused& e) {
            log->write(std::string("Stored settings: ") + e.what());  // the caller shows it
            throw;
        }
    }
    w.setBuildList(config_.buildList);
    w.setSceneLoader(makeSceneLoader(config_.assets));
    // A player at a real-time run with a desktop gets the browser; every other run logs.
    if (config_.fixedStep == 0 && Browser::displayAvailable()) w.service<Screen>().openUrl = Browser::open;
}

GameHost::~GameHost() = default;

void GameHost::start(int sceneIndex) { world_->loadSceneNow(sceneIndex); }

bool GameHost::step() {
    world_->frame();
    return !world_->quitRequested();
}

}  // namespace ts
