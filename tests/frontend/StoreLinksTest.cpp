// The two store links: the built-in addresses, the encoding of a query value, which addresses
// count as web addresses, and the menu's RateUs and More handing their address to the browser
// hook exactly as set - or, with no browser, writing it to the log - and saying on screen what
// became of it.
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
    EXPECT_EQ(StoreLinks::developerPage("https://store.test", "A&B"),
              "https://store.test/store/apps/developer?id=A%26B");
}

// Only an http or https address with a host goes to the browser; the scheme's case does not
// matter, and what follows the host is the page's business.
TEST(StoreLinks, AWebAddressIsHttpOrHttpsWithAHost) {
    struct Case {
        std::string url;
        bool web;
    };
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=com.treadstorm.game", true},
        {"http://example.test", true},
        {"HTTPS://EXAMPLE.TEST/", true},
        {"hTTp://example.test:8080/a b?c=d#e", true},
        {kHostile, true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:team@treadstorm.invalid", false},
        {"steam://run/1", false},
        {"ftp://example.test/", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https://?q", false},
        {"https:example.test", false},
        {" https://example.test", false},
        {"https://example.test/a%0AInjected: line", true},
        {"https://example.test/\nInjected: line", false},
        {std::string("https://example.test/\0", 22), false},
        {"https://example.test/\x7F", false},
        {"", false},
        {"httpsx://example.test", false},
    };
    for (const Case& c : cases) EXPECT_EQ(StoreLinks::isWebAddress(c.url), c.web) << c.url;
    EXPECT_EQ(StoreLinks::shown("HTTPS://example.test/a\nb"), "example.test/a?b");
    EXPECT_EQ(StoreLinks::shown("file:///a"), "file:///a");
    EXPECT_EQ(StoreLinks::printable("file:///a\nb"), "file:///a?b");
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
        return std::make_shared<UrlLaunch>();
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
    w.service<Screen>().openUrl = [](const std::string&) { return std::shared_ptr<UrlLaunch>(); };
    std::size_t mark = w.log().size();
    press(c.button);
    auto lines = w.log().since(mark);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Open URL: " + m.Links.*c.address), lines.end());
}

INSTANTIATE_TEST_SUITE_P(Menu, StoreLink,
                         ::testing::Values(LinkCase{"RateUs", "Canvas/MainPanel/RateUs", &StoreLinks::details},
                                           LinkCase{"More", "Canvas/MainPanel/More", &StoreLinks::developer}),
                         [](const auto& info) { return std::string(info.param.op); });

namespace {

// The menu's notice under each way a link can end: the opener still at work, finished with a
// browser, finished without one, no opener at all, or an address that is not a web address.
class LinkOnScreen : public MenuTest {
protected:
    void SetUp() override { store(keys::privacypolicy, 1); }
    std::shared_ptr<UrlLaunch> launch;
    bool hook = true;
    void open() {
        load();
        w.service<Screen>().openUrl = [this](const std::string&) {
            return hook ? (launch = std::make_shared<UrlLaunch>()) : std::shared_ptr<UrlLaunch>();
        };
    }
    GameObject& notice() { return object("Canvas/LinkNotice"); }
    std::string said() { return notice().activeInHierarchy() ? notice().getComponent<Text>()->text : std::string(); }
};

TEST_F(LinkOnScreen, SaysWhereTheLinkWentAndGoesAfterItsSeconds) {
    open();
    const std::string page = "play.google.com/store/apps/details?id=com.treadstorm.game";
    EXPECT_EQ(said(), "");
    press("Canvas/MainPanel/RateUs");
    EXPECT_EQ(said(), std::string(LinkNotice::kOpened) + "\n" + page) << "while the opener works";
    launch->finish(true);
    w.frame();
    EXPECT_EQ(said(), std::string(LinkNotice::kOpened) + "\n" + page);
    const float seconds = notice().getComponent<LinkNotice>()->Seconds;
    w.runSeconds(seconds - 0.5f);
    EXPECT_NE(said(), "");
    w.runSeconds(1);
    EXPECT_EQ(said(), "") << "gone after its seconds";
}

TEST_F(LinkOnScreen, SaysSoWhenNoBrowserCouldBeOpened) {
    open();
    const std::string developer = "play.google.com/store/apps/developer?id=Treadstorm%20Games";
    // The opener started but found no browser to take the page.
    press("Canvas/MainPanel/More");
    launch->finish(false);
    w.frame();
    EXPECT_EQ(said(), std::string(LinkNotice::kNoBrowser) + "\n" + developer);
    // No opener to start at all.
    hook = false;
    press("Canvas/MainPanel/RateUs");
    EXPECT_EQ(said(),
              std::string(LinkNotice::kNoBrowser) + "\nplay.google.com/store/apps/details?id=com.treadstorm.game");
    // Not a web address: refused, with the notice and a log line.
    hook = true;
    launch.reset();
    menu().Links.developer = "file:///etc/passwd";
    press("Canvas/MainPanel/More");
    EXPECT_EQ(launch, nullptr) << "never handed on";
    EXPECT_EQ(said(), LinkNotice::kRefused);
    EXPECT_TRUE(w.logged("Links: not opened, only http and https addresses are: file:///etc/passwd"));
    EXPECT_FALSE(engineErrors());
}

}  // namespace
