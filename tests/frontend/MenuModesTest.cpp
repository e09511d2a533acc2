// The mode and level choice on the real Menu scene: what each operation writes to the three
// mode flags, free and time modes without their buttons, and the start of a battle - the
// loading panel, the interstitial, and the battle scene one second later.
#include "MenuFixture.h"

#include "ads/AdManager.h"
#include "frontend/MenuPanels.h"

using namespace ts;
using menu_test::MenuTest;

namespace {

// Drives the real menu by its buttons and named operations, then checks the three stored mode
// flags, the panels and the loaded scene. A test seeds the flags with setFlags before openModes
// loads the menu and walks it to the mode choice, then acts and reads them back with flags(). One
// parameter table covers what each operation writes, the other how each mode starts a battle.
struct Flags {
    int normal, arc, timelap;
    bool operator==(const Flags&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "normal " << f.normal << ", arc " << f.arc << ", timelap " << f.timelap;
}

}  // namespace

class Modes : public MenuTest {
protected:
    // Stored before load() runs the menu's first frame; otherwise the privacy panel would be up at
    // the start.
    void SetUp() override { store(keys::privacypolicy, 1); }
    void setFlags(Flags f) {
        store(keys::normal, f.normal);
        store(keys::arc, f.arc);
        store(keys::timelap, f.timelap);
    }
    // A key that was never written reads as 0, the same as a cleared flag.
    Flags flags() { return {stored(keys::normal), stored(keys::arc), stored(keys::timelap)}; }
    void openModes() {
        load();
        press("Canvas/MainPanel/Play");
        press("Canvas/ShopPanel/Continue");
    }
};

struct FlagCase {
    const char* name;
    Flags before;
    const char* op;
    bool withButton;  // for freelevel and timemode: whether their button is set
    Flags after;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name << " (" << c.op << ")"; }

// WithParamInterface adds only the parameter, since Modes already brings the ::testing::Test base.
class ModeFlags : public Modes, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ModeFlags, EachOperationWritesItsFlags) {
    const FlagCase& c = GetParam();
    setFlags(c.before);
    openModes();
    // Cleared after openModes because the references belong to the menu object of the loaded
    // scene. The operation is then called by name, without a button press.
    if (!c.withButton) {
        menu().freebutton = nullptr;
        menu().timebutton = nullptr;
    }
    // SelectLevel is given a level number, the others no argument. The std::string makes this a
    // comparison of text, not of pointers.
    if (std::string(c.op) == "SelectLevel") call(c.op, 2);
    else call(c.op);
    EXPECT_EQ(flags(), c.after);
}

