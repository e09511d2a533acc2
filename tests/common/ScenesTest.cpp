// The scenes' names, indices and files: the build list in index order, every file present
// in the data folder.
#include "common/Scenes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Holds one scene table against three witnesses: a literal list of names and indices, the files
// under the source tree's assets folder, and the list that gameBuildList() returns. The first test
// proves that an entry's index equals its position in the table, and the last one leans on that
// when it uses the index as a subscript.
TEST(Scenes, TheBuildListIsInIndexOrderWithTheFixedNames) {
    struct Case {
        const char* name;
        int index;
    };
    const Case expected[] = {{"Menu", 0}, {"Battlefield", 1}, {"GameOver", 2}};
    // An assertion that stops the test, because the loop subscripts kBuildList with positions
    // counted from expected.
    ASSERT_EQ(std::size(Scenes::kBuildList), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(Scenes::kBuildList[i].name, expected[i].name);
        EXPECT_EQ(Scenes::kBuildList[i].index, expected[i].index);
        EXPECT_EQ(Scenes::kBuildList[i].index, static_cast<int>(i));
    }
}

TEST(Scenes, EveryFileIsInTheDataFolder) {
    for (const SceneInfo& s : Scenes::kBuildList) {
        std::filesystem::path file = std::filesystem::path(TS_SOURCE_DIR) / "assets" / s.file;
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    }
}

TEST(Scenes, TheEnginesBuildListHoldsTheSameScenesInOrder) {
    const std::vector<ts::SceneEntry> list = gameBuildList();
    ASSERT_EQ(list.size(), std::size(Scenes::kBuildList));
    for (const SceneInfo& s : Scenes::kBuildList) {
        EXPECT_EQ(list[static_cast<std::size_t>(s.index)].name, s.name);
        EXPECT_EQ(list[static_cast<std::size_t>(s.index)].path, s.file);
    }
}

}  // namespace
