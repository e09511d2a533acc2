// Moving about the menu: the back-key walk from the level choice to the exit prompt and its
// cases with overlays up, the settings panel over the shop, the return to the level choice
// after a battle, the privacy prompt with the ad network's consent, and the exit prompt
// ending the run.
#include "MenuFixture.h"

#include "common/Scenes.h"
#include "frontend/MenuPanels.h"
#include "platform/app/GameHost.h"

using namespace ts;
using menu_test::MenuTest;

namespace {

constexpr int kMain = 0, kShop = 1, kModes = 2, kExit = 3, kLoading = 4, kSettings = 5, kPrivacy = 6;

}  // namespace

class MenuNav : public MenuTest {
protected:
    void SetUp() override {
        store(keys::privacypolicy, 1);
        load();
    }
    // Exactly these of panels 0 to 6 are shown.
    void expectPanels(std::initializer_list<int> up) {
        for (int i = 0; i < 7; ++i) {
            bool want = std::find(up.begin(), up.end(), i) != up.end();
            EXPECT_EQ(shown(i), want) << "panel " << i;
        }
    }
};

TEST_F(MenuNav, BackKeyWalksFromTheLevelChoiceToTheExitPrompt) {
    press("Canvas/MainPanel/Play");
    press("Canvas/ShopPanel/Continue");
    expectPanels({kModes});
    EXPECT_FALSE(shown(menu().Weapons));

    backKey();
    expectPanels({kShop});
    EXPECT_TRUE(shown(menu().Weapons));
    backKey();
    expectPanels({kMain});
    EXPECT_FALSE(shown(menu().Weapons));
    backKey();
    expectPanels({kMain, kExit});
    press("Canvas/ExitPanel/No");
    expectPanels({kMain});
}

struct OverlayCase {
    const char* name;
    std::vector<const char*> buttons;  // pressed in order to set the case up
    std::vector<int> before;           // the panels then shown
    std::vector<int> after;            // the panels shown after the back key
};

void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.name; }

