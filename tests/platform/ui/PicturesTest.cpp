// Pictures: the sprite catalogue (names, any case), a scene naming a sprite that does not
// exist refused with the file, object and field, and ToggleImage following its object.
#include "UiFixtures.h"
#include "platform/serial/SceneFiles.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ts::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(SpriteCatalogue, KnowsItsNamesInAnyCaseAndNothingElse) {
    EXPECT_TRUE(sprites::known(""));
    EXPECT_TRUE(sprites::known("sound_on"));
    EXPECT_TRUE(sprites::known("Sound_Off"));
    EXPECT_TRUE(sprites::known("MUSIC_OFF"));
    EXPECT_TRUE(sprites::known("Music"));
    // Only whole names match: "music" is known, but adding an underscore makes it unknown. Spaces
    // are neither trimmed nor taken for underscores.
    EXPECT_FALSE(sprites::known("music_"));
    EXPECT_FALSE(sprites::known("sound on"));
    EXPECT_FALSE(sprites::known("sound_on "));
    EXPECT_EQ(sprites::problem("button"), "");
    // The text quotes the name as it was given. The scene test below expects the same words inside
    // the load error.
    EXPECT_THAT(sprites::problem("speaker"), HasSubstr("no sprite is named \"speaker\""));
}

// One scene file in a fresh assets folder, removed afterwards.
class SceneFolder {
public:
    // The folder has to exist before write is called, since an ofstream does not create missing
    // directories.
    SceneFolder() { fs::create_directories(dir_ / "scenes"); }
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before a loader opens the file.
    void write(const std::string& rel, const std::string& text) const { std::ofstream(dir_ / rel) << text; }
    const fs::path& root() const { return dir_.path(); }

private:
    TempFolder dir_{"ts-pictures"};
};

TEST(SpriteCatalogue, ASceneNamingAMissingPictureIsRefusedWithWhereItIs) {
    struct Case {
        const char* component;
        const char* field;
    };
    // Each case has a single bad name. In the two ToggleImage cases the other name is valid, so
    // the error must point at the right field and not just at the component.
    const Case cases[] = {
        {R"({"type": "Image", "sprite": "speaker"})", "field \"sprite\""},
        {R"({"type": "ToggleImage", "onSprite": "speaker", "offSprite": "sound_off"})", "field \"onSprite\""},
        {R"({"type": "ToggleImage", "onSprite": "sound_on", "offSprite": "speaker"})", "field \"offSprite\""},
    };
    for (const Case& k : cases) {
        SceneFolder folder;
        // The component text is spliced into an object "Toggle" below "Canvas", which is why the
        // error is expected to give the path "Canvas/Toggle".
        folder.write("scenes/Bad.json",
                     std::string(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
            "children": [{"name": "Toggle", "components": [)") +
                         k.component + "]}]}]}");
        TestWorld w;
        SceneFiles files(folder.root());
        try {
            files.loadScene(w, "scenes/Bad.json");
            // Reached only when no error was thrown. ADD_FAILURE does not end the test, so the
            // remaining cases still run.
            ADD_FAILURE() << k.component << " loaded";
        } catch (const SceneLoadError& e) {
            std::string msg = e.what();
            EXPECT_THAT(msg, HasSubstr("scenes/Bad.json")) << msg;
            EXPECT_THAT(msg, HasSubstr("object \"Canvas/Toggle\"")) << msg;
            EXPECT_THAT(msg, HasSubstr(k.field)) << msg;
            EXPECT_THAT(msg, HasSubstr("no sprite is named \"speaker\"")) << msg;
        }
        // The canvas object in the file is valid by itself, yet it must not stay either: a load
        // takes in the whole scene or nothing.
        EXPECT_TRUE(w.roots().empty()) << "nothing of the refused file stays";
    }
}

TEST(SpriteCatalogue, KnownNamesInAnyCaseLoad) {
    SceneFolder folder;
    folder.write("scenes/Good.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "Flat", "components": [{"type": "Image"}]},
                     {"name": "Icon", "components": [{"type": "Image", "sprite": "Sound_On"}]}]}]})");
    TestWorld w;
    SceneFiles files(folder.root());
    EXPECT_NO_THROW(files.loadScene(w, "scenes/Good.json"));
}

// The toggle sits beside the Image whose sprite it sets, while the watched object is a separate
// root. Switching the music off therefore leaves the icon itself active.
struct ToggleImageTest : ::testing::Test {
    TestWorld w;
    GameObject* music = w.createObject("Music");
    GameObject* icon = w.createObject("Icon");
    Image* image = icon->addComponent<Image>();
    ToggleImage* toggle = icon->addComponent<ToggleImage>();
    void SetUp() override {
        toggle->watched = music;
        toggle->onSprite = "music_on";
        toggle->offSprite = "music_off";
    }
};

TEST_F(ToggleImageTest, ShowsTheWatchedObjectsStateFromItsFirstFrame) {
    // Switched off before any frame has run, so the first picture must come from the object's
    // actual state and not from an assumed "on".
    music->setActive(false);
    w.frame();
    EXPECT_EQ(image->sprite, "music_off");
    music->setActive(true);
    w.frame();
    EXPECT_EQ(image->sprite, "music_on");
}

TEST_F(ToggleImageTest, AnObjectHiddenByItsParentOrGoneReadsAsOff) {
    GameObject* parent = w.createObject("Audio");
    music->setParent(parent, false);
    w.frame();
    EXPECT_EQ(image->sprite, "music_on");
    // The music object's own flag is not touched here; only its parent goes inactive. The toggle
    // must therefore read the state that takes in the parents.
    parent->setActive(false);
    w.frame();
    EXPECT_EQ(image->sprite, "music_off");
    parent->setActive(true);
    w.frame();
    // Makes sure the picture is back to "on", so the later "off" can only come from the destroyed
    // object.
    ASSERT_EQ(image->sprite, "music_on");
    w.destroy(music);
    // The watched reference now points at a destroyed object, which must read as off. Two frames
    // run first, so the change is not demanded in the very frame of the destroy.
    w.runFrames(2);
    EXPECT_EQ(image->sprite, "music_off");
}

}  // namespace
}  // namespace ts::test
