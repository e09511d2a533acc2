// Shared fixture of the menu tests: the real Menu scene in a GameWorld (in-memory store,
// scripted input, simulated ad network), with helpers to press the scene's own buttons as a
// player would, tap the back key, read panels, texts and stored keys, and count clicks.
#pragma once

#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "frontend/MenuManager.h"
#include "platform/adsdk/AdSdk.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <string>

namespace menu_test {

inline constexpr int kMenu = Scenes::Menu.index;
inline constexpr int kBattle = Scenes::Battlefield.index;

class MenuTest : public ::testing::Test {
protected:
    ts::test::GameWorld w;

    // Loads the menu and runs its first frame (start and the first per-frame step).
    MenuManager& load() {
        w.load(kMenu);
        w.frame();
        MenuManager* m = w.findObjectOfType<MenuManager>();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    MenuManager& menu() {
        MenuManager* m = w.findObjectOfType<MenuManager>();
        if (!m) throw std::runtime_error("no menu in the loaded scene");
        return *m;
    }

    ts::GameObject& object(const std::string& path) {
        ts::GameObject* o = w.findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // Clicks the button at that path as a player would: delivered in the next frame.
    void press(const std::string& path) {
        ts::Button* b = object(path).getComponent<ts::Button>();
        ASSERT_NE(b, nullptr) << path << " has no button";
        ASSERT_TRUE(w.service<ts::UiService>().click(*b)) << path << " cannot be clicked now";
        w.frame();
    }
    void call(const char* op, std::any arg = {}) { ASSERT_TRUE(w.callOperation(menu(), op, std::move(arg))) << op; }
    // The back key goes down in one frame and up in the next, as a real press does.
    void backKey() {
        w.input->tapKey(ts::Key::Escape);
        w.runFrames(2);
    }

    ts::GameObject& panel(int i) { return *menu().Panels.at(static_cast<std::size_t>(i)); }
    bool shown(int i) { return panel(i).activeInHierarchy(); }
    static bool shown(const ts::Ref<ts::GameObject>& o) { return o->activeInHierarchy(); }
    std::string label(int level) {
        return menu().Levels.at(static_cast<std::size_t>(level))->child(0).getComponent<ts::Text>()->text;
    }
    std::string soundPicture() { return menu().Soundbtn->getComponent<ts::Image>()->sprite; }
    ts::AudioSource& clickSource() { return *menu().Soundobj->getComponent<ts::AudioSource>(); }

    int stored(const std::string& key, int fallback = 0) { return w.store().getInt(key, fallback); }
    bool has(const std::string& key) { return w.store().has(key); }
    void store(const std::string& key, int value) { w.store().setInt(key, value); }

    bool engineErrors() { return !ts::test::engineErrors(w.log()).empty(); }

    // The ad network started and its first requests answered (a video is ready to play).
    void settleAds() {
        ts::AdSdk& sdk = w.service<ts::AdSdk>();
        for (int i = 0; i < 600 && !sdk.initialised(); ++i) w.frame();
        ASSERT_TRUE(sdk.initialised());
        w.runSeconds(3.5f);
    }
    // Runs until the menu's rewarded video is no longer awaited; false if it still is.
    bool untilVideoHandled(float seconds = 5) {
        return w.runUntil([&] { return !menu().Video; }, seconds);
    }
};

}  // namespace menu_test
