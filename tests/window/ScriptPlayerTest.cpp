// The script's sequence played against a small world built in code: waits that hold or run
// out of time, clicks aimed at widgets as a player would make them, holds and glides on the
// unscaled clock, tracking a tagged target, dumps, and the state dump a harness reads.
#include "platform/app/window/EventScript.h"
#include "platform/app/window/Overlays.h"
#include "platform/app/window/ScriptPlayer.h"

#include "platform/adsdk/AdSdk.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/Camera.h"
#include "platform/ui/Widgets.h"
#include "support/TestWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace ts::test {
namespace {

using A = ScriptedEvent::Action;

// A widget laid out from its parent's top-left corner, in canvas units.
GameObject* widget(World& w, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size) {
    GameObject* o = w.createObject(name, parent);
    auto* r = o->addComponent<UiRect>();
    // With both anchors and the pivot at the top left, the position is the distance from the
    // parent's corner and sizeDelta is the size itself. {100, 200} with {200, 100} thus covers 100
    // to 300 across and 200 to 300 down.
    r->anchorMin = r->anchorMax = {0, 0};
    r->pivot = {0, 0};
    r->anchoredPosition = topLeft;
    r->sizeDelta = size;
    return o;
}

// A world at a quarter-second step (exact in binary, so the clock's sums are exact) in the
// scene "Menu", with:
//   Canvas/Menu (hidden)        Canvas/Menu/Play  button at (100, 200) size 200 x 100
//                               Canvas/Menu/Title text "Play"
//   Canvas/HUD                  Canvas/HUD/Count  text " 0 / 1" at (20, 10) size 300 x 40
//   Game                        not a widget
// The drawable is twice the window in each direction, as on a high-density display, so the
// canvas scales by 2 and events land at half the drawable's pixels.
struct Played {
    // The step of every frame. The frame counts in the tests follow from it: one second is four
    // steps.
    TestWorld w{0.25f};
    Vec2 screen{2560, 1440};
    Vec2 window{1280, 720};
    GameObject* canvas = nullptr;
    GameObject* menu = nullptr;
    GameObject* play = nullptr;
    GameObject* hud = nullptr;
    Text* count = nullptr;
    // Empty until load() has parsed a text. It is declared before the player that is built from
    // it, so it is also destroyed after it.
    std::optional<EventScript> script;
    std::optional<ScriptPlayer> player;

    // Builds the tree, hides the menu and runs one frame, so the widgets have been laid out for
    // the drawable before a script looks at them.
    Played() {
        w.setBuildList({{"Menu", ""}, {"Battle", ""}});
        // The loader does nothing, because the objects are made below in code. Loading entry 0 is
        // still needed: it gives the world its scene name, "Menu".
        w.setSceneLoader([](World&, const SceneEntry&) {});
        w.loadSceneNow(0);
        canvas = w.createObject("Canvas");
        canvas->addComponent<Canvas>();
        menu = w.createObject("Menu", canvas);
        play = widget(w, "Play", menu, {100, 200}, {200, 100});
        play->addComponent<Button>();
        widget(w, "Title", menu, {100, 150}, {200, 40})->addComponent<Text>()->text = "Play";
        menu->setActive(false);
        hud = w.createObject("HUD", canvas);
        count = widget(w, "Count", hud, {20, 10}, {300, 40})->addComponent<Text>();
        count->text = " 0 / 1";
        w.createObject("Game");
        w.service<UiService>().setScreenSize(screen);
        w.frame();
    }

