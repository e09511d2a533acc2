// Buttons: bound operations with and without an argument, in order, only while the button
// is active in the scene, enabled and interactable; clicks arrive in the user-interface
// phase of the next frame; broken calls are logged and do not stop the others.
#include "UiFixtures.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <limits>

namespace ts::test {

// Button calls find an operation by these texts, so they must match the names the tests pass to
// call(). "Pong" is deliberately absent and serves as the unknown operation below.
TS_REGISTER(Recorder, Component) {
    ops("Ping", &Recorder::Ping);
    ops("TakeInt", &Recorder::TakeInt);
    ops("TakeFloat", &Recorder::TakeFloat);
    ops("TakeBool", &Recorder::TakeBool);
    ops("TakeText", &Recorder::TakeText);
    ops("Broken", &Recorder::Broken);
}

namespace {

using Names = std::vector<std::string>;

// A game object with a Recorder, and Canvas/Panel/Start with the button, after one frame.
struct ButtonScene {
    // Members are built in declaration order, and the later initialisers use the earlier ones: the
    // world comes first, then the canvas, the panel under it and the button under that.
    TestWorld w;
    Recorder* rec = w.add<Recorder>("Game");
    Canvas* root = makeCanvas(w);
    GameObject* panel = w.createObject("Panel", &root->gameObject());
    // No recorder is passed here; the tests assign onClick themselves.
    Button* button = makeButton(w, "Start", panel, {0, 0}, {100, 50}, nullptr);
    UiService& ui = w.service<UiService>();

