// Nothing on the frame's path searches the whole scene: in every scene of the game - the menu
// with its backdrop, a battle with every vehicle of the shop (enemies coming, biting and dying,
// the vehicle firing and driving), the game over - no update, lateUpdate or service phase calls
// a scene-wide search (World::frameSearches); set-up (awake, start, a load) may.
#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "support/GameWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace ts::test {
namespace {

std::string searches(const World& w) {
    const World::FrameSearches& s = w.frameSearches();
    std::string out = std::to_string(s.count) + " searches, by";
    for (const std::string& c : s.callers) out += "\n  " + c;
    return out;
}

TEST(FrameSearches, NoMenuOrGameOverFrameSearchesTheScene) {
    for (int scene : {Scenes::Menu.index, Scenes::GameOver.index}) {
        GameWorld w;
        w.load(scene);
        w.runFrames(240);
        EXPECT_EQ(w.frameSearches().count, 0u) << "scene " << scene << ": " << searches(w);
    }
}

class BattleFrames : public ::testing::TestWithParam<int> {};

TEST_P(BattleFrames, NoBattleFrameSearchesTheScene) {
    const int shopIndex = GetParam();
    GameWorld w;
    w.store().setInt(keys::normal, 1);
    w.store().setInt(keys::Level, 6);
    w.store().setInt(keys::weapon, shopIndex);
    w.load(Scenes::Battlefield.index);
    w.frame();
    GameController* gc = GameController::_instance.get();
    ASSERT_TRUE(gc);
    ASSERT_TRUE(w.runUntil([&] { return gc->Startbtn->activeInHierarchy(); }, 5));
    w.callOperation(*gc, "StartGame");
    // Enemies come from the spawners, bite and are shot; the vehicle turns and drives.
    w.input->holdButton("Fire1");
    w.input->setAxis("Horizontal", 0.4f);
    w.input->setAxis("Vertical", 0.3f);
    w.runFrames(60 * 30);
    EXPECT_GT(gc->Enemieskilled + static_cast<int>(w.findAllWithTag("Enemy").size()), 0) << "no enemy came";
    EXPECT_EQ(w.frameSearches().count, 0u) << searches(w);
}

INSTANTIATE_TEST_SUITE_P(EveryVehicle, BattleFrames, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace ts::test
