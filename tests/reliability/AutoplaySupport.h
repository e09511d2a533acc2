// Helpers of the automated player's tests: a host set up as the game runs (real scenes,
// seeded, fast fixed step, log kept off the terminal), the shop's prices read from the menu
// scene, and store snapshots.
#pragma once

#include "common/Scenes.h"
#include "platform/app/GameHost.h"
#include "platform/core/SettingsStore.h"
#include "support/GameWorld.h"
#include "support/TempFolder.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace autoplay_test {

namespace fs = std::filesystem;

using ts::test::TempFolder;

using ts::test::assetsRoot;

// A fast step keeps long runs short; the game's delays and the ad network count simulated
// time, so the run is the same game, only in fewer frames.
inline ts::HostConfig hostConfig(std::uint64_t seed, std::string store = ":memory:", float step = 1.f / 20.f) {
    ts::HostConfig c = ts::test::gameHostConfig(seed);
    c.store = std::move(store);
    c.fixedStep = step;
    c.adNetwork.paceInterstitialsAsAPhone();  // as the automated player meets them
    return c;
}

// The price of each shop vehicle, from the menu scene's MenuManager.
inline std::vector<int> shopPrices() {
    std::ifstream in(assetsRoot() / "scenes/Menu.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    std::vector<nlohmann::json> todo(scene.at("objects").begin(), scene.at("objects").end());
    while (!todo.empty()) {
        nlohmann::json o = std::move(todo.back());
        todo.pop_back();
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "MenuManager") return c.at("Gunprice").get<std::vector<int>>();
        for (const auto& ch : o.value("children", nlohmann::json::array())) todo.push_back(ch);
    }
    throw std::runtime_error("the menu scene has no MenuManager");
}

using Snapshot = std::vector<std::pair<std::string, int>>;

}  // namespace autoplay_test
