// The aim help in the real window under Xvfb, by mouse motion alone (no tracking step): on a
// field whose only enemy is a crawler standing 6 m ahead of the start, 12 degrees to the right,
// fixtures/aim_help.events moves the mouse until the reticle shows it is on the crawler and
// holds the fire button for the two shells its health needs; the crawler dies of them.
#include "WindowHarness.h"

#include "common/StoredKeys.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace ts::test::window {
namespace {

using nlohmann::json;

// The game's data with the battlefield changed: each start position's first spawner stands
// 6 m ahead of it and 12 degrees to the right and makes one crawler; no other spawner spawns
// and the enemy tanks are away.
bool writeCrawlerField(const fs::path& root, std::string& error) {
    // A copy: the game refuses data reached through links out of its folder.
    const fs::path real = sourceDir() / "assets";
    fs::copy(real, root, fs::copy_options::recursive);
    std::ifstream in(real / "scenes" / "Battlefield.json");
    json scene = json::parse(in, nullptr, false);
    if (scene.is_discarded()) return error = "the battlefield does not parse", false;
    json* starts = nullptr;
    json* groups = nullptr;
    for (json& o : scene["objects"]) {
        const std::string name = o.value("name", "");
        if (name == "StartPositions") starts = &o;
        if (name == "SpawnerGroups") groups = &o;
        if (name == "EnemyTank0" || name == "EnemyTank1") o["active"] = false;
    }
    if (!starts || !groups) return error = "no start positions or spawner groups", false;
    for (std::size_t i = 0; i < (*starts)["children"].size(); ++i) {
        json& start = (*starts)["children"][i];
        json& group = (*groups)["children"].at(i);
        const float x = start["position"][0], z = start["position"][2];
        const float yaw = start.value("rotation", json::array({0, 0, 0}))[1].get<float>() * 0.0174533f;
        const float right = 12 * 0.0174533f;
        const Vec3 fwd{std::sin(yaw), 0, std::cos(yaw)}, side{std::cos(yaw), 0, -std::sin(yaw)};
        const Vec3 at = Vec3(x, 5, z) + fwd * (6 * std::cos(right)) + side * (6 * std::sin(right));
        for (std::size_t c = 0; c < group["children"].size(); ++c) {
            json& spawner = group["children"][c];
            json& s = spawner["components"][0];
            if (c == 0) {
                spawner["position"] = {at.x, 5, at.z};
                spawner["scale"] = {1, 1, 1};
                s["Object"] = json::array({{{"template", "templates/enemies/Crawler.json"}}});
                s["TimeSpawn"] = 100000;
            } else {
                s["SpawnOnStart"] = false;
                s["TimeSpawn"] = 100000000;
            }
        }
    }
    std::ofstream(root / "scenes" / "Battlefield.json") << scene.dump(1);
    return true;
}

class AimHelpWindow : public XvfbGameTest<> {};

TEST_F(AimHelpWindow, TheMouseBringsTheReticleOntoACloseCrawlerAndTwoShellsKillIt) {
    fs::path out = outputDir("aim-help");
    std::string error;
    ASSERT_TRUE(writeCrawlerField(out / "assets", error)) << error;
    RunResult r = runScripted(*xvfb_, out, {"--events", (fixtures() / "aim_help.events").string()},
                              {.size = "1280x720", .seed = "2", .assets = out / "assets"});
    ASSERT_FALSE(r.timedOut) << r.output;
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Engine error: "), std::string::npos) << r.output;

    auto objects = [&](const char* dump) {
        std::optional<json> d = readJson(out / (std::string(dump) + ".json"));
        return d ? d->at("objects") : json::object();
    };
    auto shown = [](const json& objs, const char* path) {
        return objs.contains(path) && objs[path].value("active", false);
    };
    // Before the mouse moved the line of fire passed the crawler: the reticle clear.
    json before = objects("01-crawler-ahead");
    ASSERT_TRUE(shown(before, "Canvas/HUD/Reticle/Mark"));
    EXPECT_FALSE(shown(before, "Canvas/HUD/Reticle/Lock"));
    EXPECT_EQ(before["Canvas/HUD/Ammo"].value("text", ""), "8");
    // After it, on the crawler, a few metres off: red, with its brackets.
    json onTarget = objects("02-reticle-red");
    ASSERT_TRUE(shown(onTarget, "Canvas/HUD/Reticle/Lock"));
    const std::string range = onTarget["Canvas/HUD/Reticle/Range"].value("text", "");
    ASSERT_FALSE(range.empty());
    EXPECT_LE(std::stoi(range), 6) << range;
    // The frame shows it: red at the mark's ring.
    Picture red;
    ASSERT_TRUE(red.load(out / "02-reticle-red.png"));
    const json& rect = onTarget["Canvas/HUD/Reticle/Mark"]["rect"];
    const float cx = rect[0].get<float>() + rect[2].get<float>() / 2,
                cy = rect[1].get<float>() + rect[3].get<float>() / 2;
    int reddish = 0;
    for (int dx = -24; dx <= 24; ++dx)
        for (int dy = -24; dy <= 24; ++dy) {
            Pixel p = red.at(static_cast<int>(cx) + dx, static_cast<int>(cy) + dy);
            if (p.r > 180 && p.g < 110 && p.b < 110) ++reddish;
        }
    EXPECT_GT(reddish, 20) << "the reticle drawn red";
    // Killed by the two shells its health needs: the kill counted, two of the eight spent.
    json killed = objects("03-killed");
    EXPECT_EQ(killed["Canvas/HUD/KillCounter/Count"].value("text", ""), "1 / 1");
    EXPECT_EQ(killed["Canvas/HUD/Ammo"].value("text", ""), "6");
}

}  // namespace
}  // namespace ts::test::window
