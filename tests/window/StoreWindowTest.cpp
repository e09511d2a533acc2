// The stored settings as the window shows them, in the real binary under Xvfb: a store that
// another running copy holds, by whatever path, is a dialog naming the file in place of the
// game (and exit 2);
// progress that cannot be saved is a notice over the game while it lasts, in the frame and in
// the state dump, and a run that ends with it unsaved exits 3.
#include "WindowHarness.h"

#include "platform/app/window/StoreNotice.h"
#include "platform/core/SqliteSettingsStore.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ts::test::window {
namespace {

using ::testing::HasSubstr;

class StoreWindow : public XvfbGameTest<> {
protected:
    RunResult play(const fs::path& out, const fs::path& store, const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"--store", store.string(),     "--seed",     "1",
                                         "--size",  "800x450",          "--no-vsync", "--msaa",
                                         "0",       "--screenshot-dir", out.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return runGameInXvfb(
            *xvfb_, "800x450x24", args,
            {{"TREADSTORM_ASSETS", (sourceDir() / "assets").string()}, {"XDG_CONFIG_HOME", (out / "config").string()}},
            out / "output.txt", std::chrono::seconds(120));
    }
};

TEST_F(StoreWindow, AStoreAnotherCopyHoldsIsADialogNamingTheFile) {
    fs::path out = outputDir("store-in-use");
    fs::path store = out / "settings.db";
    SqliteSettingsStore holder(store, nullptr);  // this process is the running copy
    holder.setInt("Coins", 900);
    RunResult r = play(out, store, {"--window-frames", "20", "--screenshot-every", "20"});
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr(store.string() + " is in use: another running copy of the game uses it (process " +
                                    std::to_string(getpid()) + ")"));
    Picture p;
    ASSERT_TRUE(p.load(out / "frame-000020.png"));
    // A light panel in the middle of a dark screen, with the blue button low in it.
    EXPECT_GT(p.brightness(300, 130, 500, 160), 200);
    EXPECT_LT(p.brightness(0, 0, 60, 60), 40);
    Rect button = storeDialogButtonRect({800, 450});
    Pixel b = p.at(static_cast<int>(button.min.x) + 6, static_cast<int>(button.center().y));
    EXPECT_GT(b.b, b.r + 60) << "the button is not blue";
    // Nothing was written over the holder's progress.
    EXPECT_EQ(holder.readBack("Coins"), 900);
}

TEST_F(StoreWindow, AStoreReachedThroughALinkWhileAnotherCopyHoldsItIsTheSameDialog) {
    fs::path out = outputDir("store-in-use-through-a-link");
    fs::path store = out / "settings.db";
    SqliteSettingsStore holder(store, nullptr);
    holder.setInt("Coins", 700);
    fs::path link = out / "elsewhere.db";
    fs::create_symlink(store, link);
    RunResult r = play(out, link, {"--window-frames", "20", "--screenshot-every", "20"});
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr(link.string() + " is in use: another running copy of the game uses it (process " +
                                    std::to_string(getpid()) + "); it is the file " + fs::canonical(store).string()));
    Picture p;
    ASSERT_TRUE(p.load(out / "frame-000020.png"));
    EXPECT_GT(p.brightness(300, 130, 500, 160), 200) << "no dialog";
    EXPECT_EQ(holder.readBack("Coins"), 700);
}

TEST_F(StoreWindow, ProgressThatCannotBeSavedIsANoticeOverTheGameAndExitThree) {
    fs::path out = outputDir("store-not-saved");
    std::ofstream(out / "blocker") << "a file where the store's folder should be";
    fs::path store = out / "blocker" / "settings.db";
    RunResult r =
        play(out, store,
             {"--window-frames", "30", "--screenshot-every", "30", "--state-dump", (out / "final.json").string()});
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 3) << r.output;
    // The menu's first write at least (more once the ad network has started).
    EXPECT_THAT(r.output, HasSubstr("Stored settings: could not save "));
    EXPECT_THAT(r.output, HasSubstr(" change(s) to " + store.string()));
    EXPECT_THAT(r.output, HasSubstr("weapon0=1"));
    std::ifstream in(out / "final.json");
    nlohmann::json dump = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(dump.is_discarded());
    EXPECT_EQ(dump.value("notSaved", ""),
              std::string(kNotSavedPrefix) + "its folder is missing and cannot be made (" + store.string() + ")");
    Picture p;
    ASSERT_TRUE(p.load(out / "frame-000030.png"));
    // The red band across the top, behind white text.
    Pixel band = p.at(400 - 200, 12);
    EXPECT_GT(band.r, 100);
    EXPECT_LT(band.g, 60);
    EXPECT_LT(band.b, 60);
}

}  // namespace
}  // namespace ts::test::window
