// The two store links: the built-in addresses, the encoding of a query value, and the menu's
// RateUs and More handing their address to the browser hook exactly as set - or, with no
// browser, writing it to the log.
#include "MenuFixture.h"

#include "frontend/StoreLinks.h"
#include "platform/core/Screen.h"

using namespace ts;
using menu_test::MenuTest;

namespace {

// An address no shell may ever see: every one of these characters means something to one.
const std::string kHostile = "https://example.test/a?b=1; $(rm -rf x) & | `id` > out 'q' \"d\" \\ * ~ #";

}  // namespace

TEST(StoreLinks, DefaultsAreTheStorePagesOfThisGameAndItsMaker) {
    StoreLinks links;
    EXPECT_EQ(links.details, "https://play.google.com/store/apps/details?id=com.treadstorm.game");
    EXPECT_EQ(links.developer, "https://play.google.com/store/apps/developer?id=Treadstorm%20Games");
}

TEST(StoreLinks, QueryValuesKeepOnlyUnreservedCharactersAsTheyAre) {
    struct Case {
        const char* value;
        const char* encoded;
    };
    const Case cases[] = {
        {"com.treadstorm.game", "com.treadstorm.game"},
        {"Treadstorm Games", "Treadstorm%20Games"},
        {"A&B=C?D#E", "A%26B%3DC%3FD%23E"},
        {"under_score-dash~tilde", "under_score-dash~tilde"},
        {"100%", "100%25"},
        {"M\xC3\xBCller", "M%C3%BCller"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StoreLinks::encodeQueryValue(c.value), c.encoded) << c.value;
    EXPECT_EQ(StoreLinks::developerPage("https://store.test", "A&B"), "https://store.test/store/apps/developer?id=A%26B");
}

struct LinkCase {
    const char* op;
    const char* button;
    std::string StoreLinks::*address;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.op; }

class StoreLink : public MenuTest, public ::testing::WithParamInterface<LinkCase> {
protected:
    void SetUp() override { store(keys::privacypolicy, 1); }
};

TEST_P(StoreLink, ReachesTheBrowserHookUnchangedAsOneAddress) {
    const LinkCase& c = GetParam();
    MenuManager& m = load();
    EXPECT_EQ(m.Links.*c.address, StoreLinks{}.*c.address) << "the scene keeps the built-in address";
    m.Links.*c.address = kHostile;
    std::vector<std::string> opened;
    w.service<Screen>().openUrl = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    std::size_t mark = w.log().size();
    press(c.button);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], kHostile);
    for (const auto& line : w.log().since(mark)) EXPECT_NE(line.rfind("Open URL: ", 0), 0u) << line;
}

TEST_P(StoreLink, IsWrittenToTheLogWhenNoBrowserTakesIt) {
    const LinkCase& c = GetParam();
    MenuManager& m = load();
    press(c.button);
    EXPECT_TRUE(w.logged("Open URL: " + m.Links.*c.address));
    // A hook that declines (no display, no opener) ends the same way.
    w.service<Screen>().openUrl = [](const std::string&) { return false; };
    std::size_t mark = w.log().size();
    press(c.button);
    auto lines = w.log().since(mark);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Open URL: " + m.Links.*c.address), lines.end());
}

INSTANTIATE_TEST_SUITE_P(Menu, StoreLink,
                         ::testing::Values(LinkCase{"RateUs", "Canvas/MainPanel/RateUs", &StoreLinks::details},
                                           LinkCase{"More", "Canvas/MainPanel/More", &StoreLinks::developer}),
                         [](const auto& info) { return std::string(info.param.op); });
