// The menu's buttons pressed by keys on the real Menu scene: Enter (the gamepad's A) presses
// the main button of the panel on top, exactly once and through the button's own calls, as a
// click does; the back key keeps its own rule; the arrows move a focus that Enter follows.
#include "MenuFixture.h"
#include "frontend/MenuPanels.h"

using namespace ts;
using menu_test::MenuTest;

namespace {

// Appended to a button's calls: how many times its click ran.
class MenuClicks : public Component {
    TS_COMPONENT(MenuClicks)
public:
    int count = 0;
    void Count() { ++count; }
};

}  // namespace

// Registered under the name "Count", the same string watch() puts into ButtonCall::operation; the
// two must stay equal for a button to reach the counter.
TS_REGISTER(MenuClicks, Component) { ops("Count", &MenuClicks::Count); }

namespace {

// The using lines make the fixture's helpers public because the check lambdas reach them through a
// MenuKeys&, where protected members would be out of reach.
class MenuKeys : public MenuTest {
public:
    using MenuTest::menu;
    using MenuTest::shown;
    using MenuTest::stored;

protected:
    // Null until the first watch(). A test that calls load() again must set it back to null, so
    // that watch() makes a new counter, starting at 0, in the new scene.
    MenuClicks* clicks = nullptr;
    // With the policy accepted the prompt stays away. A test that wants the prompt stores 0 again
    // before its own load().
    void SetUp() override { store(keys::privacypolicy, 1); }
    // Counts the clicks of the button at that path from now on.
    void watch(const std::string& path) {
        if (!clicks) clicks = w.createObject("Clicks")->addComponent<MenuClicks>();
        ButtonCall c;
        c.target = clicks;
        c.operation = "Count";
        // Added at the end of the list, so the button's own calls still run and the count shows
        // that the press went through that list.
        object(path).getComponent<Button>()->onClick.push_back(c);
    }
    void tap(Key k) {
        w.input->tapKey(k);
        w.runFrames(2);
    }

public:
    // Matches whole lines, from the start of the log. Pressing PLAY logs "hello", so the "main
    // menu" case, which expects it once, has to stay ahead of the table's cases that press PLAY on
    // their way.
    std::size_t logged(const std::string& line) {
        auto lines = w.log().since(0);
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

TEST_F(MenuKeys, EnterPressesThePanelsMainButtonOnce) {
    struct Case {
        const char* panel;
        std::vector<std::string> before;  // buttons pressed to get there
        const char* button;
        std::function<void(MenuKeys&)> check;
    };
    const Case cases[] = {
        {"main menu",
         {},
         "Canvas/MainPanel/Play",
         [](MenuKeys& t) {
             EXPECT_TRUE(t.shown(MenuPanels::Shop));
             EXPECT_EQ(t.logged("hello"), 1u);
         }},
        {"shop",
         {"Canvas/MainPanel/Play"},
         "Canvas/ShopPanel/Continue",
         [](MenuKeys& t) { EXPECT_TRUE(t.shown(MenuPanels::ModeLevel)); }},
        {"modes",
         {"Canvas/MainPanel/Play", "Canvas/ShopPanel/Continue"},
         "Canvas/ModeLevelPanel/Modes/Normal",
         [](MenuKeys& t) {
             // This panel is checked through the manager's own field, the others by their
             // MenuPanels index.
             EXPECT_TRUE(t.shown(t.menu().levelspanel));
             EXPECT_EQ(t.stored(keys::normal), 1);
         }},
        {"levels",
         {"Canvas/MainPanel/Play", "Canvas/ShopPanel/Continue", "Canvas/ModeLevelPanel/Modes/Normal"},
         "Canvas/ModeLevelPanel/Levels/Level1",
         [](MenuKeys& t) { EXPECT_TRUE(t.shown(MenuPanels::Loading)) << "loading the battle"; }},
        {"settings over the main menu",
         {"Canvas/MainPanel/Settings"},
         "Canvas/SettingsPanel/Close",
         [](MenuKeys& t) {
             EXPECT_FALSE(t.shown(MenuPanels::Settings));
             EXPECT_TRUE(t.shown(MenuPanels::Main)) << "the main menu's own PLAY, under the settings, took nothing";
         }},
        {"exit prompt",
         {"Canvas/MainPanel/Exit"},
         "Canvas/ExitPanel/No",
         [](MenuKeys& t) {
             EXPECT_FALSE(t.shown(MenuPanels::Exit));
             EXPECT_TRUE(t.shown(MenuPanels::Main));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        load();
        // The old counter belongs to the scene before this load, so it is dropped here.
        clicks = nullptr;
        for (const std::string& b : c.before) press(b);
        watch(c.button);
        w.frame();
        tap(Key::Return);
        // 0 would mean that Enter missed the button, 2 that one key press was taken twice.
        EXPECT_EQ(clicks->count, 1) << c.button;
        c.check(*this);
        // With the two frames in tap() this makes five after the key, enough to show a press that
        // repeats late.
        w.runFrames(3);
        EXPECT_EQ(clicks->count, 1) << "once";
    }
}

TEST_F(MenuKeys, ThePrivacyPromptTakesEnterBeforeTheMenuBelowIt) {
    // Overrides the 1 from SetUp, and must come before load() for the prompt to be up at start.
    store(keys::privacypolicy, 0);
    load();
    ASSERT_TRUE(shown(MenuPanels::Privacy));
    watch("Canvas/PrivacyPanel/Accept");
    tap(Key::Return);
    EXPECT_EQ(clicks->count, 1);
    EXPECT_EQ(stored(keys::privacypolicy), 1);
    EXPECT_FALSE(shown(MenuPanels::Privacy));
    EXPECT_TRUE(shown(MenuPanels::Main)) << "PLAY was covered by the prompt";
    // PLAY logs "hello" when it is pressed, so no such line shows that the same Enter did not also
    // reach the button underneath.
    EXPECT_EQ(logged("hello"), 0u);
}

TEST_F(MenuKeys, TheBackKeyKeepsItsOwnRule) {
    load();
    press("Canvas/MainPanel/Play");
    watch("Canvas/ShopPanel/Back");
    backKey();
    EXPECT_TRUE(shown(MenuPanels::Main)) << "Back from the shop, by the menu's own rule";
    EXPECT_EQ(clicks->count, 0) << "not by pressing the BACK button";
}

TEST_F(MenuKeys, ArrowsMoveTheFocusAndEnterPressesIt) {
    load();
    UiNavigation& nav = w.service<UiService>().navigation();
    watch("Canvas/MainPanel/Settings");
    // With nothing focused yet, the first arrow only puts the focus on the main button; the moves
    // start with the second: Play, down to RateUs, left to Settings.
    tap(Key::Down);
    ASSERT_NE(nav.focused(), nullptr);
    EXPECT_EQ(nav.focused()->gameObject().name, "Play") << "the focus starts on the main button";
    tap(Key::Down);
    EXPECT_EQ(nav.focused()->gameObject().name, "RateUs") << "straight below";
    tap(Key::Left);
    EXPECT_EQ(nav.focused()->gameObject().name, "Settings");
    tap(Key::Return);
    EXPECT_EQ(clicks->count, 1);
    EXPECT_TRUE(shown(MenuPanels::Settings)) << "the settings opened, not the game";
    EXPECT_FALSE(shown(MenuPanels::Shop));
}

TEST_F(MenuKeys, ALockedLevelTakesNoPress) {
    load();
    press("Canvas/MainPanel/Play");
    press("Canvas/ShopPanel/Continue");
    press("Canvas/ModeLevelPanel/Modes/Normal");
    EXPECT_FALSE(object("Canvas/ModeLevelPanel/Levels/Level2").getComponent<Button>()->interactable);
    UiNavigation& nav = w.service<UiService>().navigation();
    // The first arrow may only set the focus, as in the test above, so the second is the one that
    // tries to step on to Level2.
    tap(Key::Right);
    tap(Key::Right);
    ASSERT_NE(nav.focused(), nullptr);
    EXPECT_NE(nav.focused()->gameObject().name, "Level2");
}

}  // namespace
