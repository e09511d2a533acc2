// What the garage says about the vehicle on show, on the real Menu scene: name and role,
// the OWNED and SELECTED badges, the price only while it is for sale, and a buy with too few
// coins flashing the price with "Not enough coins" while the purchase still does nothing.
#include "MenuFixture.h"
#include "frontend/ShopBadges.h"

using namespace ts;
using menu_test::MenuTest;

namespace {

// Each test that needs a coin balance stores it first and then calls open(), which loads the
// scene, so the menu starts with that balance.
class Garage : public MenuTest {
protected:
    void SetUp() override { store(keys::privacypolicy, 1); }
    ShopBadges& open() {
        load();
        press("Canvas/MainPanel/Play");
        w.frame();  // the badges follow after the frame's updates
        ShopBadges* b = object("Canvas/ShopPanel").getComponent<ShopBadges>();
        // Thrown because gtest's ASSERT macros only work in functions that return void, and open()
        // returns a reference.
        if (!b) throw std::runtime_error("no ShopBadges on the shop panel");
        return *b;
    }
    // The badges are right in the frame of the click itself.
    void next() { press("Canvas/ShopPanel/Next"); }
    std::string text(const std::string& path) { return object(path).getComponent<Text>()->text; }
    bool visible(const std::string& path) { return object(path).activeInHierarchy(); }
    Color priceColour() { return menu().Gunpricetext->color; }
};

TEST_F(Garage, EachVehicleShowsItsNameAndRole) {
    open();
    const char* names[] = {"SCOUT", "RANGER", "TROOPER", "BASTION"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Keeps names[i] matched to the vehicle on show. The fourth next() goes from index 3 back
        // to 0, which the check after the loop relies on.
        ASSERT_EQ(menu().Gunindex, i);
        EXPECT_EQ(text("Canvas/ShopPanel/VehicleName"), names[i]);
        EXPECT_FALSE(text("Canvas/ShopPanel/VehicleRole").empty());
        next();
    }
    EXPECT_EQ(text("Canvas/ShopPanel/VehicleName"), "SCOUT") << "wrapped round";
}

TEST_F(Garage, BadgesAndPriceFollowOwnershipAndSelection) {
    // Exactly the price of the second vehicle: one purchase is possible and leaves 0, yet the
    // third still shows its price at the end.
    store(keys::Coins, 300);
    open();
    struct Expect {
        const char* when;
        bool owned, selected, price;
    };
    auto check = [&](const Expect& e) {
        SCOPED_TRACE(e.when);
        EXPECT_EQ(visible("Canvas/ShopPanel/OwnedBadge"), e.owned);
        EXPECT_EQ(visible("Canvas/ShopPanel/SelectedBadge"), e.selected);
        EXPECT_EQ(visible("Canvas/ShopPanel/Price"), e.price);
    };
    check({"the first vehicle, owned and selected from the first start", true, true, false});
    next();
    check({"the second, for sale", false, false, true});
    EXPECT_EQ(menu().Gunpricetext->text, "300") << "the shop's own price text";
    press("Canvas/ShopPanel/Buy");
    // Buying gives ownership only; the SELECTED badge waits for the Select press.
    check({"bought", true, false, false});
    EXPECT_FALSE(visible("Canvas/ShopPanel/Notice"));
    press("Canvas/ShopPanel/Select");
    check({"bought and selected", true, true, false});
    next();
    check({"the third, for sale", false, false, true});
}

TEST_F(Garage, TooFewCoinsFlashesThePriceAndSaysSoWhileTheBuyDoesNothing) {
    // One coin short of the price of 300, the closest balance that must be refused.
    store(keys::Coins, 299);
    ShopBadges& badges = open();
    next();
    Color own = priceColour();
    press("Canvas/ShopPanel/Buy");
    EXPECT_EQ(stored(keys::Coins), 299) << "the purchase still does nothing";
    EXPECT_EQ(stored(ownershipKey(1)), 0);
    EXPECT_TRUE(shown(menu().Buybtn));
    EXPECT_TRUE(visible("Canvas/ShopPanel/Notice"));
    EXPECT_EQ(text("Canvas/ShopPanel/Notice"), "Not enough coins");
    bool flashed = false, restored = false;
    for (int i = 0; i < 30; ++i) {
        w.frame();
        flashed |= priceColour() == badges.FlashColor;
        // Counts only after flashed, or the price's own colour before the first blink could pass
        // for a return to it.
        restored |= flashed && priceColour() == own;
    }
    EXPECT_TRUE(flashed && restored) << "the price blinks";
    // Part of the flash has already gone by in the loop above, so FlashSeconds plus 0.2 seconds
    // leaves room to spare.
    EXPECT_TRUE(w.runUntil([&] { return !visible("Canvas/ShopPanel/Notice"); }, badges.FlashSeconds + 0.2f));
    EXPECT_EQ(priceColour(), own);
    EXPECT_FALSE(badges.flashing());
}

TEST_F(Garage, BrowsingOnOrLeavingEndsTheFlash) {
    store(keys::Coins, 0);
    ShopBadges& badges = open();
    next();
    Color own = priceColour();
    press("Canvas/ShopPanel/Buy");
    // A few frames in, so that the flash is really running when the next press ends it.
    w.runFrames(3);
    ASSERT_TRUE(badges.flashing());
    next();
    EXPECT_FALSE(badges.flashing());
    EXPECT_FALSE(visible("Canvas/ShopPanel/Notice"));
    EXPECT_EQ(priceColour(), own);

    // The third vehicle is on show now, and its refusal starts a new flash for Back to end.
    press("Canvas/ShopPanel/Buy");
    w.runFrames(3);
    ASSERT_TRUE(badges.flashing());
    press("Canvas/ShopPanel/Back");
    EXPECT_FALSE(badges.flashing());
    EXPECT_EQ(priceColour(), own);
}

TEST_F(Garage, EnoughCoinsBuysWithoutTheNotice) {
    // The boundary case: 300 coins against a price of 300 leaves 0, where 299 is refused.
    store(keys::Coins, 300);
    ShopBadges& badges = open();
    next();
    press("Canvas/ShopPanel/Buy");
    EXPECT_EQ(stored(keys::Coins), 0) << "a balance equal to the price buys";
    EXPECT_FALSE(badges.flashing());
    EXPECT_FALSE(visible("Canvas/ShopPanel/Notice"));
}

}  // namespace
