// The menu opening on the real Menu scene: the first start with an empty store, the stored
// progress, sound and music states applied at start, the two toggles, values other than 0
// and 1, the pictures of the two toggles, and which buttons play the click (silently while
// sound is off).
#include "MenuFixture.h"

#include "frontend/MenuPanels.h"
#include "platform/serial/SceneFiles.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>

using namespace ts;
using menu_test::MenuTest;

TEST_F(MenuTest, FirstStartWithAnEmptyStore) {
    // Nothing is stored beforehand, so every value checked below is what the menu falls back to
    // when a key is missing.
    MenuManager& m = load();
    EXPECT_TRUE(shown(MenuPanels::Main));
    EXPECT_TRUE(shown(MenuPanels::Privacy)) << "the privacy prompt is up until it is accepted";
    for (int i : {1, 2, 3, 4, 5}) EXPECT_FALSE(shown(i)) << "panel " << i;
    EXPECT_EQ(m.Coinstext->text, "0");
    EXPECT_EQ(m.Killstext->text, "0");
    EXPECT_EQ(soundPicture(), "sound_on");
    EXPECT_TRUE(shown(m.Soundobj));
    EXPECT_TRUE(shown(m.Musicobj));
    EXPECT_EQ(label(0), "1");
    EXPECT_EQ(label(1), "2");
    EXPECT_EQ(m.Gunindex, 0);
    // The one ownership key a first start writes: vehicle 0 belongs to the player without a
    // purchase.
    EXPECT_EQ(stored(ownershipKey(0)), 1);
    EXPECT_FALSE(has(keys::Sound)) << "start only reads the sound state";
    EXPECT_FALSE(shown(m.Weapons));
    EXPECT_FALSE(engineErrors());
}

// One stored state and what the menu must show for it: the integers go into the store, while
// picture, soundOn and musicOn are the expected result.
struct StoredProgress {
    const char* name;
    int coins, kills, level, weapon, sound, music, policy;
    const char* picture;
    bool soundOn, musicOn;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const StoredProgress& c, std::ostream* os) { *os << c.name; }

class StartFromStore : public MenuTest, public ::testing::WithParamInterface<StoredProgress> {};

TEST_P(StartFromStore, ShowsWhatIsStored) {
    const StoredProgress& c = GetParam();
    // All values are stored before load(), because the test is about what the menu reads as it
    // starts.
    store(keys::Coins, c.coins);
    store(keys::TotalKills, c.kills);
    store(keys::Level, c.level);
    store(keys::weapon, c.weapon);
    store(keys::Sound, c.sound);
    store(keys::Music, c.music);
    store(keys::privacypolicy, c.policy);
    MenuManager& m = load();
    EXPECT_EQ(m.Coinstext->text, std::to_string(c.coins));
    EXPECT_EQ(m.Killstext->text, std::to_string(c.kills));
    // The buttons offer the stored level plus one and plus two: Veteran's level 3 gives "4" and
    // "5", MusicOff's level 9 gives "10" and "11".
    EXPECT_EQ(label(0), std::to_string(c.level + 1));
    EXPECT_EQ(label(1), std::to_string(c.level + 2));
    EXPECT_EQ(m.Gunindex, c.weapon);
    // Only a start on vehicle 0 writes its ownership key.
    EXPECT_EQ(has(ownershipKey(0)), c.weapon == 0);
    EXPECT_EQ(shown(MenuPanels::Privacy), c.policy == 0);
    EXPECT_EQ(soundPicture(), c.picture);
    EXPECT_EQ(shown(m.Soundobj), c.soundOn);
    EXPECT_EQ(shown(m.Musicobj), c.musicOn);
}

