// Every panel of the menu, the battle and the game-over scene at the five window shapes
// (16:9, 4:3, 21:9, 800 x 600 and 540 x 960 upright), measured with the window's own font
// without a window: no text cut off by the window, spilling out of its rectangle or its box,
// or overlapping another text of its layer. The same check runs on the real window's frames
// in WindowShapesTest; this one reaches the panels a scripted player cannot reach quickly
// (failure, completion, the revive offer, time mode, the first-person vehicle).
#include "LayoutCheck.h"

#include "battle/GameController.h"
#include "common/Scenes.h"
#include "common/StoredKeys.h"
#include "frontend/MenuManager.h"
#include "platform/app/window/ImGuiPainter.h"
#include "platform/app/window/ScriptPlayer.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"
#include "support/GameWorld.h"

#include <gtest/gtest.h>

#include <functional>

namespace ts::test::window {
namespace {

struct Shape {
    // Becomes part of the test's name below, where GoogleTest accepts only letters, digits and
    // underscores; "16:9" would be refused, so it is written 16x9.
    const char* name;
    Vec2 size;
};
// GoogleTest finds this by argument lookup and uses it to print the parameter. Without it a
// failing test would show the bytes of the struct.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }
const Shape kShapes[] = {
    {"16x9", {1280, 720}},   {"4x3", {1024, 768}},    {"21x9", {1680, 720}},
    {"800x600", {800, 600}}, {"540x960", {540, 960}},
};

// The font is loaded at the first call and shared by all tests in the process, as each world and
// shape measures with the same one. The painter is held by a plain pointer and stays alive until
// the process ends, so the reference remains valid.
const TextMetrics& windowFont() {
    static ImGuiPainter* painter = [] {
        auto* p = new ImGuiPainter;
        std::string warning;
        p->initFonts(ImGuiPainter::kDefaultFont, warning);
        return p;
    }();
    return *painter;
}

class PanelLayout : public ::testing::TestWithParam<Shape> {
protected:
    GameWorld w;
    // Faults are collected over all the states of a test and reported together, so one bad panel
    // does not hide those after it.
    std::vector<std::string> problems;
    std::vector<std::string> visited;

    // Set before a test loads a scene, so the panels are laid out for this window shape from their
    // first frame.
    void SetUp() override { w.service<UiService>().setScreenSize(GetParam().size); }

