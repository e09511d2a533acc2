// World set-up for every way of running the game.
#include "platform/app/GameHost.h"

#include "platform/adsdk/AdSdk.h"
#include "platform/app/Browser.h"
#include "platform/core/DataPaths.h"
#include "platform/core/Screen.h"
#include "platform/core/SqliteSettingsStore.h"
#include "platform/serial/SceneFiles.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace ts {

std::vector<SceneEntry> gameBuildList() {
    return {{"Menu", "scenes/Menu.json"}, {"Battlefield", "scenes/Battlefield.json"}, {"GameOver", "scenes/GameOver.json"}};
}

GameHost::GameHost(HostConfig config) : config_(std::move(config)) {
    if (config_.assets.empty()) config_.assets = findAssetsRoot();
    world_ = std::make_unique<World>();
    World& w = *world_;
    w.log().setEcho(config_.echoLog);
    w.time().fixedStep = config_.fixedStep;
    w.random().setSeed(config_.seed);
    if (config_.store != ":memory:") {
        std::filesystem::path file = config_.store.empty() ? defaultStorePath() : std::filesystem::path(config_.store);
        Log* log = &w.log();
        w.setStore(std::make_shared<SqliteSettingsStore>(file, [log](const std::string& line) { log->write(line); }));
    }
    w.setBuildList(gameBuildList());
    w.setSceneLoader(makeSceneLoader(config_.assets));
    // A player at a real-time run with a desktop gets the browser; every other run logs.
    if (config_.fixedStep == 0 && Browser::displayAvailable()) w.service<Screen>().openUrl = Browser::open;
    AdSdk& ads = w.service<AdSdk>();
    ads.setSettings(config_.adNetwork);
    ads.scriptFromEnvironment();
    std::string err = ads.scriptFromArgs(config_.ads);
    if (!err.empty()) throw std::invalid_argument(err);
}

GameHost::~GameHost() = default;

void GameHost::start(int sceneIndex) { world_->loadSceneNow(sceneIndex); }

bool GameHost::step() {
    world_->frame();
    return !world_->quitRequested();
}

}  // namespace ts