class BackWithOverlay : public MenuNav, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(BackWithOverlay, FollowsTheFirstRuleThatHolds) {
    const OverlayCase& c = GetParam();
    for (const char* b : c.buttons) press(b);
    auto same = [&](const std::vector<int>& want) {
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(shown(i), std::find(want.begin(), want.end(), i) != want.end()) << c.name << ", panel " << i;
    };
    same(c.before);
    backKey();
    same(c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Menu, BackWithOverlay,
    ::testing::Values(
        // The main menu is still active under the prompt: the prompt is asked for again.
        OverlayCase{"ExitPromptOverMain", {"Canvas/MainPanel/Exit"}, {kMain, kExit}, {kMain, kExit}},
        // The shop closes and the settings stay up.
        OverlayCase{"SettingsOverShop",
                    {"Canvas/MainPanel/Play", "Canvas/ShopPanel/Settings"},
                    {kShop, kSettings},
                    {kMain, kSettings}},
        OverlayCase{"SettingsOverMain", {"Canvas/MainPanel/Settings"}, {kMain, kSettings}, {kMain, kSettings, kExit}},
        OverlayCase{"PrivacyOverMain", {"Canvas/MainPanel/Privacy"}, {kMain, kPrivacy}, {kMain, kPrivacy, kExit}},
        // Nothing of panels 0 to 3 is up: the back key does nothing.
        OverlayCase{"LoadingOnly",
                    {"Canvas/MainPanel/Play", "Canvas/ShopPanel/Continue", "Canvas/ModeLevelPanel/Modes/Free"},
                    {kLoading},
                    {kLoading}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuNav, ExitPromptAloneIsClosedByTheBackKey) {
    // Rule 4: the prompt up while none of the main menu, shop or level choice is.
    panel(kMain).setActive(false);
    call("Exit");
    expectPanels({kExit});
    backKey();
    expectPanels({});
}

TEST_F(MenuNav, SettingsOverTheShopHideTheShowcaseUntilTheyCloseOverTheShop) {
    press("Canvas/MainPanel/Play");
    EXPECT_TRUE(shown(menu().Weapons));
    press("Canvas/ShopPanel/Settings");
    EXPECT_FALSE(shown(menu().Weapons));
    press("Canvas/SettingsPanel/Close");
    expectPanels({kShop});
    EXPECT_TRUE(shown(menu().Weapons));

    // Closed after the back key has left the shop: no shop, so no showcase.
    press("Canvas/ShopPanel/Settings");
    backKey();
    press("Canvas/SettingsPanel/Close");
    expectPanels({kMain});
    EXPECT_FALSE(shown(menu().Weapons));
}

TEST_F(MenuTest, ReturnToTheLevelChoiceIsTakenOnTheFirstFrameOnly) {
    store(keys::privacypolicy, 1);
    store(keys::Gotolevels, 1);
    MenuManager& m = load();
    EXPECT_EQ(stored(keys::Gotolevels), 0);
    EXPECT_FALSE(shown(MenuPanels::Main));
    EXPECT_TRUE(shown(MenuPanels::ModeLevel));
    EXPECT_TRUE(shown(m.modespanel)) << "the panel opens on its mode choice";
    EXPECT_FALSE(shown(m.levelspanel));
    load();
    EXPECT_TRUE(shown(MenuPanels::Main));
    EXPECT_FALSE(shown(MenuPanels::ModeLevel));
}

TEST_F(MenuTest, BackFromTheLevelChoiceAfterABattleShowsTheVehicleOnShowWithItsButtons) {
    store(keys::privacypolicy, 1);
    store(keys::weapon, 2);
    store(ownershipKey(2), 1);
    store(keys::Coins, 5000);
    store(keys::Gotolevels, 1);
    MenuManager& m = load();
    backKey();
    EXPECT_TRUE(shown(MenuPanels::Shop));
    EXPECT_TRUE(shown(m.Guns[2]));
    EXPECT_TRUE(shown(m.Selectbtn));
    EXPECT_FALSE(shown(m.Buybtn)) << "an owned vehicle is never offered for sale";
    EXPECT_EQ(m.Gunpricetext->text, "800");
    EXPECT_EQ(stored(keys::Coins), 5000);
}

TEST_F(MenuTest, DecliningThePolicyHidesItForThisVisitOnly) {
    load();
    press("Canvas/PrivacyPanel/Decline");
    EXPECT_FALSE(shown(MenuPanels::Privacy));
    EXPECT_FALSE(has(keys::privacypolicy));
    EXPECT_EQ(w.service<AdSdk>().consentStatus(), 1) << "consent withdrawn";
    press("Canvas/MainPanel/Privacy");
    EXPECT_TRUE(shown(MenuPanels::Privacy)) << "the prompt can be called back";
    press("Canvas/PrivacyPanel/Decline");
    load();
    EXPECT_TRUE(shown(MenuPanels::Privacy)) << "and it returns at the next start";
}

TEST_F(MenuTest, AcceptingThePolicyStoresItAndGrantsConsentAlsoFromAReloadedMenu) {
    load();
    press("Canvas/PrivacyPanel/Decline");
    // A reloaded menu's own manager is a duplicate on its way out; the buttons still reach
    // the manager that lives on.
    load();
    press("Canvas/PrivacyPanel/Accept");
    EXPECT_FALSE(shown(MenuPanels::Privacy));
    EXPECT_EQ(stored(keys::privacypolicy), 1);
    EXPECT_EQ(w.service<AdSdk>().consentStatus(), 4);
    load();
    EXPECT_FALSE(shown(MenuPanels::Privacy));
    EXPECT_FALSE(engineErrors());
}

TEST(MenuExit, YesEndsTheRunAndNoKeepsIt) {
    HostConfig config;
    config.buildList = gameBuildList();
    config.store = ":memory:";
    config.echoLog = false;
    GameHost host(config);
    host.start();
    ASSERT_TRUE(host.step());
    World& world = host.world();
    auto click = [&](const char* path) {
        GameObject* o = world.findByPath(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(world.service<UiService>().click(*o->getComponent<Button>())) << path;
    };
    click("Canvas/MainPanel/Exit");
    EXPECT_TRUE(host.step());
    click("Canvas/ExitPanel/No");
    EXPECT_TRUE(host.step());
    EXPECT_FALSE(world.findByPath("Canvas/ExitPanel")->activeSelf());
    click("Canvas/MainPanel/Exit");
    EXPECT_TRUE(host.step());
    click("Canvas/ExitPanel/Yes");
    EXPECT_FALSE(host.step()) << "the run ends after the frame that quit";
}