    // Runs a frame first, so a panel that was just shown or changed has been laid out, then dumps
    // the world with the window's font and checks the dump. The state's name is passed on to the
    // layout check to mark the messages it returns.
    void check(const std::string& state) {
        w.frame();
        visited.push_back(state);
        Vec2 s = GetParam().size;
        auto dump = nlohmann::json::parse(stateDump(w, s, &windowFont()));
        for (std::string& p : checkTextLayout(dump, s.x, s.y, state)) problems.push_back(std::move(p));
    }
    // Clicks the button through the UI service, without a pointer, and runs a frame for the effect
    // to show. A failed ASSERT leaves only this helper: the test goes on with its next step, so
    // later faults may follow from the first one reported.
    void press(const std::string& path) {
        GameObject* o = w.findByPath(path);
        ASSERT_TRUE(o) << path;
        Button* b = o->getComponent<Button>();
        ASSERT_TRUE(b && w.service<UiService>().click(*b)) << path << " cannot be clicked";
        w.frame();
    }
    // Sets the object's own flag directly, for states that would be slow to reach by playing. The
    // path must exist, because the found object is used at once.
    void show(const std::string& path, bool on = true) { w.findByPath(path)->setActive(on); }
    // Must be the last call of each test: check() only collects, and the faults make the test fail
    // here.
    void report() {
        std::string all;
        for (const std::string& p : problems) all += p + "\n";
        EXPECT_TRUE(problems.empty()) << problems.size() << " problems at " << GetParam().name << ":\n" << all;
    }
};

TEST_P(PanelLayout, MenuPanels) {
    // Long numbers where numbers are shown.
    w.store().setInt(keys::Coins, 9999999);
    // Stored before the scene is loaded, so the menu already finds the long numbers when it
    // starts.
    w.store().setInt(keys::TotalKills, 999999);
    w.store().setInt(keys::Level, 998);
    w.load(Scenes::Menu.index);
    w.frame();
    check("privacy prompt over the main menu");
    press("Canvas/PrivacyPanel/Accept");
    check("main menu");
    press("Canvas/MainPanel/Settings");
    check("settings over the main menu");
    press("Canvas/SettingsPanel/Close");
    press("Canvas/MainPanel/Exit");
    check("exit prompt");
    press("Canvas/ExitPanel/No");
    press("Canvas/MainPanel/Play");
    check("garage, owned and selected");
    // Three steps through the garage, each checked while its vehicle is offered for sale.
    for (int i = 1; i < 4; ++i) {
        press("Canvas/ShopPanel/Next");
        check("garage, vehicle " + std::to_string(i) + " for sale");
    }
    // Taken away only now, so the vehicles above were shown beside the long number of coins and
    // the purchase below is refused.
    w.store().setInt(keys::Coins, 0);
    press("Canvas/ShopPanel/Buy");
    check("garage, not enough coins");
    show("Canvas/VideoError");
    check("garage with the video error");
    // Hidden again so that the next states are checked without it.
    show("Canvas/VideoError", false);
    press("Canvas/ShopPanel/Settings");
    check("settings over the garage");
    press("Canvas/SettingsPanel/Close");
    press("Canvas/ShopPanel/Continue");
    check("modes");
    press("Canvas/ModeLevelPanel/Modes/Normal");
    check("levels");
    show("Canvas/VideoError");
    check("levels with the video error");
    press("Canvas/ModeLevelPanel/Levels/Level1");
    check("loading");
    report();
}

TEST_P(PanelLayout, BattlePanels) {
    struct Visit {
        const char* name;
        std::function<void(PanelLayout&)> setUp;
    };
    // Chosen in the store before loading, as no menu is played through here that would have set
    // it.
    w.store().setInt(keys::normal, 1);
    w.store().setInt(keys::Level, 149);
    w.load(Scenes::Battlefield.index);
    w.frame();
    check("loading");
    GameController* gc = GameController::_instance.get();
    ASSERT_TRUE(gc);
    // The loading screen is checked above; the controls card comes only once the start button is
    // shown, so the world runs until then.
    ASSERT_TRUE(w.runUntil([&] { return gc->Startbtn->activeInHierarchy(); }, 5));
    check("controls card, keyboard");
    // The card was checked for the keyboard already. Switching the device while it is open makes
    // it show the other two, which get a frame to take effect.
    for (InputDevice d : {InputDevice::Gamepad, InputDevice::Touch}) {
        w.input->use(d);
        w.frame();
        check(std::string("controls card, ") + inputDeviceName(d));
    }
    // Space puts the controls card away, so that the start panel can be checked and pressed.
    w.input->tapButton("Space");
    w.runFrames(2);
    check("ready");
    press("Canvas/StartPanel/Startbtn");
    // Written straight into the game for a wide counter; nobody has to be defeated for it.
    gc->Enemieskilled = 123;
    gc->Enemytextfield->text = "123 / 150";
    w.runFrames(5);
    check("battle HUD");
    w.input->tapButton("Fire2");
    w.runFrames(2);
    check("battle HUD with the sight");
    // From here on parts of the HUD are forced on, to see the timer and the advert notice over a
    // full battle HUD.
    show("Canvas/HUD/Timer");
    gc->timerText->text = "100:00";
    check("battle HUD with the timer");
    show("AdManager/AdBreak");
    check("the ad break's notice over the battle HUD");
    show("AdManager/AdBreak", false);
    w.input->tapButton("Pause");
    w.runFrames(2);
    check("pause");
    press("Canvas/PausePanel/Controls");
    check("controls card over the pause panel");
    show("Canvas/ControlsCard", false);
    // The offer comes to a running battle, not over the pause panel.
    w.callOperation(*gc, "Resume");
    w.callOperation(*gc, "SaveLife");
    ASSERT_TRUE(w.findByPath("Canvas/RevivePanel")->activeSelf());
    show("Canvas/RevivePanel/VideoError");
    check("revive offer with its error");
    show("Canvas/RevivePanel", false);
    // Ten digits of coins and kills make the result panels as wide as they are likely to get. They
    // are set before Fail, so the failure and the completion panel both show them.
    gc->Enemieskilled = 2000000;
    w.store().setInt(keys::Coins, 2000000000);
    w.store().setInt(keys::TotalKills, 2000000000);
    w.callOperation(*gc, "Fail");
    check("failure");
    // Hidden so that the completion panel is measured without the failure panel below it.
    show("Canvas/FailPanel", false);
    w.callOperation(*gc, "Complete");
    check("completion");
    report();
}

TEST_P(PanelLayout, FirstPersonAndGameOver) {
    w.store().setInt(keys::normal, 1);
    // This choice puts the player in the first-person vehicle, whose HUD differs from the one in
    // the test above.
    w.store().setInt(keys::weapon, 2);
    w.load(Scenes::Battlefield.index);
    w.frame();
    GameController* gc = GameController::_instance.get();
    ASSERT_TRUE(w.runUntil([&] { return gc->Startbtn->activeInHierarchy(); }, 5));
    w.input->tapButton("Space");
    w.runFrames(2);
    press("Canvas/StartPanel/Startbtn");
    check("first-person battle HUD");
    w.loadSceneNow(2);  // "GameOver", third in the build list
    check("game over");
    report();
}

// Each shape is a test of its own, with names that end in s16x9, s4x3 and so on, so a failure can
// be run again for one shape alone.
INSTANTIATE_TEST_SUITE_P(Shapes, PanelLayout, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& i) { return std::string("s") + i.param.name; });

}  // namespace
}  // namespace ts::test::window
