// The vehicle shop on the real Menu scene: opening it on the stored selection, browsing with
// wrap-around and the rating bars, the status line, buying with enough and too few
// coins, and selecting - the battle uses the stored selection, not the vehicle on show.
#include "MenuFixture.h"
#include "frontend/MenuPanels.h"

using namespace ts;
using menu_test::MenuTest;

// Plays the shop through its buttons and compares what the player sees (model on show, bars,
// price, Buy or Select) with the stored keys. The stored selection is seeded before open(), which
// loads the menu and enters the shop on that vehicle. Next and Previous change only the vehicle on
// show, Buy spends coins and records ownership, and Select writes the selection that the battle
// later reads. The expected values rest on four vehicles priced 0, 300, 800 and 1500.
class Shop : public MenuTest {
protected:
    void SetUp() override { store(keys::privacypolicy, 1); }
    MenuManager& open() {
        load();
        press("Canvas/MainPanel/Play");
        return menu();
    }
    // The index of the only active showcase model; -1 if none or several.
    int vehicleOnShow() {
        int found = -1;
        auto& guns = menu().Guns;
        for (std::size_t i = 0; i < guns.size(); ++i) {
            if (!guns[i]->activeSelf()) continue;
            // A second active model makes the answer -1: with 1 and 3 both active, found is 1 when
            // 3 is reached. A model left on while browsing thus fails the index check.
            if (found >= 0) return -1;
            found = static_cast<int>(i);
        }
        return found;
    }
    void expectBars(float v) {
        // Without this check an empty list of bars would pass, since the loop would compare
        // nothing.
        ASSERT_FALSE(menu().Weaponsspecs.empty());
        for (auto& bar : menu().Weaponsspecs) EXPECT_FLOAT_EQ(bar->value(), v);
    }
};

TEST_F(Shop, OpensOnTheStoredSelection) {
    store(keys::weapon, 1);
    // Marked before open(), because the lines looked for below are logged while the shop opens.
    std::size_t mark = w.log().size();
    MenuManager& m = open();
    EXPECT_FALSE(shown(MenuPanels::Main));
    EXPECT_TRUE(shown(MenuPanels::Shop));
    EXPECT_TRUE(shown(m.Weapons));
    EXPECT_EQ(vehicleOnShow(), 1);
    expectBars(0.5f);
    EXPECT_EQ(m.Gunpricetext->text, "300");
    EXPECT_TRUE(shown(m.Buybtn)) << "vehicle 1 is not owned yet";
    EXPECT_FALSE(shown(m.Selectbtn));
    // The status line must come directly after "hello". Its value is (index + 1) / vehicles, here
    // (1 + 1) / 4 = 0.5.
    auto lines = w.log().since(mark);
    auto hello = std::find(lines.begin(), lines.end(), "hello");
    ASSERT_NE(hello, lines.end());
    ASSERT_NE(hello + 1, lines.end());
    EXPECT_EQ(*(hello + 1), "index : 1 guns 4 valu 0.5");
}

TEST_F(Shop, BrowsingWrapsAroundBothWaysWithTheBars) {
    MenuManager& m = open();
    // The wrap points and bar values in the table below hold only for four vehicles.
    ASSERT_EQ(m.Guns.size(), 4u);
    struct Step {
        const char* button;
        int index;
        float bar;
        const char* price;
        const char* logLine;
    };
    // With no stored selection the walk starts at vehicle 0. Next from 3 wraps to 0, and Previous
    // from 0 wraps to 3.
    const Step steps[] = {
        {"Next", 1, 0.5f, "300", "index : 1 guns 4 valu 0.5"},
        {"Next", 2, 0.75f, "800", "index : 2 guns 4 valu 0.75"},
        {"Next", 3, 1.f, "1500", "index : 3 guns 4 valu 1"},
        {"Next", 0, 0.25f, "0", "index : 0 guns 4 valu 0.25"},
        {"Previous", 3, 1.f, "1500", "index : 3 guns 4 valu 1"},
        {"Previous", 2, 0.75f, "800", "index : 2 guns 4 valu 0.75"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.button) + " to " + std::to_string(s.index));
        // A new mark for each step: vehicles 2 and 3 are visited twice with the same log line, so
        // the earlier line must not satisfy the later step.
        std::size_t mark = w.log().size();
        press(std::string("Canvas/ShopPanel/") + s.button);
        EXPECT_EQ(m.Gunindex, s.index);
        EXPECT_EQ(vehicleOnShow(), s.index);
        expectBars(s.bar);
        EXPECT_EQ(m.Gunpricetext->text, s.price);
        auto lines = w.log().since(mark);
        EXPECT_NE(std::find(lines.begin(), lines.end(), s.logLine), lines.end());
        // Only vehicle 0 is owned: the others are offered for sale, their price shown.
        EXPECT_EQ(shown(m.Buybtn), s.index != 0);
        EXPECT_EQ(shown(m.Selectbtn), s.index == 0);
    }
}

struct BuyCase {
    const char* name;
    int coins;
    int vehicle;
    bool buys;
    int balance;
};

void PrintTo(const BuyCase& c, std::ostream* os) {
    *os << c.name << " (" << c.coins << " coins, vehicle " << c.vehicle << ")";
}

class Buying : public Shop, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(Buying, PaysThePriceOnlyWhenTheBalanceCoversIt) {
    const BuyCase& c = GetParam();
    store(keys::Coins, c.coins);
    // The shop opens on the stored selection, so Buy acts on this vehicle without any browsing.
    store(keys::weapon, c.vehicle);
    MenuManager& m = open();
    press("Canvas/ShopPanel/Buy");
    EXPECT_EQ(stored(keys::Coins), c.balance);
    EXPECT_EQ(m.Coinstext->text, std::to_string(c.balance));
    EXPECT_EQ(stored(ownershipKey(c.vehicle)), c.buys ? 1 : 0);
    EXPECT_EQ(shown(m.Selectbtn), c.buys);
    EXPECT_EQ(shown(m.Buybtn), !c.buys);
    EXPECT_EQ(stored(keys::weapon), c.vehicle) << "buying does not select";
}