// The name of each case becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Menu, StartFromStore,
                         ::testing::Values(StoredProgress{"Veteran", 1250, 87, 3, 2, 1, 1, 1, "sound_on", true, true},
                                           StoredProgress{"SoundOff", 40, 2, 0, 0, 0, 1, 0, "sound_off", false, true},
                                           StoredProgress{"MusicOff", 0, 0, 9, 3, 1, 0, 1, "sound_on", true, false},
                                           StoredProgress{"BothOff", 5, 1, 1, 1, 0, 0, 0, "sound_off", false, false},
                                           // Neither 0 nor 1: the scene's own look stays, for sound and for music.
                                           StoredProgress{"OddValues", 0, 0, 0, 0, 7, -1, 1, "sound_on", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The store starts without a Sound key, which counts as on, so the first press switches off, the
// second on and the third off again for the reload.
TEST_F(MenuTest, SoundToggleStoresSwapsThePictureAndSwitchesTheEffects) {
    MenuManager& m = load();
    press("Canvas/MainPanel/Settings");
    press("Canvas/SettingsPanel/Sound");
    EXPECT_EQ(stored(keys::Sound, 1), 0);
    EXPECT_EQ(soundPicture(), "sound_off");
    EXPECT_FALSE(shown(m.Soundobj));
    press("Canvas/SettingsPanel/Sound");
    EXPECT_EQ(stored(keys::Sound, 1), 1);
    EXPECT_EQ(soundPicture(), "sound_on");
    EXPECT_TRUE(shown(m.Soundobj));
    // The state comes back at the next start of the menu.
    press("Canvas/SettingsPanel/Sound");
    load();
    EXPECT_EQ(soundPicture(), "sound_off");
    // Read through menu() because m still refers to the manager from before the second load().
    EXPECT_FALSE(shown(menu().Soundobj));
}

TEST_F(MenuTest, MusicToggleStoresAndSwitchesTheMusicButLeavesItsButton) {
    MenuManager& m = load();
    press("Canvas/MainPanel/Settings");
    // Taken before the first press, so the comparison at the end is with the look the scene gave
    // the button.
    std::string look = m.Musicbtn->getComponent<Image>()->sprite;
    press("Canvas/SettingsPanel/Music");
    EXPECT_EQ(stored(keys::Music, 1), 0);
    EXPECT_FALSE(shown(m.Musicobj));
    // Hiding the object must also stop the music itself, not just take it off the screen.
    EXPECT_FALSE(m.Musicobj->getComponent<AudioSource>()->isPlaying());
    press("Canvas/SettingsPanel/Music");
    EXPECT_EQ(stored(keys::Music, 1), 1);
    EXPECT_TRUE(shown(m.Musicobj));
    EXPECT_EQ(m.Musicbtn->getComponent<Image>()->sprite, look);
}

// The music button looks the same whatever the music's state, from the first frame of a menu
// started with music off or on and after every toggle: every picture on it stays. The sound
// button's picture does follow the sound.
TEST_F(MenuTest, TheMusicButtonKeepsOnePictureWhileTheSoundButtonFollowsTheSound) {
    // Lists the button and everything below it as "path=sprite;", shown objects only. A child
    // picture that is swapped, hidden or brought up therefore changes the string as well.
    auto pictures = [&] {
        std::string all;
        // A lambda cannot name itself, so it gets itself as an argument; the written return type
        // is needed because the recursive call comes before one could be deduced.
        auto walk = [&](auto& self, GameObject& o) -> void {
            if (const Image* im = o.getComponent<Image>(); im && o.activeInHierarchy())
                all += o.path() + "=" + im->sprite + ";";
            for (auto& c : o.children()) self(self, *c);
        };
        // Asks menu() on each call, since every load() in the loop brings a new manager.
        walk(walk, *menu().Musicbtn);
        return all;
    };
    // Filled once, in the pass that starts with music off, and kept for the second pass, so the
    // two starts are compared with each other and not only with their own toggles.
    std::string first;
    for (int music : {0, 1}) {
        SCOPED_TRACE(music);
        store(keys::Music, music);
        load();
        press("Canvas/MainPanel/Settings");
        w.frame();
        if (first.empty()) first = pictures();
        EXPECT_EQ(pictures(), first);
        for (int i = 0; i < 2; ++i) {
            press("Canvas/SettingsPanel/Music");
            w.frame();
            // The first press flips the stored value and the second restores it: starting from 0
            // the store reads 1, then 0.
            EXPECT_EQ(stored(keys::Music), i == 0 ? 1 - music : music);
            EXPECT_EQ(pictures(), first);
        }
    }
    EXPECT_EQ(soundPicture(), "sound_on");
    // The settings panel is still open from the last pass of the loop, so the button can be
    // pressed directly.
    press("Canvas/SettingsPanel/Sound");
    EXPECT_EQ(soundPicture(), "sound_off");
}

TEST_F(MenuTest, ASoundPictureThatNamesNoSpriteIsRefusedWhenTheSceneLoads) {
    ts::test::TempFolder dir("ts-menu");
    std::filesystem::create_directories(dir / "scenes");
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before loadScene reads it.
    std::ofstream(dir / "scenes" / "Menu.json")
        << R"({"objects": [{"name": "Menu", "components": [)"
           R"({"type": "MenuManager", "SoundsImage": ["sound_on", "mute"]}]}]})";
    ts::SceneFiles files(dir.path());
    // Caught by hand rather than with EXPECT_THROW, because the message is checked too.
    try {
        files.loadScene(w, "scenes/Menu.json");
        ADD_FAILURE() << "loaded";
    } catch (const ts::SceneLoadError& e) {
        std::string msg = e.what();
        // The index counts from 0: "sound_on" at [0] is accepted, and the error points at "mute"
        // at [1].
        EXPECT_NE(msg.find("field \"SoundsImage[1]\""), std::string::npos) << msg;
        EXPECT_NE(msg.find("no sprite is named \"mute\""), std::string::npos) << msg;
    }
}

TEST_F(MenuTest, TogglesDoNothingOnStoredValuesOtherThanZeroAndOne) {
    store(keys::Sound, 5);
    store(keys::Music, 2);
    MenuManager& m = load();
    // Runs the manager's operation by name, so no panel has to be opened first. A toggle that
    // computed 1 - value would turn the stored 5 into -4 and the 2 into -1; both must stay.
    call("Sound");
    call("Music");
    EXPECT_EQ(stored(keys::Sound), 5);
    EXPECT_EQ(stored(keys::Music), 2);
    EXPECT_EQ(soundPicture(), "sound_on");
    EXPECT_TRUE(shown(m.Soundobj));
    EXPECT_TRUE(shown(m.Musicobj));
}

struct ClickCase {
    const char* op;
    bool clicks;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.op << (c.clicks ? " (clicks)" : " (silent)"); }

class ClickSound : public MenuTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickSound, PlaysFirstWhereTheButtonSaysSo) {
    store(keys::privacypolicy, 1);
    load();
    // Only the difference counts, so starts made while the menu was loading do not matter.
    int before = clickSource().starts;
    const ClickCase& c = GetParam();
    // These two operations take a number. Another operation with an argument needs its own branch
    // here before it joins the list below.
    if (std::string(c.op) == "SelectLevel") call(c.op, 1);
    else if (std::string(c.op) == "Rewards") call(c.op, 0);
    else call(c.op);
    // Exactly one start, so an operation that played the click twice would fail as well.
    EXPECT_EQ(clickSource().starts - before, c.clicks ? 1 : 0);
}

// Each entry runs on its own newly loaded menu, so no operation depends on the one listed before
// it. The operation's name doubles as the test's name and may appear only once.
INSTANTIATE_TEST_SUITE_P(
    Menu, ClickSound,
    ::testing::Values(ClickCase{"Setting", true}, ClickCase{"Settingback", true}, ClickCase{"Sound", true},
                      ClickCase{"Music", true}, ClickCase{"RateUs", true}, ClickCase{"More", true},
                      ClickCase{"Play", true}, ClickCase{"Nextveh", true}, ClickCase{"Previousveh", true},
                      ClickCase{"Buyweapon", true}, ClickCase{"Selectweapon", true}, ClickCase{"Playweapon", true},
                      ClickCase{"SelectLevel", true}, ClickCase{"PlayLevel", true}, ClickCase{"normalmodes", false},
                      ClickCase{"freelevel", false}, ClickCase{"timemode", false}, ClickCase{"Rewards", false},
                      ClickCase{"ShowPrivacypolicy", false}, ClickCase{"AgreePrivacypolicy", false},
                      ClickCase{"DisAgreePrivacypolicy", false}, ClickCase{"Exit", false}, ClickCase{"ExitNo", false},
                      ClickCase{"Back", false}),
    [](const auto& info) { return std::string(info.param.op); });

TEST_F(MenuTest, TheClickIsSilentWhileSoundIsOff) {
    store(keys::Sound, 0);
    load();
    AudioSource& click = clickSource();
    int before = click.starts;
    call("Setting");
    EXPECT_EQ(click.starts, before);
    // Switching sound back on must not let the silent click sound after the fact.
    call("Sound");
    EXPECT_TRUE(shown(menu().Soundobj));
    EXPECT_FALSE(click.isPlaying());
    call("Settingback");
    // The one new start is Settingback's: neither Setting nor the switch back to on added any.
    EXPECT_EQ(click.starts, before + 1);
    EXPECT_TRUE(click.isPlaying());
}

// A negative stored level (an edited store) reads as 0: the level buttons offer 1 and 2.
TEST_F(MenuTest, ANegativeStoredLevelReadsAsZero) {
    store(keys::Level, -4);
    load();
    // Without the floor at 0 the labels would be -4 + 1 and -4 + 2, that is "-3" and "-2".
    EXPECT_EQ(label(0), "1");
    EXPECT_EQ(label(1), "2");
    EXPECT_EQ(stored(keys::Level), -4) << "the store is left as it is";
}