// freelevel without its button still lowers arc, {1, 1, 1} to {1, 0, 1}, while timemode without
// its button writes nothing. PlayLevel leaves normal as it finds it and clears the other two. Row
// names become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Menu, ModeFlags,
                         ::testing::Values(
                             // All three raised to start with, so each row shows what it clears and what it keeps.
                             FlagCase{"normalmodes", {1, 1, 1}, "normalmodes", true, {1, 0, 0}},
                             FlagCase{"freelevel", {1, 1, 1}, "freelevel", true, {0, 1, 0}},
                             FlagCase{"freelevelWithoutItsButton", {1, 1, 1}, "freelevel", false, {1, 0, 1}},
                             FlagCase{"timemode", {1, 1, 1}, "timemode", true, {0, 0, 1}},
                             FlagCase{"timemodeWithoutItsButton", {1, 1, 1}, "timemode", false, {1, 1, 1}},
                             FlagCase{"PlayLevel", {1, 1, 1}, "PlayLevel", true, {1, 0, 0}},
                             FlagCase{"SelectLevel", {1, 1, 1}, "SelectLevel", true, {1, 0, 0}},
                             // After a free or a time battle, PlayLevel without normalmodes leaves no mode at all.
                             FlagCase{"PlayLevelAfterAFreeBattle", {0, 1, 0}, "PlayLevel", true, {0, 0, 0}},
                             FlagCase{"PlayLevelAfterATimeBattle", {0, 0, 1}, "PlayLevel", true, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Normal swaps the mode choice for the level choice inside one panel, so ModeLevel itself stays
// up.
TEST_F(Modes, NormalModeOpensTheLevelChoice) {
    openModes();
    MenuManager& m = menu();
    EXPECT_TRUE(shown(m.modespanel));
    EXPECT_FALSE(shown(m.levelspanel));
    press("Canvas/ModeLevelPanel/Modes/Normal");
    EXPECT_FALSE(shown(m.modespanel));
    EXPECT_TRUE(shown(m.levelspanel));
    EXPECT_TRUE(shown(MenuPanels::ModeLevel));
}

TEST_F(Modes, FreeModeWithoutItsButtonOnlyClearsArcAndStaysPut) {
    setFlags({0, 1, 0});
    openModes();
    menu().freebutton = nullptr;
    call("freelevel");
    EXPECT_EQ(flags(), (Flags{0, 0, 0}));
    EXPECT_TRUE(shown(MenuPanels::ModeLevel));
    EXPECT_FALSE(shown(MenuPanels::Loading));
    // Two seconds is longer than the one-second loading delay, so a battle scheduled by this call
    // would have replaced the menu by now.
    w.runSeconds(2);
    EXPECT_EQ(w.sceneIndex(), menu_test::kMenu);
}

TEST_F(Modes, TimeModeWithoutItsButtonDoesNothing) {
    openModes();
    menu().timebutton = nullptr;
    call("timemode");
    EXPECT_TRUE(shown(MenuPanels::ModeLevel));
    EXPECT_FALSE(shown(MenuPanels::Loading));
    w.runSeconds(2);
    EXPECT_EQ(w.sceneIndex(), menu_test::kMenu);
}

struct StartCase {
    const char* name;
    std::vector<const char*> buttons;
    bool interstitial;
    Flags flags;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class BattleStart : public Modes, public ::testing::WithParamInterface<StartCase> {};

TEST_P(BattleStart, ShowsTheLoadingPanelAndLoadsTheBattleOneSecondLater) {
    const StartCase& c = GetParam();
    openModes();
    // Marked after openModes, so only log lines written from the presses onward are searched.
    std::size_t mark = w.log().size();
    for (const char* b : c.buttons) press(b);
    EXPECT_TRUE(shown(MenuPanels::Loading));
    EXPECT_FALSE(shown(MenuPanels::ModeLevel));
    EXPECT_EQ(flags(), c.flags);
    auto lines = w.log().since(mark);
    bool asked = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("showing interstitial with AdUnit: ", 0) == 0;
    });
    EXPECT_EQ(asked, c.interstitial);

    // The two waits bracket the delay: still the menu after 0.9 s, then the battle within 0.2 s
    // more.
    w.runSeconds(0.9f);
    EXPECT_EQ(w.sceneIndex(), menu_test::kMenu);
    ASSERT_TRUE(w.runUntil([&] { return w.sceneIndex() == menu_test::kBattle; }, 0.2f));
    EXPECT_FALSE(engineErrors());
}

// Normal needs a second press because the first only opens the level choice. Its row alone expects
// an interstitial.
INSTANTIATE_TEST_SUITE_P(Menu, BattleStart,
                         ::testing::Values(StartCase{"Normal",
                                                     {"Canvas/ModeLevelPanel/Modes/Normal",
                                                      "Canvas/ModeLevelPanel/Levels/Level1"},
                                                     true,
                                                     {1, 0, 0}},
                                           StartCase{"Free", {"Canvas/ModeLevelPanel/Modes/Free"}, false, {0, 1, 0}},
                                           StartCase{"Time", {"Canvas/ModeLevelPanel/Modes/Time"}, false, {0, 0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Modes, TheBattleLoadsEvenWhenTheAdvertCannotBeAskedFor) {
    openModes();
    press("Canvas/ModeLevelPanel/Modes/Normal");
    // No ad manager: asking for the interstitial fails, but the load was scheduled first.
    w.destroy(&AdManager::_Instance->gameObject());
    w.frame();
    call("PlayLevel");
    // The logged error shows that the request really failed; the battle must load all the same.
    EXPECT_TRUE(engineErrors());
    EXPECT_TRUE(w.runUntil([&] { return w.sceneIndex() == menu_test::kBattle; }, 1.2f));
}