// 300 and 299 coins against a price of 300 pin the limit: an exact balance buys and leaves 0, one
// coin less changes nothing. Vehicle 3 costs 1500, so 2000 leaves 500.
INSTANTIATE_TEST_SUITE_P(Menu, Buying,
                         ::testing::Values(BuyCase{"ExactlyThePrice", 300, 1, true, 0},
                                           BuyCase{"OneCoinShort", 299, 1, false, 299},
                                           BuyCase{"MoreThanEnough", 2000, 3, true, 500},
                                           BuyCase{"Penniless", 0, 2, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shop, SelectingStoresTheVehicleOnShow) {
    store(keys::Coins, 300);
    open();
    press("Canvas/ShopPanel/Next");
    press("Canvas/ShopPanel/Buy");
    // Select is shown only for an owned vehicle, so the purchase has to come first.
    press("Canvas/ShopPanel/Select");
    EXPECT_EQ(stored(keys::weapon), 1);
}

struct RoadCase {
    const char* name;
    bool selectAfterBuying;
    int battleVehicle;
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class ShopToBattle : public Shop, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(ShopToBattle, TheBattleUsesTheStoredSelection) {
    const RoadCase& c = GetParam();
    store(keys::Coins, 300);
    open();
    press("Canvas/ShopPanel/Next");
    press("Canvas/ShopPanel/Buy");
    if (c.selectAfterBuying) press("Canvas/ShopPanel/Select");
    press("Canvas/ShopPanel/Continue");
    press("Canvas/ModeLevelPanel/Modes/Normal");
    press("Canvas/ModeLevelPanel/Levels/Level1");
    // The scene index alone is not enough: the controller must exist before it is read below. The
    // limit of 3 seconds leaves room for the one-second loading delay.
    ASSERT_TRUE(w.runUntil([&] { return w.sceneIndex() == menu_test::kBattle && GameController::_instance; }, 3));
    w.frame();
    EXPECT_EQ(GameController::_instance->PlayerSelected, c.battleVehicle);
    EXPECT_TRUE(GameController::_instance->Players.at(c.battleVehicle)->activeSelf());
}

// Without Select the weapon key is never written, so the battle takes vehicle 0 although vehicle 1
// was bought and on show.
INSTANTIATE_TEST_SUITE_P(Menu, ShopToBattle,
                         ::testing::Values(RoadCase{"BrowsedAndBoughtButNotSelected", false, 0},
                                           RoadCase{"Selected", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The vehicle on show turns slowly, a whole turn in well under a minute, paused game or not.
TEST_F(Shop, TheVehicleOnShowTurnsSlowly) {
    open();
    // This local name hides the fixture's shown() helper for the rest of the test.
    GameObject& shown = *menu().Guns.at(0);
    auto yaw = [&] { return shown.transform().localEulerAngles().y; };
    float before = yaw();
    w.runSeconds(1);
    // remainder brings the difference into -180 to 180, so passing through 360 does no harm: from
    // 350 to 10 the raw difference is -340, the result 20.
    float turned = std::remainder(yaw() - before, 360.f);
    EXPECT_GT(std::abs(turned), 5);
    EXPECT_LT(std::abs(turned), 45);
    // With game time stopped the vehicle must turn as far in a second as before, within one
    // degree.
    w.time().timeScale = 0;
    before = yaw();
    w.runSeconds(1);
    EXPECT_NEAR(std::abs(std::remainder(yaw() - before, 360.f)), std::abs(turned), 1);
}

// A stored selection that names no vehicle of the shop (an edited or older store) is read as
// vehicle 0, with one log line: the shop opens on it, browses, selects and is left as usual.
class ShopFromAStrayIndex : public Shop, public ::testing::WithParamInterface<int> {};

TEST_P(ShopFromAStrayIndex, OpensOnVehicleZeroAndWorks) {
    store(keys::weapon, GetParam());
    MenuManager& m = open();
    EXPECT_EQ(m.Gunindex, 0);
    EXPECT_EQ(vehicleOnShow(), 0);
    // Read from the start of the log, since the stray index may be reported as early as the menu's
    // load.
    auto lines = w.log().since(0);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Stored vehicle ", 0) == 0; }),
              1);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "Stored vehicle " + std::to_string(GetParam()) + " is not one of the 4 vehicles: vehicle 0 is used"),
        lines.end());
    press("Canvas/ShopPanel/Next");
    EXPECT_EQ(vehicleOnShow(), 1);
    press("Canvas/ShopPanel/Previous");
    press("Canvas/ShopPanel/Select");
    // Select has replaced the stray number in the store with the vehicle really on show.
    EXPECT_EQ(stored(keys::weapon), 0);
    press("Canvas/ShopPanel/Continue");
    EXPECT_TRUE(shown(MenuPanels::ModeLevel));
    EXPECT_FALSE(engineErrors());
}

// 4 is the first index past the last vehicle, -1 lies just below the first, and 99 is far outside.
// A test name cannot hold a minus sign, so -1 is named Minus1.
INSTANTIATE_TEST_SUITE_P(Menu, ShopFromAStrayIndex, ::testing::Values(99, -1, 4), [](const auto& info) {
    return info.param < 0 ? "Minus" + std::to_string(-info.param) : std::to_string(info.param);
});