    // Parses the text and starts a new player for it. A second call replaces both, so a test can
    // play another script in the same world. The name given here is the one that stands before the
    // line number in error messages.
    void load(const std::string& text) {
        std::string error;
        script = EventScript::parse(text, "play.events", error);
        ASSERT_TRUE(script) << error;
        player.emplace(*script);
    }
    // One frame as the window runs it: the sequence first, then the world's frame.
    StepOutput frame() {
        StepOutput out;
        // The player sees the world as the previous frame left it. A change a test makes between
        // two calls is therefore noticed in the very next one.
        player->frame(w, screen, window, out);
        w.frame();
        return out;
    }
    // Frames until the sequence reports an error or dumps something; how many it took.
    int framesUntilOutput(int limit, StepOutput& out) {
        // Counts from 1, so the result is the number of frames played, the one with the output
        // included.
        for (int i = 1; i <= limit; ++i) {
            out = frame();
            if (!out.error.empty() || !out.dumps.empty()) return i;
        }
        // Cannot be mistaken for a count, so a script that never reports anything fails the
        // caller's comparison.
        return -1;
    }
};

// Keeps only the kinds of the events, in order, so a test can compare a whole frame at once and
// then look at the fields it cares about.
std::vector<A> actions(const StepOutput& out) {
    std::vector<A> v;
    for (auto& e : out.events) v.push_back(e.action);
    return v;
}

TEST(ScriptPlayer, AWaitForAnObjectHoldsUntilItChangesAndTheNextStepsRunInThatFrame) {
    struct Case {
        const char* wait;
        std::function<void(Played&)> change;  // what makes the wait hold
    };
    const Case cases[] = {
        {"wait Canvas/Menu active", [](Played& p) { p.menu->setActive(true); }},
        {"wait Canvas/HUD inactive", [](Played& p) { p.hud->setActive(false); }},
        // the object's own flag is set, but its panel is hidden
        {"wait Canvas/Menu/Play active", [](Played& p) { p.menu->setActive(true); }},
        {"wait Canvas/Later active", [](Played& p) { p.w.createObject("Later", p.canvas); }},
        {"wait Canvas/HUD/Count inactive", [](Played& p) { p.w.destroy(&p.count->gameObject()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        Played p;
        // The tap and the dump must come in the frame in which the wait holds. The last line keeps
        // the script alive for one more frame, so finished() can be seen to turn true only after
        // it.
        p.load(std::string(c.wait) + "\nkey tap Q\ndump shown\nwait frames 1\n");
        // Long enough to see that nothing leaks out early, and far from the wait's default limit.
        for (int i = 0; i < 3; ++i) {
            StepOutput out = p.frame();
            EXPECT_TRUE(out.events.empty());
            EXPECT_TRUE(out.dumps.empty());
            EXPECT_EQ(out.error, "");
        }
        c.change(p);
        p.w.frame();  // a destroy takes effect at the end of a frame
        StepOutput out = p.frame();
        ASSERT_EQ(actions(out), std::vector<A>{A::KeyTap});
        EXPECT_EQ(out.events[0].key, Key::Q);
        EXPECT_EQ(out.events[0].line, 2);
        EXPECT_EQ(out.dumps, std::vector<std::string>{"shown"});
        EXPECT_FALSE(p.player->finished());
        p.frame();
        EXPECT_TRUE(p.player->finished());
    }
}

TEST(ScriptPlayer, AWaitThatDoesNotHoldInTimeStopsTheRunWithItsLine) {
    struct Case {
        const char* wait;
        // The frame in which the limit is exactly reached. For 1 s it is the fifth: the first
        // stands at 0 s and the fifth at 4 x 0.25 = 1 s. For 60 s it is 240 + 1 = 241, and for 2.5
        // s it is 10 + 1 = 11.
        int frames;  // at a quarter second each, counted from the wait's first frame
        const char* error;
    };
    const Case cases[] = {
        {"wait Canvas/Menu active max 1", 5, "waited 1 s in vain: Canvas/Menu is inactive"},
        {"wait Canvas/Menu active", 241, "waited 60 s in vain: Canvas/Menu is inactive"},
        {"wait Canvas/Nowhere active max 1", 5, "waited 1 s in vain: Canvas/Nowhere does not exist"},
        {"wait Canvas/HUD inactive max 2.5", 11, "waited 2.5 s in vain: Canvas/HUD is active"},
        {"wait store Coins >= 50 max 1", 5, "waited 1 s in vain: store Coins is absent, not >= 50"},
        {"wait store Lives == 0 max 1", 5, "waited 1 s in vain: store Lives is 3, not == 0"},
        {"wait text Canvas/HUD/Count \" 1 / 1\" max 1", 5,
         "waited 1 s in vain: Canvas/HUD/Count reads \" 0 / 1\", not \" 1 / 1\""},
        {"wait text Canvas/HUD \"x\" max 1", 5, "waited 1 s in vain: Canvas/HUD has no Text"},
        {"wait text Canvas/Menu/Title \"Play\" max 1", 5, "waited 1 s in vain: Canvas/Menu/Title is not shown"},
        {"wait text Canvas/Gone \"x\" max 1", 5, "waited 1 s in vain: Canvas/Gone does not exist"},
        {"wait scene Battle max 1", 5, "waited 1 s in vain: the scene is Menu, not Battle"},
    };
    // The limit counts the unscaled clock: a paused game runs out just as soon.
    for (float scale : {1.f, 0.f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.wait) + " at time scale " + formatFloat(scale));
            Played p;
            // Gives the store case a value that exists but does not match, beside Coins, which is
            // absent. The error words the two differently.
            p.w.store().setInt("Lives", 3);
            p.w.time().timeScale = scale;
            p.load(std::string("# waits\n") + c.wait + "\nkey tap Q\ndump never\n");
            StepOutput out;
            // One frame more than in the table: when the limit is just reached the wait may still
            // come true, and it fails in the first frame beyond it, at 1.25 s for a limit of 1 s.
            ASSERT_EQ(p.framesUntilOutput(300, out), c.frames + 1);
            EXPECT_EQ(out.error, std::string("play.events:2: ") + c.error);
            EXPECT_TRUE(out.events.empty());
            EXPECT_TRUE(out.dumps.empty());
            EXPECT_TRUE(p.player->finished());
            // Makes several of the awaited conditions true after the failure. The run must stay
            // stopped all the same: neither the tap nor the dump may follow late.
            p.menu->setActive(true);
            p.hud->setActive(false);
            p.w.store().setInt("Coins", 100);
            for (int i = 0; i < 3; ++i) {
                out = p.frame();
                EXPECT_TRUE(out.events.empty());
                EXPECT_TRUE(out.dumps.empty());
                EXPECT_EQ(out.error, "");  // reported once
            }
        }
    }
}

TEST(ScriptPlayer, WaitStoreComparesWithEachOperatorAndAnAbsentValueNeverHolds) {
    struct Case {
        const char* op;
        int miss;
        int hit;
    };
    // Each operator is tried against 5 with a value that just misses and one that holds. For "<="
    // these are 6 and 5, for "<" they are 5 and 4, so the two cannot be confused.
    const Case cases[] = {{"==", 4, 5}, {"!=", 5, 6}, {"<", 5, 4}, {"<=", 6, 5}, {">", 5, 6}, {">=", 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        Played p;
        p.load(std::string("wait store Coins ") + c.op + " 5\ndump held\n");
        // Coins is not in the store yet. Even "!=" must not hold then, although an absent value
        // might be thought to differ from 5.
        EXPECT_TRUE(p.frame().dumps.empty()) << "absent";
        p.w.store().setInt("Coins", c.miss);
        EXPECT_TRUE(p.frame().dumps.empty()) << c.miss;
        p.w.store().setInt("Coins", c.hit);
        EXPECT_EQ(p.frame().dumps, std::vector<std::string>{"held"}) << c.hit;
    }
}

TEST(ScriptPlayer, WaitTextHoldsOnlyForTheExactTextShown) {
    Played p;
    p.load("wait text Canvas/HUD/Count \" 1 / 1\"\ndump read\n");
    EXPECT_TRUE(p.frame().dumps.empty());
    // One space short of the expected text, so no trimming may take place in the comparison.
    p.count->text = "1 / 1";  // without the leading space
    EXPECT_TRUE(p.frame().dumps.empty());
    p.count->text = " 1 / 1";
    // The text is now right but its panel is hidden, so the wait must look at what is shown and
    // not only at the string.
    p.hud->setActive(false);
    EXPECT_TRUE(p.frame().dumps.empty()) << "not shown";
    p.hud->setActive(true);
    EXPECT_EQ(p.frame().dumps, std::vector<std::string>{"read"});
}

TEST(ScriptPlayer, WaitSceneHoldsOnceTheLoadHasTakenEffect) {
    Played p;
    p.load("wait scene Battle\ndump arrived\n");
    EXPECT_TRUE(p.frame().dumps.empty());
    p.w.loadScene("Battle");  // takes effect after the next frame
    // The sequence runs before the world's frame, so it still sees "Menu" here. The load takes
    // effect in that frame, and the next call finds "Battle".
    EXPECT_TRUE(p.frame().dumps.empty());
    EXPECT_EQ(p.frame().dumps, std::vector<std::string>{"arrived"});
}

TEST(ScriptPlayer, ClickOnPressesTheWidgetsCentreInWindowPixelsAndReleasesTheNextFrame) {
    Played p;
    p.menu->setActive(true);
    p.load("# the play button\nclick-on Canvas/Menu/Play\ndump clicked\n");
    // On the drawable the button spans (200, 400) to (600, 600): its centre is (400, 500),
    // which is (200, 250) in the window's pixels.
    StepOutput press = p.frame();
    // The pointer is moved and pressed within one frame, so the button is under it when the press
    // arrives.
    ASSERT_EQ(actions(press), (std::vector<A>{A::MouseMove, A::MouseDown}));
    for (const ScriptedEvent& e : press.events) {
        EXPECT_EQ(e.point, Vec2(200, 250));
        // The event carries its own point, unlike a mouse hold, which acts wherever the pointer
        // is.
        EXPECT_FALSE(e.atMouse);
        EXPECT_EQ(e.line, 2);
    }
    EXPECT_EQ(press.events[1].mouseButton, SDL_BUTTON_LEFT);
    // The step is not over with the press: the following step has to wait for the release.
    EXPECT_TRUE(press.dumps.empty());
    StepOutput release = p.frame();
    ASSERT_EQ(actions(release), std::vector<A>{A::MouseUp});
    EXPECT_EQ(release.events[0].point, Vec2(200, 250));
    EXPECT_EQ(release.events[0].mouseButton, SDL_BUTTON_LEFT);
    EXPECT_EQ(release.dumps, std::vector<std::string>{"clicked"}) << "the next step runs with the release";
    EXPECT_TRUE(p.player->finished());
}

// Each obstacle is tried twice, in a world of its own: once it is taken away and the click follows
// at once, and once it stays until the time runs out and the error names it.
TEST(ScriptPlayer, ClickOnWaitsUntilTheWidgetCanBeClicked) {
    struct Case {
        const char* name;
        std::function<void(Played&)> block;
        std::function<void(Played&)> unblock;
        const char* why;  // in the error when it never can
    };
    const Case cases[] = {
        {"hidden", [](Played& p) { p.menu->setActive(false); }, [](Played& p) { p.menu->setActive(true); },
         "not shown (inactive)"},
        {"under a later button",
         [](Played& p) {
             // Spans 150 to 250 across and 225 to 275 down in canvas units, so it lies over the
             // centre of the play button at (200, 250) without covering all of it.
             widget(p.w, "Cover", p.menu, {150, 225}, {100, 50})->addComponent<Button>();
         },
         [](Played& p) { p.w.findByPath("Canvas/Menu/Cover")->setActive(false); }, "covered by Canvas/Menu/Cover"},
        {"under a canvas sorted above",
         [](Played& p) {
             GameObject* popup = p.w.createObject("Popup");
             // Puts this canvas above the other one, whose sort order is left as it is.
             popup->addComponent<Canvas>()->sortOrder = 1;
             p.w.createObject("Shade", popup)->addComponent<Button>();
         },
         [](Played& p) { p.w.findByPath("Popup")->setActive(false); }, "covered by Popup/Shade"},
        {"button disabled",
         [](Played& p) { p.w.findByPath("Canvas/Menu/Play")->getComponent<Button>()->setEnabled(false); },
         [](Played& p) { p.w.findByPath("Canvas/Menu/Play")->getComponent<Button>()->setEnabled(true); },
         "its button is disabled"},
        {"button not interactable",
         [](Played& p) { p.w.findByPath("Canvas/Menu/Play")->getComponent<Button>()->interactable = false; },
         [](Played& p) { p.w.findByPath("Canvas/Menu/Play")->getComponent<Button>()->interactable = true; },
         "its button is not interactable"},
        {"pointer locked", [](Played& p) { p.w.service<Input>().setCursorLocked(true); },
         [](Played& p) { p.w.service<Input>().setCursorLocked(false); }, "the pointer is locked by the running game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Played p;
            p.menu->setActive(true);
            c.block(p);
            p.load("click-on Canvas/Menu/Play\n");
            // While blocked, the step neither sends an event nor reports an error; it simply tries
            // again in each frame.
            for (int i = 0; i < 3; ++i) {
                StepOutput out = p.frame();
                EXPECT_TRUE(out.events.empty());
                EXPECT_EQ(out.error, "");
            }
            c.unblock(p);
            // The same script goes on without being loaded again, and the click comes in the first
            // frame after the obstacle is gone.
            StepOutput out = p.frame();
            ASSERT_EQ(actions(out), (std::vector<A>{A::MouseMove, A::MouseDown}));
            EXPECT_EQ(out.events[0].point, Vec2(200, 250));
        }
        {
            Played p;
            p.menu->setActive(true);
            c.block(p);
            p.load("click-on Canvas/Menu/Play\ndump never\n");
            StepOutput out;
            // Ten seconds are 40 steps, so frame 41 stands at exactly 10 s and frame 42 is the
            // first beyond the limit.
            EXPECT_EQ(p.framesUntilOutput(100, out), 42) << "10 s by default, then the run stops";
            EXPECT_EQ(out.error, std::string("play.events:1: click-on Canvas/Menu/Play: ") + c.why);
            EXPECT_TRUE(out.events.empty());
            EXPECT_TRUE(p.player->finished());
        }
    }
}

TEST(ScriptPlayer, ClickOnAnObjectThatIsNotThereRunsOutOfTime) {
    struct Case {
        const char* path;
        const char* why;
    };
    const Case cases[] = {
        {"Canvas/Menu/Nothing", "no such object"}, {"Game", "not a widget on screen"},  // below no canvas
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Played p;
        p.load(std::string("click-on ") + c.path + " max 1\n");
        StepOutput out;
        // With a limit of 1 s the fifth frame stands at exactly 1 s, and the sixth is the first
        // beyond it.
        EXPECT_EQ(p.framesUntilOutput(100, out), 6);
        EXPECT_EQ(out.error, std::string("play.events:1: click-on ") + c.path + ": " + c.why);
    }
}

TEST(ScriptPlayer, ALockedPointerDoesNotHoldBackAClickWhileTheGameIsPaused) {
    Played p;
    p.menu->setActive(true);
    p.w.service<Input>().setCursorLocked(true);
    // With the clock stopped the lock no longer counts. With the clock running, the same lock
    // holds a click back until it runs out of time, as the "pointer locked" case above shows.
    p.w.time().timeScale = 0;  // a pause panel over the battle
    p.load("click-on Canvas/Menu/Play\n");
    EXPECT_EQ(actions(p.frame()), (std::vector<A>{A::MouseMove, A::MouseDown}));
}

TEST(ScriptPlayer, TapOnTouchesTheWidgetsCentreWithAFingerEvenWhileTheGameLocksThePointer) {
    Played p;
    p.menu->setActive(true);
    p.w.service<Input>().setCursorLocked(true);  // a running battle: a finger is not held back
    p.load("tap-on Canvas/Menu/Play\ndump tapped\n");
    StepOutput down = p.frame();
    // A finger needs no move first, as it lands on its point; a click sends two events here.
    ASSERT_EQ(actions(down), std::vector<A>{A::TouchDown});
    EXPECT_EQ(down.events[0].point, Vec2(200, 250));
    StepOutput up = p.frame();
    ASSERT_EQ(actions(up), std::vector<A>{A::TouchUp});
    EXPECT_EQ(up.events[0].point, Vec2(200, 250));
    // The release must name the same finger as the press, otherwise the touch that began would
    // never end.
    EXPECT_EQ(up.events[0].finger, down.events[0].finger);
    EXPECT_EQ(up.dumps, std::vector<std::string>{"tapped"});
}

TEST(ScriptPlayer, AWidgetWhoseCentreIsOffTheScreenCannotBeClickedOrTapped) {
    // Both verbs share the rule and the wording, apart from the verb that opens the message.
    for (const char* verb : {"click-on", "tap-on"}) {
        SCOPED_TRACE(verb);
        Played p;
        p.menu->setActive(true);
        // At (1250, 200) canvas units, 200 wide: its centre at 2700 of a 2560-pixel drawable.
        widget(p.w, "Far", p.menu, {1250, 200}, {200, 100})->addComponent<Button>();
        p.load(std::string(verb) + " Canvas/Menu/Far max 1\n");
        StepOutput out;
        EXPECT_EQ(p.framesUntilOutput(100, out), 6);
        EXPECT_EQ(out.error, std::string("play.events:1: ") + verb + " Canvas/Menu/Far: its centre is off the screen");
        EXPECT_TRUE(out.events.empty());
    }
}

TEST(ScriptPlayer, ClickOnWaitsWhileAnAdvertCoversTheWidget) {
    Played p;
    AdSdk& ads = p.w.service<AdSdk>();
    ASSERT_TRUE(ads.start("app"));
    // The SDK does not come up within the call to start(), so the world runs for a while before
    // initialised() is asked. Units are registered only after that.
    p.w.runSeconds(0.5f);
    ASSERT_TRUE(ads.initialised());
    ASSERT_TRUE(ads.registerUnits({"banner1"}, AdFormat::Banner));
    ASSERT_EQ(ads.script("banner", "fill"), "");
    ASSERT_TRUE(ads.requestBanner("banner1", 4, 0, "", ""));  // bottom left
    // Time for the banner to arrive. The next line makes sure it is on screen, since without it
    // the click would not be held back at all.
    p.w.runSeconds(2);
    ASSERT_EQ(ads.presentation().banners.size(), 1u);
    // The button's centre (200, 1400) on the drawable is inside the banner along the bottom.
    widget(p.w, "Bottom", p.canvas, {0, 680}, {200, 40})->addComponent<Button>();
    p.load("click-on Canvas/Bottom max 1\n");
    // The widget itself is active and its centre is on the screen; only the banner stands in the
    // way.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(p.frame().events.empty());
    ASSERT_TRUE(ads.destroyBanner("banner1"));
    // Together with the three frames above this brings the clock to 1 s after the step began. That
    // is exactly its limit, so the click in the next frame is still in time.
    p.w.frame();
    StepOutput out = p.frame();
    ASSERT_EQ(actions(out), (std::vector<A>{A::MouseMove, A::MouseDown}));
    // The centre is at 0 + 100 and 680 + 20 in canvas units, which is (200, 1400) on the drawable
    // and (100, 700) in the window.
    EXPECT_EQ(out.events[0].point, Vec2(100, 700));
}

// A click on the full-screen advert's close control waits for the control to show, then
// presses its centre (in window pixels) and lets go in the next frame; the advert closes.
TEST(ScriptPlayer, ClickOnTheAdvertsCloseControlWaitsUntilItShows) {
    Played p;
    AdSdk& ads = p.w.service<AdSdk>();
    AdNetworkScript phone = AdNetworkScript::phone();
    phone.interstitialGrace = 0;
    // Settings are given before start(), so the network runs with them from the beginning.
    ads.setSettings(phone);
    ASSERT_TRUE(ads.start("app"));
    p.w.runSeconds(0.5f);
    ASSERT_TRUE(ads.registerUnits({"inter1"}, AdFormat::Interstitial));
    ASSERT_TRUE(ads.requestInterstitial("inter1", "", ""));
    p.w.runSeconds(0.5f);
    ASSERT_TRUE(ads.showInterstitial("inter1"));
    p.load("click-on advert-close max 8\n");
    int frames = 0;
    StepOutput out;
    // Ends with the first event. The cap of 40 frames, 10 s, only keeps a script that never clicks
    // from looping for ever.
    while (out.events.empty() && frames < 40) {
        out = p.frame();
        ++frames;
    }
    ASSERT_EQ(actions(out), (std::vector<A>{A::MouseMove, A::MouseDown}));
    // The first call of frame() counts as 1 although no time has passed by then, so the bounds
    // leave some room on either side of 5 s.
    EXPECT_GE(frames * 0.25f, 4.75f) << "pressed only once the control showed, 5 s in";
    EXPECT_LE(frames * 0.25f, 5.5f);
    // The control's place is known in pixels of the drawable, while events are sent in those of
    // the window.
    const Vec2 close = fullScreenCloseRect(p.screen).center() * 0.5f;  // the drawable is twice the window
    EXPECT_EQ(out.events[1].point, close);
    EXPECT_EQ(actions(p.frame()), std::vector<A>{A::MouseUp});

    // Without an advert on screen the step runs out of time, saying why.
    p.load("click-on advert-close max 1\n");
    ASSERT_TRUE(ads.closeFullScreen());
    // Eight frames are enough for a limit of 1 s, which runs out in the sixth.
    for (int i = 0; i < 8 && out.error.empty(); ++i) out = p.frame();
    EXPECT_NE(out.error.find("advert-close: no full-screen advert is on screen"), std::string::npos) << out.error;
}

TEST(ScriptPlayer, WaitSecondsCountsTheUnscaledClock) {
    // Normal speed, half speed and a paused game must all take the same number of frames.
    for (float scale : {1.f, 0.5f, 0.f}) {
        SCOPED_TRACE(scale);
        Played p;
        p.w.time().timeScale = scale;
        // Kept so the paused case can show that the game's clock did not move while the script's
        // wait ran out.
        double gameTime = p.w.time().time;
        p.load("wait seconds 1\ndump after\n");
        StepOutput out;
        EXPECT_EQ(p.framesUntilOutput(20, out), 5) << "begun at the first frame, 1 s later at the fifth";
        if (scale == 0) {
            EXPECT_EQ(p.w.time().time, gameTime) << "the game's own clock stood still";
        }
    }
}

TEST(ScriptPlayer, WaitFramesCountsFramesFromItsStart) {
    Played p;
    p.load("wait frames 3\ndump after\n");
    StepOutput out;
    // Three frames are spent waiting, and the step after it runs in the fourth.
    EXPECT_EQ(p.framesUntilOutput(20, out), 4);
}

TEST(ScriptPlayer, HoldPressesNowAndReleasesAfterItsSecondsOfTheUnscaledClock) {
    struct Case {
        const char* step;
        A down, up;
        int button;
        bool atMouse;
    };
    const Case cases[] = {
        {"hold W 1", A::KeyDown, A::KeyUp, 1, false},
        {"hold mouse right 1", A::MouseDown, A::MouseUp, SDL_BUTTON_RIGHT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Played p;
        // With the game paused, a release that counted game time would never come.
        p.w.time().timeScale = 0;
        p.load(std::string(c.step) + "\ndump released\n");
        StepOutput first = p.frame();
        ASSERT_EQ(actions(first), std::vector<A>{c.down});
        // These frames stand at 0.25, 0.5 and 0.75 s. The fifth stands at 1 s and brings the
        // release, and the next step runs in that same frame.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(p.frame().events.empty());
        StepOutput last = p.frame();
        ASSERT_EQ(actions(last), std::vector<A>{c.up});
        EXPECT_EQ(last.dumps, std::vector<std::string>{"released"});
        // Press and release must match in key or button; a release of another one would leave the
        // first held down.
        for (const ScriptedEvent* e : {&first.events[0], &last.events[0]}) {
            EXPECT_EQ(e->atMouse, c.atMouse);
            if (c.atMouse) {
                EXPECT_EQ(e->mouseButton, c.button);
            } else {
                EXPECT_EQ(e->key, Key::W);
            }
        }
    }
}

TEST(ScriptPlayer, AGlideMovesTheSameMotionTimesFrameTimeAtAnyFrameRate) {
    // Halves of one another and exact in binary, so the sums of the clock stay exact. Two seconds
    // take 4, 8, 16 and 32 motions.
    for (float step : {0.5f, 0.25f, 0.125f, 0.0625f}) {
        SCOPED_TRACE(step);
        Played p;
        p.w.time().fixedStep = step;
        p.load("mouse glide 3 -2 2\ndump done\n");
        int motions = 0;
        StepOutput out;
        for (int i = 0; i < 100 && out.dumps.empty(); ++i) {
            out = p.frame();
            for (const ScriptedEvent& e : out.events) {
                ASSERT_EQ(e.action, A::MouseRel);
                // Each event carries the motion as it is written, not scaled by the frame time.
                // The game gets the same total when it multiplies by the frame time: 3 x 4 x 0.5 =
                // 6 across at the longest step and 3 x 32 x 0.0625 = 6 at the shortest.
                EXPECT_EQ(e.point, Vec2(3, -2));
                ++motions;
            }
        }
        ASSERT_EQ(out.dumps, std::vector<std::string>{"done"});
        EXPECT_TRUE(out.events.empty()) << "the frame the glide ends in moves no more";
        EXPECT_FLOAT_EQ(static_cast<float>(motions) * step, 2.f);
    }
}

TEST(ScriptPlayer, AGlideUntilAnObjectShowsStopsAsItShowsAndFailsIfItNeverDoes) {
    Played p;
    p.load("mouse glide 4 0 2 until Canvas/Menu active\ndump done\n");
    // Well within the 2 s of the glide, so what ends it below is the object and not the time.
    for (int i = 0; i < 3; ++i) {
        StepOutput out = p.frame();
        ASSERT_EQ(out.events.size(), 1u);
        EXPECT_EQ(out.events[0].action, A::MouseRel);
    }
    p.menu->setActive(true);
    StepOutput shown = p.frame();
    EXPECT_TRUE(shown.events.empty()) << "the hand stops the frame it shows";
    EXPECT_EQ(shown.dumps, std::vector<std::string>{"done"});

    // The same kind of glide in a fresh world whose menu is never shown. Running out of time is an
    // error here, while a glide without "until" simply ends.
    Played never;
    never.load("mouse glide 4 0 1 until Canvas/Menu active\ndump done\n");
    StepOutput out;
    for (int i = 0; i < 10 && out.error.empty(); ++i) out = never.frame();
    EXPECT_NE(out.error.find("glided 1 s in vain: Canvas/Menu is inactive"), std::string::npos) << out.error;
    EXPECT_TRUE(out.dumps.empty());
}

TEST(ScriptPlayer, DumpNamesReachTheOutputInOrder) {
    Played p;
    p.load("dump first\nwait frames 1\ndump second\ndump third\n");
    EXPECT_EQ(p.frame().dumps, std::vector<std::string>{"first"});
    // The one frame of waiting is over, and both steps behind it run at once, because a dump takes
    // no time of its own.
    EXPECT_EQ(p.frame().dumps, (std::vector<std::string>{"second", "third"}));
    EXPECT_TRUE(p.player->finished());
    EXPECT_TRUE(p.frame().dumps.empty());
}

TEST(ScriptPlayer, EventStepsAreReplayedAsTheyAreWritten) {
    Played p;
    p.load("key down LeftAlt\nkey tap Return\nwait frames 1\nmouse move 640 360\nscreenshot menu\nquit\n");
    StepOutput one = p.frame();
    ASSERT_EQ(actions(one), (std::vector<A>{A::KeyDown, A::KeyTap}));
    EXPECT_EQ(one.events[0].key, Key::LeftAlt);
    StepOutput two = p.frame();
    // Screenshot and quit are handed out as events like the pointer's move, in the order of the
    // script, and take no frame of their own.
    ASSERT_EQ(actions(two), (std::vector<A>{A::MouseMove, A::Screenshot, A::Quit}));
    EXPECT_EQ(two.events[0].point, Vec2(640, 360));
    EXPECT_EQ(two.events[1].name, "menu");
    EXPECT_EQ(two.events[2].line, 6);
}

// A camera at the origin looking along +z, and an enemy in front of it.
struct Tracked : Played {
    GameObject* enemy = nullptr;
    Tracked() {
        // Left where it was created. Left and right in the keyboard tracking tests are judged from
        // it.
        w.createObject("Camera")->addComponent<Camera>();
        enemy = w.createObject("Enemy");
        enemy->tag = "Enemy";
        // To the right and ahead: 6 across for 10 forward, about 31 degrees off the line of sight.
        enemy->transform().setPosition({6, 0, 10});
    }
};

TEST(ScriptPlayer, TrackingHoldsTheKeyThatTurnsTowardsTheTargetAndLetsGoWhenOff) {
    Tracked p;
    // Tracking goes on in the background while later steps run. The wait on the store keeps the
    // script at its second line until the test sets Done.
    p.load("track tag Enemy keys A D\nwait store Done == 1\ntrack off\ndump off\n");
    StepOutput out = p.frame();
    ASSERT_EQ(actions(out), std::vector<A>{A::KeyDown});
    EXPECT_EQ(out.events[0].key, Key::D) << "the enemy is to the right";
    EXPECT_TRUE(p.frame().events.empty()) << "held, not pressed again";
    p.enemy->transform().setPosition({-6, 0, 10});
    out = p.frame();
    // The old key is let go before the other is pressed, so the two are never down together.
    ASSERT_EQ(actions(out), (std::vector<A>{A::KeyUp, A::KeyDown}));
    EXPECT_EQ(out.events[0].key, Key::D);
    EXPECT_EQ(out.events[1].key, Key::A);
    p.w.store().setInt("Done", 1);
    out = p.frame();
    // Turning tracking off must also release the key it still holds, or the vehicle would go on
    // turning.
    ASSERT_EQ(actions(out), std::vector<A>{A::KeyUp});
    EXPECT_EQ(out.events[0].key, Key::A);
    EXPECT_EQ(out.dumps, std::vector<std::string>{"off"});
    p.enemy->transform().setPosition({6, 0, 10});
    EXPECT_TRUE(p.frame().events.empty()) << "no longer tracking";
}

TEST(ScriptPlayer, AFailedWaitLetsGoOfWhatTheTrackingHolds) {
    Tracked p;
    p.enemy->transform().setPosition({0, 0, 10});  // straight ahead
    p.load("track tag Enemy keys A D fire left 20\nwait Canvas/Nowhere active max 1\n");
    // Straight ahead there is no key to hold, only the fire button.
    ASSERT_EQ(actions(p.frame()), std::vector<A>{A::MouseDown});
    p.enemy->transform().setPosition({6, 0, 10});
    ASSERT_EQ(actions(p.frame()), (std::vector<A>{A::MouseUp, A::KeyDown}));
    StepOutput out;
    // Two frames were played by the checks above, so the fourth from here is the sixth in all, the
    // first beyond the limit of 1 s.
    ASSERT_EQ(p.framesUntilOutput(20, out), 4);
    EXPECT_EQ(out.error, "play.events:2: waited 1 s in vain: Canvas/Nowhere does not exist");
    // The error and the releases come out in the same frame. The run is over after it, so nothing
    // could let go of the key later.
    ASSERT_EQ(actions(out), std::vector<A>{A::KeyUp});
    EXPECT_EQ(out.events[0].key, Key::D);
    EXPECT_TRUE(p.frame().events.empty());
}

TEST(ScriptPlayer, TrackingFiresOnlyAtATargetAheadAndInRange) {
    struct Case {
        Vec3 at;
        const char* step;
        bool fires;
    };
    // The target is 10 away in the cases ahead, which is within 20 and beyond 5. The other two
    // keep the range of 20 and fail by direction alone.
    const Case cases[] = {
        {{0, 0, 10}, "track tag Enemy fire left 20", true},
        {{0, 0, 10}, "track tag Enemy fire left 5", false},    // too far
        {{6, 0, 10}, "track tag Enemy fire left 20", false},   // off to the side
        {{0, 0, -10}, "track tag Enemy fire left 20", false},  // behind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " at z " << c.at.z << ", x " << c.at.x);
        Tracked p;
        p.enemy->transform().setPosition(c.at);
        // Tracking is the only step of the script and must still act in the frame in which it is
        // read.
        p.load(c.step);
        StepOutput out = p.frame();
        if (c.fires) {
            ASSERT_EQ(actions(out), std::vector<A>{A::MouseDown});
            EXPECT_EQ(out.events[0].mouseButton, SDL_BUTTON_LEFT);
            EXPECT_TRUE(out.events[0].atMouse);
        } else {
            EXPECT_TRUE(out.events.empty());
        }
    }
}

TEST(ScriptPlayer, StateDumpListsTheStoreAndEachTextAndButtonWithItsRectWhileShown) {
    Played p;
    p.w.store().setInt("Coins", 120);
    p.w.store().setInt("Lives", 3);
    p.w.time().timeScale = 0.5f;
    nlohmann::json d = nlohmann::json::parse(stateDump(p.w, p.screen));
    EXPECT_EQ(d["scene"], "Menu");
    // Read from the world and not written as a number, as the frames run while setting up are
    // counted too.
    EXPECT_EQ(d["frame"], p.w.time().frameCount);
    EXPECT_EQ(d["timeScale"], 0.5);
    EXPECT_EQ(d["store"], (nlohmann::json{{"Coins", 120}, {"Lives", 3}}));
    nlohmann::json objects = d["objects"];
    // The canvas units (20, 10, 300, 40) times 2, as the rectangle is given in pixels of the
    // drawable.
    EXPECT_EQ(objects["Canvas/HUD/Count"],
              (nlohmann::json{{"active", true}, {"text", " 0 / 1"}, {"rect", {40, 20, 600, 80}}}));
    EXPECT_EQ(objects["Canvas/Menu/Play"], (nlohmann::json{{"active", false}, {"button", true}})) << "hidden: no rect";
    EXPECT_EQ(objects["Canvas/Menu/Title"], (nlohmann::json{{"active", false}, {"text", "Play"}}));
    EXPECT_EQ(objects.size(), 3u) << "only texts and buttons below a canvas: " << objects.dump();

    p.menu->setActive(true);
    p.count->text = " 1 / 1";
    // The size passed here decides the scale. At 1280 x 720 the rectangles equal the canvas units,
    // although the UI service is still set to the larger screen.
    objects = nlohmann::json::parse(stateDump(p.w, {1280, 720}))["objects"];
    EXPECT_EQ(objects["Canvas/Menu/Play"],
              (nlohmann::json{{"active", true}, {"button", true}, {"rect", {100, 200, 200, 100}}}));
    EXPECT_EQ(objects["Canvas/HUD/Count"]["text"], " 1 / 1");
}

// Every character half as wide as its size, a line as high as the size.
class HalfWidthMetrics : public TextMetrics {
public:
    // At 40 pixels five characters measure 100 x 40, which the box expected below is worked out
    // from.
    Vec2 measure(std::string_view text, float size) const override {
        return {0.5f * size * static_cast<float>(text.size()), size};
    }
};

TEST(ScriptPlayer, StateDumpGivenTheFontHasEachTextsBoxAndEachImagesSprite) {
    Played p;
    p.play->addComponent<Image>()->sprite = "button";
    p.menu->setActive(true);
    p.count->fontSize = 20;
    p.count->alignment = TextAlignment::MiddleRight;
    HalfWidthMetrics font;
    nlohmann::json objects = nlohmann::json::parse(stateDump(p.w, p.screen, &font))["objects"];
    // " 0 / 1" is drawn as "0 / 1" (wrapping drops the leading space): 5 characters of 20
    // pixels (the screen is twice the canvas), 40 high, right-aligned in the 600 x 80 rectangle
    // at (40, 20), in its middle.
    EXPECT_EQ(objects["Canvas/HUD/Count"]["textBounds"], (nlohmann::json{540, 40, 100, 40}));
    EXPECT_EQ(objects["Canvas/Menu/Play"]["image"], "button");
    EXPECT_FALSE(objects["Canvas/Menu/Play"].contains("textBounds")) << "no text on it";
    EXPECT_FALSE(nlohmann::json::parse(stateDump(p.w, p.screen))["objects"]["Canvas/HUD/Count"].contains("textBounds"))
        << "without the font, no boxes";
}

}  // namespace
}  // namespace ts::test

namespace ts::test {
namespace {

// The first touch event of that finger in the frame, or null if it did nothing. The pointer leads
// into out.events, so it must be fetched again after out is given a new frame.
const ScriptedEvent* fingerEvent(const StepOutput& out, std::int64_t id) {
    for (const ScriptedEvent& e : out.events)
        if ((e.action == A::TouchDown || e.action == A::TouchMove || e.action == A::TouchUp) && e.finger == id)
            return &e;
    return nullptr;
}

// The last event of that finger in the frame: where it ends up.
const ScriptedEvent* lastFingerEvent(const StepOutput& out, std::int64_t id) {
    // Overwritten at each match, so a finger that lands and moves in one frame is seen where it
    // was moved to.
    const ScriptedEvent* last = nullptr;
    for (const ScriptedEvent& e : out.events)
        if ((e.action == A::TouchDown || e.action == A::TouchMove || e.action == A::TouchUp) && e.finger == id)
            last = &e;
    return last;
}

TEST(ScriptPlayer, TrackingByTouchTurnsWithTheLeftThumbAndLiftsItWhenOff) {
    Tracked p;  // the enemy ahead and to the right
    p.load("track tag Enemy touch\nwait store Done == 1\ntrack off\n");
    const TouchLayout l = touchLayout(p.screen);
    StepOutput out = p.frame();
    // The finger ids tell the parts of the touch tracking apart: 101 is the thumb that drives, 102
    // the one that aims and 103 the one that fires.
    const ScriptedEvent* drive = fingerEvent(out, 101);
    ASSERT_TRUE(drive);
    // Window pixels: half the drawable's. The thumb lands at rest, where the stick is centred...
    Vec2 rest{0.25f * 1280, (1440 - 0.3f * 1440) / 2};
    EXPECT_EQ(drive->action, A::TouchDown);
    EXPECT_NEAR(drive->point.x, rest.x, 0.01f);
    EXPECT_NEAR(drive->point.y, rest.y, 0.01f);
    // ...and in the same frame leans the stick fully right.
    drive = lastFingerEvent(out, 101);
    EXPECT_EQ(drive->action, A::TouchMove);
    // The stick's radius is in pixels of the drawable, so half of it is the full lean in the
    // window.
    EXPECT_NEAR(drive->point.x, rest.x + l.stickRadius / 2, 0.01f);
    EXPECT_NEAR(drive->point.y, rest.y, 0.01f);
    EXPECT_LT(drive->point.x, 640) << "on the left half";
    EXPECT_TRUE(p.frame().events.empty()) << "held where it is, not pressed again";

    p.enemy->transform().setPosition({-6, 0, 10});
    out = p.frame();
    drive = fingerEvent(out, 101);
    ASSERT_TRUE(drive);
    // The thumb slides over to the other side without being lifted, so the stick keeps the centre
    // it got when it landed.
    EXPECT_EQ(drive->action, A::TouchMove);
    EXPECT_NEAR(drive->point.x, rest.x - l.stickRadius / 2, 0.01f) << "now fully left";

    p.enemy->transform().setPosition({0, 0, 10});
    out = p.frame();
    drive = fingerEvent(out, 101);
    ASSERT_TRUE(drive);
    EXPECT_NEAR(drive->point.x, rest.x, 0.01f) << "ahead: the stick back at its centre";

    p.w.store().setInt("Done", 1);
    out = p.frame();
    drive = fingerEvent(out, 101);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->action, A::TouchUp);
    // Letting go must release only what touch tracking had pressed.
    for (const ScriptedEvent& e : out.events) EXPECT_NE(e.action, A::KeyUp) << "no keys were held";
    EXPECT_TRUE(p.frame().events.empty()) << "no longer tracking";
}

TEST(ScriptPlayer, TrackingByTouchAimsWithTheRightThumbAndFiresWithAThirdFinger) {
    Tracked p;
    GameObject* gun = p.w.createObject("Gun");        // at the origin, along +z
    p.enemy->transform().setPosition({0.5f, 0, 10});  // a little to the right, below the gun's height
    // The gun is half a unit above the target and the target half a unit to its right, 10 ahead,
    // so aiming has to correct both ways at once.
    gun->transform().setPosition({0, 0.5f, 0});
    p.load("track tag Enemy touch aim Gun 0 fire touch 20\nwait store Done == 1\ntrack off\n");
    const TouchLayout l = touchLayout(p.screen);
    // Comes to (960, 360), the middle of the window's right half.
    const Vec2 rest{0.75f * 1280, 0.5f * 720};
    StepOutput out = p.frame();
    const ScriptedEvent* aim = fingerEvent(out, 102);
    ASSERT_TRUE(aim);
    EXPECT_EQ(aim->action, A::TouchDown);
    EXPECT_NEAR(glm::length(aim->point - rest), 0, 0.01f) << "the thumb lands where the stick is centred";
    aim = lastFingerEvent(out, 102);
    EXPECT_EQ(aim->action, A::TouchMove);
    EXPECT_GT(aim->point.x, rest.x) << "the stick leans right";
    EXPECT_GT(aim->point.y, rest.y) << "and down the screen, to lower the gun";
    // The lean goes both ways at once, so its length is what must stay within the radius, not each
    // direction by itself.
    EXPECT_LE(glm::length(aim->point - rest), l.stickRadius / 2 + 0.01f) << "within the stick's travel";
    EXPECT_GT(aim->point.x, 640) << "on the right half";
    EXPECT_FALSE(fingerEvent(out, 103)) << "not on target yet";

    // Aimed straight at it: the stick back at its centre and the fire button held.
    gun->transform().setPosition({0.5f, 0, 0});
    out = p.frame();
    aim = fingerEvent(out, 102);
    ASSERT_TRUE(aim);
    EXPECT_NEAR(glm::length(aim->point - rest), 0, 0.01f);
    const ScriptedEvent* fire = fingerEvent(out, 103);
    ASSERT_TRUE(fire);
    EXPECT_EQ(fire->action, A::TouchDown);
    // The fire button's centre is laid out on the drawable and halved for the window, like all
    // points sent.
    EXPECT_EQ(fire->point, l.fireCentre / 2.f);

    p.w.store().setInt("Done", 1);
    out = p.frame();
    // All three fingers have to come up in this one frame, as tracking sends nothing once it is
    // off.
    for (std::int64_t id : {101, 102, 103}) {
        const ScriptedEvent* e = fingerEvent(out, id);
        ASSERT_TRUE(e) << id;
        EXPECT_EQ(e->action, A::TouchUp) << id;
    }
}

TEST(ScriptPlayer, TrackingByTouchLiftsTheThumbsOverAPanelThatStopsTheGame) {
    Tracked p;
    p.load("track tag Enemy touch\n");
    ASSERT_TRUE(fingerEvent(p.frame(), 101));
    // Stops the game as a panel over it does. The tracking step stays on, so only the stopped
    // clock can be the reason for lifting the thumb.
    p.w.time().timeScale = 0;
    StepOutput out = p.frame();
    const ScriptedEvent* drive = fingerEvent(out, 101);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->action, A::TouchUp);
    EXPECT_TRUE(p.frame().events.empty());
    // The script was not loaded again: the same tracking takes up its work, with a fresh touch in
    // place of the one it ended.
    p.w.time().timeScale = 1;
    out = p.frame();
    drive = fingerEvent(out, 101);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->action, A::TouchDown) << "down again once the game runs";
}

}  // namespace
}  // namespace ts::test
