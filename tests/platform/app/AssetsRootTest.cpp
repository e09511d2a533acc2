// Finding the game's data: $TREADSTORM_ASSETS taken as given (and never silently replaced),
// the installed layout beside bin/, the build tree's link, the order between them, and the
// message naming every place looked at when none holds the data. Layouts are small folders
// made in a temporary folder; the last test runs the search for this very test binary, which
// sits in the build tree beside the link the build writes.
#include "platform/app/AssetsRoot.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ts;

namespace {

class Layout {
public:
    const fs::path& root() const { return folder_.path(); }
    // A folder that holds the game's data (a scenes/ folder), or just an empty folder.
    fs::path data(const std::string& rel) const {
        fs::create_directories(root() / rel / "scenes");
        return root() / rel;
    }
    fs::path folder(const std::string& rel) const {
        fs::create_directories(root() / rel);
        return root() / rel;
    }

private:
    ts::test::TempFolder folder_{"ts-assets"};
};

struct Case {
    const char* name;
    std::vector<std::string> dataFolders;  // made with a scenes/ folder
    std::vector<std::string> emptyFolders;
    std::vector<std::pair<std::string, std::string>> links;  // link -> target, relative to the root
    std::optional<std::string> environment;                  // relative to the root, or "" for set-but-empty
    const char* binaryDir;
    const char* expectFound;  // relative to the root; null: nothing found
    std::vector<std::string> expectInError;
};

class AssetsSearchCases : public ::testing::TestWithParam<Case> {};

TEST_P(AssetsSearchCases, FindsTheDataOrSaysWhereItLooked) {
    const Case& c = GetParam();
    Layout l;
    for (const auto& d : c.dataFolders) l.data(d);
    for (const auto& d : c.emptyFolders) l.folder(d);
    for (const auto& [link, target] : c.links) {
        l.folder(fs::path(link).parent_path().string());
        fs::create_directory_symlink(l.root() / target, l.root() / link);
    }
    std::string env =
        c.environment ? (c.environment->empty() ? std::string() : (l.root() / *c.environment).string()) : "";
    AssetsSearch s = searchAssets(c.environment ? env.c_str() : nullptr, l.root() / c.binaryDir);

    if (c.expectFound) {
        EXPECT_EQ(s.found, l.root() / c.expectFound);
        EXPECT_EQ(s.error(), "");
    } else {
        EXPECT_TRUE(s.found.empty()) << s.found;
        std::string error = s.error();
        EXPECT_NE(error.find("cannot find the game's data"), std::string::npos) << error;
        for (const auto& want : c.expectInError) {
            std::string w = want;
            for (std::size_t at; (at = w.find("ROOT")) != std::string::npos;) w.replace(at, 4, l.root().string());
            EXPECT_NE(error.find(w), std::string::npos) << "no \"" << w << "\" in: " << error;
        }
    }
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Layouts, AssetsSearchCases,
    // clang-format off
    ::testing::Values(
        Case{"Installed", {"usr/share/treadstorm"}, {"usr/bin"}, {}, std::nullopt, "usr/bin",
             "usr/share/treadstorm", {}},
        Case{"InstalledUnderGames", {"usr/share/treadstorm"}, {"usr/games"}, {}, std::nullopt, "usr/games",
             "usr/share/treadstorm", {}},
        Case{"BuildTreeLink", {"src/assets"}, {"src/build"}, {{"src/build/assets", "src/assets"}}, std::nullopt,
             "src/build", "src/build/assets", {}},
        Case{"InstalledBeforeBuildLink", {"p/share/treadstorm", "src/assets"}, {}, {{"p/bin/assets", "src/assets"}},
             std::nullopt, "p/bin", "p/share/treadstorm", {}},
        Case{"EnvironmentWins", {"mine", "usr/share/treadstorm"}, {"usr/bin"}, {}, "mine", "usr/bin", "mine", {}},
        Case{"EmptyEnvironmentIsUnset", {"usr/share/treadstorm"}, {"usr/bin"}, {}, "", "usr/bin",
             "usr/share/treadstorm", {}},
        // The player's folder is used or refused, never swapped for another behind their back.
        Case{"EnvironmentWithoutData", {"usr/share/treadstorm"}, {"usr/bin", "mine"}, {}, "mine", "usr/bin", nullptr,
             {"TREADSTORM_ASSETS is ROOT/mine, which has no scenes/ folder"}},
        Case{"CopyWithoutData", {}, {"lonely/bin"}, {}, std::nullopt, "lonely/bin", nullptr,
             {"looked in ROOT/lonely/share/treadstorm and ROOT/lonely/bin/assets",
              "set TREADSTORM_ASSETS to the folder that holds them"}},
        Case{"ShareFolderWithoutScenes", {}, {"usr/bin", "usr/share/treadstorm/templates"}, {}, std::nullopt, "usr/bin",
             nullptr, {"looked in ROOT/usr/share/treadstorm and ROOT/usr/bin/assets"}},
        Case{"DanglingBuildLink", {}, {"build"}, {{"build/assets", "gone"}}, std::nullopt, "build", nullptr,
             {"ROOT/build/assets"}}),
    // clang-format on
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(AssetsSearch, UnreadableBinaryFolderSaysSo) {
    AssetsSearch s = searchAssets(nullptr, fs::path());
    EXPECT_TRUE(s.found.empty());
    EXPECT_NE(s.error().find("the running binary's folder cannot be read"), std::string::npos) << s.error();
}

// This test binary lives in the build tree: with no TREADSTORM_ASSETS it finds the source
// tree's assets/ through the link the build writes beside it, and a bad one is refused.
TEST(FindAssetsRoot, BuildTreeBinaryFindsTheSourceAssetsThroughTheLink) {
    const char* old = std::getenv("TREADSTORM_ASSETS");
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    unsetenv("TREADSTORM_ASSETS");
    fs::path found = findAssetsRoot();
    EXPECT_EQ(found, runningBinaryDir() / "assets");
    EXPECT_EQ(fs::canonical(found), fs::canonical(fs::path(TS_SOURCE_DIR) / "assets"));

    Layout l;
    setenv("TREADSTORM_ASSETS", l.folder("empty").c_str(), 1);
    EXPECT_THROW(findAssetsRoot(), std::runtime_error);
    if (saved) setenv("TREADSTORM_ASSETS", saved->c_str(), 1);
    else unsetenv("TREADSTORM_ASSETS");
}

}  // namespace
