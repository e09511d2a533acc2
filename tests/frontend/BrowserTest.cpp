// Opening an address in the user's browser: a stand-in opener on PATH records the argument
// vector it was started with, so the tests see exactly what a browser would receive -
// characters a shell would act on arrive as one untouched argument, from the menu's RateUs too
// - and its exit says whether a browser took it. Without a display, without an opener, or for
// an address that would not arrive intact, nothing is started. The game host hands addresses to
// the browser only in a real-time run with a display.
#include "MenuFixture.h"

#include "common/Scenes.h"
#include "platform/app/Browser.h"
#include "platform/app/GameHost.h"
#include "platform/core/Screen.h"
#include "support/TempFolder.h"

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

using namespace ts;
namespace fs = std::filesystem;

namespace {

const std::string kHostile = "https://example.test/a?b=1; $(rm -rf x) & | `rm -rf x` > out 'q' \"d\" \\ * ~";

// Sets or unsets environment variables for one test and puts them back afterwards.
class EnvGuard {
public:
    void set(const char* name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvGuard() {
        for (auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class BrowserTest : public ::testing::Test {
protected:
    ts::test::TempFolder folder{"ts-browser"};
    fs::path dir = folder.path();
    fs::path bin;
    fs::path record;
    fs::path canary;
    EnvGuard env;
    fs::path oldCwd;

    void SetUp() override {
        bin = dir / "bin";
        fs::create_directories(bin);
        record = dir / "argv";
        // What a shell reading the address would delete, in the folder the opener runs in.
        canary = dir / "x";
        fs::create_directories(canary);
        // The stand-in opener: writes its argument count and each argument, NUL-ended.
        std::ofstream script(bin / Browser::kOpener);
        script << "#!/bin/sh\n"
               << "{ printf '%s\\0' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > '" << record.string()
               << ".tmp'\n"
               << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
        script.close();
        fs::permissions(bin / Browser::kOpener, fs::perms::owner_all);
        env.set("PATH", bin.string() + ":/usr/bin:/bin");
        env.set("DISPLAY", ":77");
        env.set("WAYLAND_DISPLAY", std::nullopt);
        oldCwd = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override { fs::current_path(oldCwd); }

    // The arguments the opener got (after its name), once it has written them.
    std::optional<std::vector<std::string>> recorded(double waitSeconds = 10) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
        while (!fs::exists(record)) {
            if (std::chrono::steady_clock::now() > until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::ifstream in(record, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string all = ss.str();
        std::vector<std::string> parts;
        std::size_t at = 0;
        while (at < all.size()) {
            std::size_t end = all.find('\0', at);
            if (end == std::string::npos) break;
            parts.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        if (parts.empty() || parts[0] != std::to_string(parts.size() - 1)) return std::nullopt;
        parts.erase(parts.begin());
        return parts;
    }
};

}  // namespace

TEST_F(BrowserTest, ShellCharactersReachTheOpenerAsOneUntouchedArgument) {
    ASSERT_TRUE(Browser::open(kHostile));
    auto args = recorded();
    ASSERT_TRUE(args.has_value());
    ASSERT_EQ(args->size(), 1u);
    EXPECT_EQ((*args)[0], kHostile);
    EXPECT_TRUE(fs::exists(canary)) << "nothing ran what the address holds";
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// The launch tells how the opener ended: 0 is a browser that took the page, anything else
// (the desktop's opener found none) a failure the menu shows.
TEST_F(BrowserTest, TheLaunchFollowsTheOpenersExit) {
    auto waitFor = [](const std::shared_ptr<UrlLaunch>& l) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (l->state() == UrlLaunch::State::Opening && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return l->state();
    };
    std::shared_ptr<UrlLaunch> fine = Browser::open("https://example.test/ok");
    ASSERT_TRUE(fine);
    EXPECT_EQ(waitFor(fine), UrlLaunch::State::Opened);

    std::ofstream(bin / Browser::kOpener, std::ios::trunc) << "#!/bin/sh\nexit 3\n";
    std::shared_ptr<UrlLaunch> none = Browser::open("https://example.test/none");
    ASSERT_TRUE(none);
    EXPECT_EQ(waitFor(none), UrlLaunch::State::Failed);
}

TEST_F(BrowserTest, TheMenusRateUsReachesTheOpenerUnchanged) {
    test::GameWorld w;
    w.store().setInt(keys::privacypolicy, 1);
    w.service<Screen>().openUrl = Browser::open;
    w.load(menu_test::kMenu);
    w.frame();
    MenuManager* m = w.findObjectOfType<MenuManager>();
    ASSERT_NE(m, nullptr);
    m->Links.details = kHostile;
    ASSERT_TRUE(w.service<UiService>().click(*w.findByPath("Canvas/MainPanel/RateUs")->getComponent<Button>()));
    w.frame();
    auto args = recorded();
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, std::vector<std::string>{kHostile});
    EXPECT_FALSE(w.logged("Open URL: " + kHostile));
    EXPECT_TRUE(fs::exists(canary));
}

TEST_F(BrowserTest, DeclinesWhenTheAddressOrTheDesktopCannotTakeIt) {
    struct Case {
        const char* name;
        std::string url;
        std::optional<std::string> display;
        std::optional<std::string> wayland;
        bool openerOnPath;
    };
    const Case cases[] = {
        {"NoDisplay", "https://example.test/", std::nullopt, std::nullopt, true},
        {"EmptyDisplay", "https://example.test/", "", std::nullopt, true},
        {"NoOpener", "https://example.test/", ":77", std::nullopt, false},
        {"EmptyAddress", "", ":77", std::nullopt, true},
        {"ReadsAsAnOption", "--help", ":77", std::nullopt, true},
        {"CutShortByANul", std::string("https://example.test/\0evil", 26), ":77", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.set("DISPLAY", c.display);
        env.set("WAYLAND_DISPLAY", c.wayland);
        env.set("PATH", c.openerOnPath ? bin.string() + ":/usr/bin:/bin" : (dir / "empty").string());
        EXPECT_FALSE(Browser::open(c.url));
        EXPECT_FALSE(recorded(0.2).has_value()) << "the opener must not have been started";
    }
}

TEST_F(BrowserTest, AWaylandSessionCountsAsADisplay) {
    env.set("DISPLAY", std::nullopt);
    env.set("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_TRUE(Browser::displayAvailable());
    ASSERT_TRUE(Browser::open("https://example.test/w"));
    auto args = recorded();
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, std::vector<std::string>{"https://example.test/w"});
}

TEST_F(BrowserTest, TheHostHandsAddressesToTheBrowserOnlyInARealTimeRunWithADisplay) {
    struct Case {
        const char* name;
        float fixedStep;
        std::optional<std::string> display;
        bool browser;
    };
    const Case cases[] = {
        {"WindowWithDisplay", 0, ":77", true},
        {"WindowWithoutDisplay", 0, std::nullopt, false},
        // Scenarios and headless runs never start a browser, even on a desktop.
        {"FixedStepWithDisplay", 1.f / 60.f, ":77", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.set("DISPLAY", c.display);
        HostConfig config;
        config.buildList = gameBuildList();
        config.store = ":memory:";
        config.echoLog = false;
        config.fixedStep = c.fixedStep;
        config.assets = test::assetsRoot();
        GameHost host(config);
        EXPECT_EQ(static_cast<bool>(host.world().service<Screen>().openUrl), c.browser);
    }
}
