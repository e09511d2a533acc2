// What the garage says about the vehicle on show, on the real Menu scene: name and role,
// the OWNED and SELECTED badges, and the price, shown for every vehicle and coloured while it
// is out of reach. A buy with too few coins changes nothing on the screen at all. Each role
// agrees with the shop's bars (Weaponsspecs), which show the vehicle's place in the list.
#include "MenuFixture.h"
#include "frontend/ShopBadges.h"
#include "platform/core/Math.h"

#include <algorithm>
#include <cctype>
#include <map>

using namespace ts;
using menu_test::MenuTest;

namespace {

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

    // Everything the screen shows: each object shown, with its texts, pictures and colours.
    std::map<std::string, std::string> screen() {
        std::map<std::string, std::string> out;
        auto colour = [](const Color& c) {
            return formatFloat(c.r) + "," + formatFloat(c.g) + "," + formatFloat(c.b) + "," + formatFloat(c.a);
        };
        auto walk = [&](auto& self, GameObject& o) -> void {
            if (!o.activeInHierarchy()) return;
            std::string& entry = out[o.path()];
            if (const Text* t = o.getComponent<Text>()) entry += "text " + t->text + " " + colour(t->color) + ";";
            if (const Image* im = o.getComponent<Image>())
                entry += "image " + im->sprite + " " + colour(im->color) + ";";
            for (auto& c : o.children()) self(self, *c);
        };
        for (auto& r : w.roots()) walk(walk, *r);
        return out;
    }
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

TEST_F(Garage, BadgesFollowOwnershipAndSelectionAndThePriceIsAlwaysShown) {
    store(keys::Coins, 300);
    open();
    struct Expect {
        const char* when;
        bool owned, selected;
        const char* price;
    };
    auto check = [&](const Expect& e) {
        SCOPED_TRACE(e.when);
        EXPECT_EQ(visible("Canvas/ShopPanel/OwnedBadge"), e.owned);
        EXPECT_EQ(visible("Canvas/ShopPanel/SelectedBadge"), e.selected);
        EXPECT_TRUE(visible("Canvas/ShopPanel/Price"));
        EXPECT_EQ(menu().Gunpricetext->text, e.price);
    };
    check({"the first vehicle, owned and selected from the first start", true, true, "0"});
    next();
    check({"the second, for sale", false, false, "300"});
    press("Canvas/ShopPanel/Buy");
    check({"bought", true, false, "300"});
    press("Canvas/ShopPanel/Select");
    check({"bought and selected", true, true, "300"});
    next();
    check({"the third, for sale", false, false, "800"});
}

// The price says at all times whether the balance reaches it; owned vehicles and prices in
// reach keep the price's own colour.
TEST_F(Garage, APriceOutOfReachShowsItsColourBeforeAnyPress) {
    store(keys::Coins, 800);
    ShopBadges& badges = open();
    Color own = priceColour();
    ASSERT_NE(own, badges.OutOfReachColor);
    struct Case {
        const char* vehicle;
        bool outOfReach;
    };
    const Case cases[] = {{"SCOUT, owned", false},
                          {"RANGER, 300", false},
                          {"TROOPER, 800: exactly the balance", false},
                          {"BASTION, 1500", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        EXPECT_EQ(priceColour(), c.outOfReach ? badges.OutOfReachColor : own);
        w.frame();
        EXPECT_EQ(priceColour(), c.outOfReach ? badges.OutOfReachColor : own) << "it stays";
        next();
    }
    // Spending the coins puts the next price out of reach at once.
    press("Canvas/ShopPanel/Next");  // RANGER
    press("Canvas/ShopPanel/Buy");
    ASSERT_EQ(stored(keys::Coins), 500);
    next();  // TROOPER, 800
    EXPECT_EQ(priceColour(), badges.OutOfReachColor);
}

// A buy with too few coins does nothing else: no message, no flash, nothing on the screen
// changes, then or in the frames after.
TEST_F(Garage, ABuyWithTooFewCoinsChangesNothingOnTheScreen) {
    store(keys::Coins, 299);
    open();
    settleAds();
    next();
    w.runFrames(2);
    const std::map<std::string, std::string> before = screen();
    press("Canvas/ShopPanel/Buy");
    EXPECT_EQ(stored(keys::Coins), 299) << "the purchase does nothing";
    EXPECT_EQ(stored(ownershipKey(1)), 0);
    for (int i = 0; i < 120; ++i) {
        w.frame();
        ASSERT_EQ(screen(), before) << "frame " << i << " after the press";
    }
    EXPECT_FALSE(engineErrors());
}

TEST_F(Garage, EnoughCoinsBuys) {
    store(keys::Coins, 300);
    ShopBadges& badges = open();
    next();
    EXPECT_NE(priceColour(), badges.OutOfReachColor);
    press("Canvas/ShopPanel/Buy");
    EXPECT_EQ(stored(keys::Coins), 0) << "a balance equal to the price buys";
    EXPECT_EQ(stored(ownershipKey(1)), 1);
    EXPECT_TRUE(visible("Canvas/ShopPanel/OwnedBadge"));
}

// The bars show the vehicle's place in the list (a quarter for the first of four, all of
// them for the last), whatever they are labelled; so a role never claims a high or a low
// that its bar says the other way.
TEST_F(Garage, EachRoleAgreesWithItsBars) {
    open();
    struct Claim {
        const char* bar;  // the bar's object
        std::vector<const char*> high, low;
    };
    const Claim claims[] = {
        {"Canvas/ShopPanel/SpecArmour/Bar",
         {"thick-skinned", "heavily armoured", "tough", "sturdy"},
         {"thin-skinned", "fragile", "light armour", "lightly armoured", "exposed"}},
        {"Canvas/ShopPanel/SpecFirepower/Bar",
         {"hard-hitting", "big gun", "devastating", "powerful"},
         {"weak", "light gun", "peashooter"}},
        {"Canvas/ShopPanel/SpecSpeed/Bar", {"quick", "fast", "swift", "nimble"}, {"slow", "sluggish", "lumbering"}},
    };
    for (int i = 0; i < 4; ++i) {
        std::string role = text("Canvas/ShopPanel/VehicleRole");
        std::transform(role.begin(), role.end(), role.begin(), [](unsigned char c) { return std::tolower(c); });
        SCOPED_TRACE(role);
        for (const Claim& c : claims) {
            float bar = object(c.bar).getComponent<Slider>()->value();
            EXPECT_FLOAT_EQ(bar, static_cast<float>(i + 1) / 4);
            for (const char* word : bar <= 0.5f ? c.high : c.low)
                EXPECT_EQ(role.find(word), std::string::npos)
                    << "\"" << word << "\" on a bar at " << bar << " (" << c.bar << ")";
        }
        next();
    }
}

}  // namespace