    ButtonScene() { w.frame(); }
};

struct ButtonFixture : ::testing::Test, ButtonScene {};

TEST_F(ButtonFixture, RunsItsCallsInOrderWithAndWithoutArguments) {
    // Arguments travel as a kind and a text, and are converted for the operation: "-42" is
    // recorded as "int -42". An empty string is still an argument and leaves "text " with its
    // trailing space.
    button->onClick = {
        call(rec, "Ping"),
        call(rec, "TakeInt", "int", "-42"),
        call(rec, "TakeFloat", "float", "0.5"),
        call(rec, "TakeBool", "bool", "true"),
        call(rec, "TakeBool", "bool", "false"),
        call(rec, "TakeText", "string", "two words"),
        call(rec, "TakeText", "string", ""),
        call(rec, "TakeInt"),           // no argument for a one-argument operation: its default
        call(rec, "Ping", "int", "3"),  // an argument for an operation without one is unused
    };
    ASSERT_TRUE(ui.click(*button));
    w.frame();
    EXPECT_EQ(rec->names(), (Names{"Ping", "int -42", "float 0.5", "bool true", "bool false", "text two words", "text ",
                                   "int 0", "Ping"}));
    // Neither the missing argument nor the surplus one counts as an error.
    EXPECT_EQ(engineErrors(w.log()), std::vector<std::string>{});
}

TEST_F(ButtonFixture, ClickArrivesInTheUserInterfacePhaseOfTheNextFrame) {
    button->onClick = {call(rec, "Ping")};
    // Read before the click, so the expected delivery frame is this count plus one.
    std::int64_t before = w.time().frameCount;
    ASSERT_TRUE(ui.click(*button));
    EXPECT_TRUE(rec->calls.empty()) << "nothing runs at once";
    w.frame();
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(rec->calls[0].frame, before + 1);
    EXPECT_TRUE(rec->calls[0].afterLateUpdate) << "delivered after the frame's lateUpdate";
    w.frame();
    EXPECT_EQ(rec->calls.size(), 1u) << "one click, one run";
}

// Clicks its button from inside update, as game code might.
class ClickInUpdate : public Component {
    TS_COMPONENT(ClickInUpdate)
public:
    Ref<Button> target;
    bool armed = false;
    // The flag is cleared on each update, even without a target, so arming it once gives at most
    // one click.
    void update() override {
        if (armed && target) world().service<UiService>().click(*target);
        armed = false;
    }
};
TS_REGISTER(ClickInUpdate, Component) {}

TEST_F(ButtonFixture, ClickMadeDuringAFrameWaitsForTheNextOne) {
    button->onClick = {call(rec, "Ping")};
    auto* clicker = w.add<ClickInUpdate>("Clicker");
    clicker->target = button;
    w.frame();  // clicker starts
    clicker->armed = true;
    // The count goes up with the coming frame, in which update makes the click. If it is 5 now,
    // the click is made in frame 6 and delivered in frame 7, not in the user-interface phase of
    // frame 6.
    std::int64_t clickFrame = w.time().frameCount + 1;
    w.frame();
    EXPECT_TRUE(rec->calls.empty());
    w.frame();
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(rec->calls[0].frame, clickFrame + 1);
}

TEST_F(ButtonFixture, ClicksOnlyWhileActiveInTheSceneEnabledAndInteractable) {
    struct Case {
        const char* name;
        void (*prepare)(ButtonScene&);
        // Being accepted does not mean the calls run: a button that is not interactable takes the
        // click, yet its calls stay unrun.
        bool accepted;  // what click() returns
    };
    const Case cases[] = {
        {"active", [](ButtonScene&) {}, true},
        {"object inactive", [](ButtonScene& f) { f.button->gameObject().setActive(false); }, false},
        {"parent panel inactive", [](ButtonScene& f) { f.panel->setActive(false); }, false},
        {"canvas root inactive", [](ButtonScene& f) { f.root->gameObject().setActive(false); }, false},
        {"component disabled", [](ButtonScene& f) { f.button->setEnabled(false); }, false},
        {"not interactable", [](ButtonScene& f) { f.button->interactable = false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own scene, because prepare leaves the button or its parents
        // changed.
        ButtonScene f;
        f.button->onClick = {call(f.rec, "Ping")};
        c.prepare(f);
        EXPECT_EQ(f.ui.click(*f.button), c.accepted);
        // Two frames, so a click delivered late or twice would show in the count.
        f.w.runFrames(2);
        bool shouldRun = std::string(c.name) == "active";
        EXPECT_EQ(f.rec->calls.size(), shouldRun ? 1u : 0u);
        // Must follow the count above, since a direct run of the active button can add another
        // Ping.
        EXPECT_EQ(f.button->runClick(), shouldRun) << "a direct run follows the same rule";
    }
}

TEST_F(ButtonFixture, HiddenBeforeDeliveryTheClickDoesNothing) {
    button->onClick = {call(rec, "Ping")};
    ASSERT_TRUE(ui.click(*button));
    // The click was already accepted, so this shows that the button's state is checked again on
    // delivery.
    panel->setActive(false);  // the panel closes before the next frame
    w.frame();
    EXPECT_TRUE(rec->calls.empty());
}

TEST_F(ButtonFixture, ACallThatHidesTheButtonStillLetsTheLaterCallsRun) {
    rec->hideOnPing = panel;
    // Whether the button may run is decided once for the click, not before each call; otherwise
    // hiding the panel in Ping would drop TakeInt.
    button->onClick = {call(rec, "Ping"), call(rec, "TakeInt", "int", "7")};
    ASSERT_TRUE(ui.click(*button));
    w.frame();
    EXPECT_EQ(rec->names(), (Names{"Ping", "int 7"}));
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(ButtonFixture, BrokenCallsAreLoggedAndTheNextCallStillRuns) {
    struct Case {
        const char* name;
        ButtonCall broken;
        const char* logged;  // part of the engine error line
    };
    // A call bound to a component whose object has since been destroyed.
    auto* gone = w.add<Recorder>("Gone");
    // Bound while the component is still alive; the destroy and the frame after it leave the call
    // with a dead target.
    ButtonCall toGone = call(gone, "Ping");
    w.destroy(&gone->gameObject());
    w.frame();
    // The failures arise at different stages: finding the target, finding the operation, parsing
    // the text, and running it. Parsing must use up the whole text, so "3x" fails, and kinds are
    // case-sensitive, so "Int" is unknown. "string" is a valid kind, so "one" fails only when the
    // operation needs a number.
    const Case cases[] = {
        {"missing target", toGone, "target of Ping is missing"},
        {"unknown operation", call(rec, "Pong"), "Recorder has no operation named \"Pong\""},
        {"int with trailing text", call(rec, "TakeInt", "int", "3x"), "argument \"3x\" is not an int"},
        {"int out of range", call(rec, "TakeInt", "int", "99999999999"), "is not an int"},
        {"float that is not a number", call(rec, "TakeFloat", "float", "nan"), "is not a finite float"},
        {"bool spelled otherwise", call(rec, "TakeBool", "bool", "yes"), "is not a bool"},
        {"unknown kind", call(rec, "TakeInt", "Int", "1"), "argument kind \"Int\" is not one of"},
        {"text to a number", call(rec, "TakeInt", "string", "one"), "operation argument is not a number"},
        {"operation fails inside", call(rec, "Broken"), "missing or has been destroyed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->calls.clear();
        // Marks the end of the log so that only this case's lines are counted; exactly one is
        // expected.
        std::size_t mark = w.log().size();
        button->onClick = {c.broken, call(rec, "Ping")};
        ASSERT_TRUE(ui.click(*button));
        w.frame();
        EXPECT_EQ(rec->names(), (Names{"Ping"}));
        auto lines = w.log().since(mark);
        ASSERT_EQ(lines.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(lines[0].rfind("Engine error: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
}

TEST_F(ButtonFixture, ScriptedInputClickOnAWidgetReachesItsButton) {
    button->onClick = {call(rec, "Ping")};
    Input& in = w.service<Input>();
    in.scripted().clickOn(button->gameObject());  // the object, as a player points at it
    in.scripted().clickOn(*button);               // or the button itself
    // Both scripted clicks are delivered in this one frame and are not merged, hence two Pings.
    w.frame();
    EXPECT_EQ(rec->names(), (Names{"Ping", "Ping"}));
    EXPECT_TRUE(rec->calls[0].afterLateUpdate);
}

// Something the device shows over the game (a full-screen advert) suspends the world.
class Cover : public Service {
public:
    explicit Cover(World&) {}
    bool suspendsWorld() const override { return up; }
    bool up = false;
};

TEST_F(ButtonFixture, UnderAFullScreenAdvertNoClickIsTakenAndNoneQueuedBeforeArrives) {
    button->onClick = {call(rec, "Ping")};
    auto& cover = w.service<Cover>();
    ASSERT_TRUE(ui.click(*button));  // on its way when the advert comes up
    cover.up = true;
    EXPECT_FALSE(ui.click(*button));
    EXPECT_FALSE(ui.clickAt({50, 25}));
    // The click queued before the cover came up is dropped, not held back: it arrives neither in
    // these frames nor in the two after the cover is gone.
    w.runFrames(3);
    cover.up = false;
    w.runFrames(2);
    EXPECT_TRUE(rec->calls.empty());
    EXPECT_EQ(ui.queuedClicks(), 0u);
    // The suspension leaves nothing behind: a new click is accepted and runs as usual.
    ASSERT_TRUE(ui.click(*button));
    w.frame();
    EXPECT_EQ(rec->names(), Names{"Ping"});
}

// Does not use the fixture, whose ui member asks for the service itself and would hide whether the
// button does so.
TEST(ButtonService, PlayersClicksReachButtonsWithoutTheServiceMadeByHand) {
    TestWorld w;
    Input& in = w.service<Input>();
    auto* rec = w.add<Recorder>("Game");
    Canvas* root = makeCanvas(w);
    makeButton(w, "Start", &root->gameObject(), {0, 0}, {100, 50}, rec);
    // Uses findService, which can return null when there is no such service, so the lookup does
    // not bring about what it checks.
    ASSERT_NE(w.findService<UiService>(), nullptr) << "the button woke and asked for it";
    in.scripted().clickAt({50, 25});
    w.frame();
    EXPECT_EQ(rec->names(), (Names{"Ping"}));
}

}  // namespace
}  // namespace ts::test
