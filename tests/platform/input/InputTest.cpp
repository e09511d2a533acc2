// The virtual input: pressed and released edges per frame, taps, held axes, how several
// sources combine, clicks, key names, and the pointer lock freed by a scene load.
#include "platform/input/Input.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace ts::test {
namespace {

// One control's state in one frame. The defaulted comparison covers all three flags, so a stray
// edge fails a test even when `held` is right.
struct Edge {
    bool held, down, up;
    bool operator==(const Edge&) const = default;
};

// Lets a failed EXPECT_EQ print the flags by name; without it gtest would fall back to dumping the
// struct's bytes. It has to sit in Edge's own namespace to be found by argument lookup.
std::ostream& operator<<(std::ostream& os, const Edge& e) {
    return os << "{held " << e.held << ", down " << e.down << ", up " << e.up << "}";
}

// A button and a key are driven the same way and must show the same edges.
struct Control {
    const char* name;
    // These change only the scripted source. What `read` returns stays the same until the next
    // frame takes the change in, so a test must run a frame between the two.
    std::function<void(ScriptedInput&)> press, release;
    std::function<Edge(const Input&)> read;
};

// Tests loop over this table and run their whole body once per row, so a new row has to behave the
// same in each of them.
const Control kControls[] = {
    {"button Fire1", [](ScriptedInput& s) { s.holdButton("Fire1"); },
     [](ScriptedInput& s) { s.releaseButton("Fire1"); },
     [](const Input& in) {
         return Edge{in.getButton("Fire1"), in.getButtonDown("Fire1"), in.getButtonUp("Fire1")};
     }},
    {"key Q", [](ScriptedInput& s) { s.keyDown(Key::Q); }, [](ScriptedInput& s) { s.keyUp(Key::Q); },
     [](const Input& in) {
         return Edge{in.getKey(Key::Q), in.getKeyDown(Key::Q), in.getKeyUp(Key::Q)};
     }},
};

TEST(Input, DownOnlyInTheFirstFrameUpOnlyInTheReleaseFrameHeldBetween) {
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        // A new world for each control, so nothing held or released by the previous row can show
        // up as an edge here.
        TestWorld w;
        Input& in = w.service<Input>();
        ScriptedInput& s = in.scripted();
        c.press(s);
        w.frame();
        EXPECT_EQ(c.read(in), (Edge{true, true, false}));
        w.frame();
        EXPECT_EQ(c.read(in), (Edge{true, false, false}));
        w.frame();
        EXPECT_EQ(c.read(in), (Edge{true, false, false}));
        c.release(s);
        w.frame();
        // In the release frame `held` is already false while `up` is true; one frame later all
        // three flags are false.
        EXPECT_EQ(c.read(in), (Edge{false, false, true}));
        w.frame();
        EXPECT_EQ(c.read(in), (Edge{false, false, false}));
    }
}

// Reads the "Fire1" edges in update and again in lateUpdate, and, when told, holds "Fire1"
// from inside its own update: the change must wait for the next frame.
class EdgeProbe : public Component {
    TS_COMPONENT(EdgeProbe)
public:
    bool holdDuringUpdate = false;
    std::vector<Edge> inUpdate, inLateUpdate;
    // The hold comes before the read, so a source change that leaked into the running frame would
    // show in the very next sample.
    void update() override {
        Input& in = world().service<Input>();
        if (holdDuringUpdate) in.scripted().holdButton("Fire1");
        inUpdate.push_back({in.getButton("Fire1"), in.getButtonDown("Fire1"), in.getButtonUp("Fire1")});
    }
    void lateUpdate() override {
        Input& in = world().service<Input>();
        inLateUpdate.push_back({in.getButton("Fire1"), in.getButtonDown("Fire1"), in.getButtonUp("Fire1")});
    }
};
// The body is empty because the test reaches the probe through its pointer and calls nothing on it
// by name.
TS_REGISTER(EdgeProbe, Component) {}

TEST(Input, EdgesAreFixedAtTheStartOfTheFrameAndHoldForAllOfIt) {
    TestWorld w;
    Input& in = w.service<Input>();
    // Called for its effect, with the result dropped: the scripted source exists before the first
    // frame, so the probe's own scripted() call inside update finds it.
    in.scripted();
    auto* probe = w.add<EdgeProbe>("probe");
    w.frame();  // start runs; update follows in the same frame
    // Drops the samples of the warm-up frame, so index 0 is the frame that makes the hold and
    // index 1 the one after it.
    probe->inUpdate.clear();
    probe->inLateUpdate.clear();

    probe->holdDuringUpdate = true;
    w.frame();
    // The source goes on holding "Fire1" by itself; clearing the flag just stops the second frame
    // from asking again.
    probe->holdDuringUpdate = false;
    w.frame();
    ASSERT_EQ(probe->inUpdate.size(), 2u);
    // Held from inside the frame: unseen in that frame, pressed in the next, in both phases.
    EXPECT_EQ(probe->inUpdate[0], (Edge{false, false, false}));
    // lateUpdate runs after update has made the hold, so this sample shows that the edges are not
    // read live from the source.
    EXPECT_EQ(probe->inLateUpdate[0], (Edge{false, false, false}));
    EXPECT_EQ(probe->inUpdate[1], (Edge{true, true, false}));
    EXPECT_EQ(probe->inLateUpdate[1], (Edge{true, true, false}));
}

// One tap() call yields both edges: the source lets go by itself in the second frame. "Pause" and
// "Fire2" are read back as buttons, "Q" and "Escape" as keys, so the same call has to sort out
// both kinds of name.
TEST(Input, TapGoesDownInOneFrameAndUpInTheNext) {
    struct Case {
        const char* name;
        std::function<Edge(const Input&)> read;
    };
    const Case cases[] = {
        {"Pause",
         [](const Input& in) {
             return Edge{in.getButton("Pause"), in.getButtonDown("Pause"), in.getButtonUp("Pause")};
         }},
        {"Fire2",
         [](const Input& in) {
             return Edge{in.getButton("Fire2"), in.getButtonDown("Fire2"), in.getButtonUp("Fire2")};
         }},
        {"Q",
         [](const Input& in) {
             return Edge{in.getKey(Key::Q), in.getKeyDown(Key::Q), in.getKeyUp(Key::Q)};
         }},
        {"Escape",
         [](const Input& in) {
             return Edge{in.getKey(Key::Escape), in.getKeyDown(Key::Escape), in.getKeyUp(Key::Escape)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        Input& in = w.service<Input>();
        in.scripted().tap(c.name);
        w.frame();
        EXPECT_EQ(c.read(in), (Edge{true, true, false}));
        w.frame();
        EXPECT_EQ(c.read(in), (Edge{false, false, true}));
        w.frame();
        EXPECT_EQ(c.read(in), (Edge{false, false, false}));
    }
}

// The hold must cancel the release that the tap still has pending. Three frames go past the second
// one, where a tap alone would have let go.
TEST(Input, HoldAfterTapKeepsTheButtonHeld) {
    TestWorld w;
    Input& in = w.service<Input>();
    in.scripted().tap("Fire1");
    in.scripted().holdButton("Fire1");
    w.runFrames(3);
    EXPECT_TRUE(in.getButton("Fire1"));
    EXPECT_FALSE(in.getButtonUp("Fire1"));
}

TEST(Input, AxesKeepTheirValueUntilChangedAndStayInRange) {
    struct Case {
        const char* axis;
        float set;
        float expected;
    };
    // Values that are not finite must read as 0, even on the pointer axes, which have no bounds:
    // "Mouse X" keeps 3 but turns infinity into 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"Horizontal", 0.5f, 0.5f},  {"Vertical", -0.25f, -0.25f},
        {"Horizontal", 3.f, 1.f},                            // driving axes are bounded
        {"Vertical", -7.f, -1.f},    {"Mouse X", 3.f, 3.f},  // pointer motion is not
        {"Mouse Y", -12.5f, -12.5f}, {"Horizontal", nan, 0.f},
        {"Mouse X", inf, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.axis) + " set to " + std::to_string(c.set));
        TestWorld w;
        Input& in = w.service<Input>();
        in.scripted().setAxis(c.axis, c.set);
        // The axis is set once and read in three frames, so a value that was cleared after its
        // first frame would fail on the second pass.
        for (int i = 0; i < 3; ++i) {
            w.frame();
            EXPECT_EQ(in.getAxis(c.axis), c.expected);
        }
    }

    TestWorld w;
    Input& in = w.service<Input>();
    in.scripted().setAxis("Horizontal", 0.75f);
    w.runFrames(5);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.75f);
    in.scripted().setAxis("Horizontal", -0.5f);
    EXPECT_EQ(in.getAxis("Horizontal"), 0.75f) << "a change waits for the next frame";
    w.frame();
    EXPECT_EQ(in.getAxis("Horizontal"), -0.5f);
    EXPECT_EQ(in.getAxis("Vertical"), 0.f) << "an axis nobody reports reads 0";
}

TEST(Input, SourcesCombineButtonsHeldByAnyAndTheAxisFarthestFromZero) {
    TestWorld w;
    Input& in = w.service<Input>();
    // Input takes ownership of the source; the reference that comes back is how the test goes on
    // driving it, and it is good only while the source stays added.
    auto& a = in.addSource(std::make_unique<ScriptedInput>());
    auto& b = in.addSource(std::make_unique<ScriptedInput>());

    a.setAxis("Horizontal", 0.3f);
    b.setAxis("Horizontal", -0.7f);
    a.holdButton("Fire1");
    w.frame();
    EXPECT_EQ(in.getAxis("Horizontal"), -0.7f);
    EXPECT_TRUE(in.getButtonDown("Fire1"));

    a.setAxis("Horizontal", 0.9f);
    b.holdButton("Fire1");  // a second holder changes nothing
    w.frame();
    EXPECT_EQ(in.getAxis("Horizontal"), 0.9f);
    EXPECT_TRUE(in.getButton("Fire1"));
    EXPECT_FALSE(in.getButtonDown("Fire1"));

    a.releaseButton("Fire1");  // still held by b: no release edge
    w.frame();
    EXPECT_TRUE(in.getButton("Fire1"));
    EXPECT_FALSE(in.getButtonUp("Fire1"));

    b.releaseButton("Fire1");
    w.frame();
    EXPECT_FALSE(in.getButton("Fire1"));
    EXPECT_TRUE(in.getButtonUp("Fire1"));

    // The scripted() helper finds the first scripted source rather than adding one.
    EXPECT_EQ(&in.scripted(), &a);
}

TEST(Input, RemovedSourceReleasesWhatItHeld) {
    TestWorld w;
    Input& in = w.service<Input>();
    auto& a = in.addSource(std::make_unique<ScriptedInput>());
    a.holdButton("Fire1");
    a.keyDown(Key::Escape);
    w.frame();
    // Removing the same address twice is no error: the second call just returns false.
    ASSERT_TRUE(in.removeSource(&a));
    EXPECT_FALSE(in.removeSource(&a));
    // Nobody called release, yet the next frame must give up edges, or the game would miss that
    // the controls were let go.
    w.frame();
    EXPECT_TRUE(in.getButtonUp("Fire1"));
    EXPECT_TRUE(in.getKeyUp(Key::Escape));
}

TEST(Input, AddingNoSourceIsAnEngineError) {
    TestWorld w;
    // The error comes from the call itself, before any frame could try to read the missing source.
    EXPECT_THROW(w.service<Input>().addSource(std::unique_ptr<ScriptedInput>()), EngineError);
}

TEST(Input, ClicksAndPointerLastOneFrame) {
    TestWorld w;
    Input& in = w.service<Input>();
    GameObject* target = w.createObject("target");
    in.scripted().setPointer({10, 20});
    in.scripted().clickAt({10, 20});
    // A click carries either a position or a target object, told apart by `onTarget`. Both kinds
    // share one list, in the order they were made.
    in.scripted().clickOn(*target);
    EXPECT_TRUE(in.clicks().empty()) << "reported only when the next frame starts";
    w.frame();
    // An ASSERT, because the indexed reads below would run past the end of a shorter list.
    ASSERT_EQ(in.clicks().size(), 2u);
    EXPECT_FALSE(in.clicks()[0].onTarget);
    EXPECT_EQ(in.clicks()[0].position, Vec2(10, 20));
    EXPECT_TRUE(in.clicks()[1].onTarget);
    EXPECT_EQ(in.clicks()[1].target.base(), target);
    ASSERT_TRUE(in.pointerPosition().has_value());
    EXPECT_EQ(*in.pointerPosition(), Vec2(10, 20));
    w.frame();
    EXPECT_TRUE(in.clicks().empty());
    EXPECT_TRUE(in.pointerPosition().has_value()) << "the pointer stays where it was set";
}

TEST(Input, ResetReleasesEverything) {
    TestWorld w;
    Input& in = w.service<Input>();
    ScriptedInput& s = in.scripted();
    s.holdButton("Fire1");
    s.keyDown(Key::Q);
    s.setAxis("Vertical", 1);
    w.frame();
    // A reset must not drop the state silently: what was held gives its up edges in the next
    // frame, just as a normal release does.
    s.reset();
    w.frame();
    EXPECT_TRUE(in.getButtonUp("Fire1"));
    EXPECT_TRUE(in.getKeyUp(Key::Q));
    EXPECT_EQ(in.getAxis("Vertical"), 0.f);
}

TEST(Input, UnknownNamesReadAsReleased) {
    TestWorld w;
    Input& in = w.service<Input>();
    // "Fire1" is really held here, so a lookup that ignored case would return true for "fire1" and
    // fail the test.
    in.scripted().holdButton("Fire1");
    w.frame();
    EXPECT_FALSE(in.getButton("fire1")) << "names are case-sensitive";
    EXPECT_FALSE(in.getButtonDown("Nothing"));
    // Key::Count is no real key, and passing it must read as released.
    EXPECT_FALSE(in.getKey(Key::Count));
}

TEST(Input, AnyPressAndReleaseOfAKeyOrButton) {
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        Input& in = w.service<Input>();
        ScriptedInput& s = in.scripted();
        // A frame with an idle source gives the baseline: having a source is not in itself a
        // press.
        w.frame();
        EXPECT_FALSE(in.anyDown() || in.anyUp());
        c.press(s);
        w.frame();
        EXPECT_TRUE(in.anyDown());
        EXPECT_FALSE(in.anyUp());
        w.frame();
        EXPECT_FALSE(in.anyDown() || in.anyUp()) << "held, no edge";
        c.release(s);
        w.frame();
        EXPECT_FALSE(in.anyDown());
        EXPECT_TRUE(in.anyUp());
    }
    // An axis or the pointer is not a press.
    TestWorld w;
    Input& in = w.service<Input>();
    in.scripted().setAxis("Horizontal", 1);
    in.scripted().setPointer({10, 10});
    w.frame();
    EXPECT_FALSE(in.anyDown());
}

TEST(Input, TheLastDeviceUsedStaysUntilAnotherIsAndOutlivesASceneLoad) {
    TestWorld w;
    Input& in = w.service<Input>();
    EXPECT_EQ(in.lastDevice(), InputDevice::KeyboardMouse) << "until anything says otherwise";
    ScriptedInput& s = in.scripted();
    s.use(InputDevice::Gamepad);
    w.frame();
    EXPECT_EQ(in.lastDevice(), InputDevice::Gamepad);
    w.runFrames(3);
    EXPECT_EQ(in.lastDevice(), InputDevice::Gamepad) << "a frame without use changes nothing";
    s.use(InputDevice::Touch);
    w.frame();
    EXPECT_EQ(in.lastDevice(), InputDevice::Touch);
    // Calls the scene-load hook directly, then runs a frame, so the device must survive both the
    // hook and the next reading of the sources.
    in.sceneLoaded();
    w.frame();
    EXPECT_EQ(in.lastDevice(), InputDevice::Touch);
    EXPECT_STREQ(inputDeviceName(InputDevice::Touch), "touch");
}

TEST(Key, NamesRoundTripAndAreExact) {
    for (int i = 0; i < kKeyCount; ++i) {
        Key k = static_cast<Key>(i);
        auto back = keyFromName(keyName(k));
        // Stops here on an unknown name, since the next line dereferences the result. Names must
        // also be unique: if two keys shared one, at least one of them would come back as the
        // other.
        ASSERT_TRUE(back.has_value()) << keyName(k);
        EXPECT_EQ(*back, k);
    }
    EXPECT_EQ(keyFromName("Q"), Key::Q);
    EXPECT_EQ(keyFromName("Escape"), Key::Escape);
    EXPECT_FALSE(keyFromName("escape").has_value());
    // "Pause" is a button and not a key, which is what lets tap("Pause") mean the button.
    EXPECT_FALSE(keyFromName("Pause").has_value());
    EXPECT_FALSE(keyFromName("").has_value());
}

// The pointer lock is the scene's: a game that locked it in one scene has it free in the
// next until that scene asks again, even when the new scene is the same one.
TEST(InputCursor, ASceneLoadFreesThePointer) {
    TestWorld w;
    w.setBuildList({{"Field", ""}});
    // The loader builds nothing, so the lock can be freed only by the load itself and not by
    // anything in the scene.
    w.setSceneLoader([](World&, const SceneEntry&) {});
    Input& in = w.service<Input>();
    in.setCursorLocked(true);
    w.frame();
    EXPECT_TRUE(in.cursorLocked()) << "frames keep the lock";
    w.loadSceneNow(0);
    EXPECT_FALSE(in.cursorLocked());
    // Locked again first; otherwise the second check would pass on what the first load left
    // behind.
    in.setCursorLocked(true);
    w.loadSceneNow(0);
    EXPECT_FALSE(in.cursorLocked());
}

}  // namespace
}  // namespace ts::test

// ---- under a full-screen advert

namespace ts::test {
namespace {

// Stands in for the advert: while `up` is set, frames that start run suspended.
class Overlay : public Service {
public:
    explicit Overlay(World&) {}
    bool suspendsWorld() const override { return up; }
    bool up = false;
};

// The world is declared first because the references below are initialised from it, in order of
// declaration. All the rows of a test share this one world.
struct SuspendedInput : ::testing::Test {
    TestWorld w;
    Overlay& overlay = w.service<Overlay>();
    Input& in = w.service<Input>();
    ScriptedInput& src = in.scripted();
};

// Input is dropped during the suspended frames and in the first frame after them. From the second
// frame on, axes and clicks count again, but a button or key still held stays hidden until it has
// been let go once.
TEST_F(SuspendedInput, NothingReachesTheGameUnderTheAdvertNorInTheFrameItClosed) {
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        overlay.up = true;
        w.frame();
        c.press(src);  // pressed under the advert and held past its close
        src.setAxis("Vertical", 1);
        src.clickAt({10, 10});
        w.frame();
        EXPECT_EQ(c.read(in), (Edge{false, false, false}));
        EXPECT_EQ(in.getAxis("Vertical"), 0);
        EXPECT_TRUE(in.clicks().empty());
        overlay.up = false;
        // Made after the advert went down but read in the swallowed frame, so it is lost too; this
        // may well be the click that closed the advert.
        src.clickAt({20, 20});
        w.frame();  // the first frame after: still the advert's
        EXPECT_EQ(c.read(in), (Edge{false, false, false}));
        EXPECT_EQ(in.getAxis("Vertical"), 0);
        EXPECT_TRUE(in.clicks().empty());
        w.frame();  // held since the advert: hidden until let go, the axis is back
        EXPECT_EQ(c.read(in), (Edge{false, false, false}));
        // An axis has no press to hide, so its held value of 1 comes back at once while the button
        // or key still reads as released.
        EXPECT_EQ(in.getAxis("Vertical"), 1);
        c.release(src);
        w.frame();
        // The game never saw this press go down, so its release must not give an up edge either.
        EXPECT_EQ(c.read(in), (Edge{false, false, false}));
        c.press(src);  // a fresh press is the game's
        w.frame();
        EXPECT_EQ(c.read(in), (Edge{true, true, false}));
        // Brings the source back to rest and runs a frame, so that the next row starts from a
        // released control and a zero axis in the shared world.
        c.release(src);
        src.setAxis("Vertical", 0);
        w.frame();
    }
}

TEST_F(SuspendedInput, WhatWasHeldBeforeTheAdvertIsLetGoAndNotPressedAgainAfter) {
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        c.press(src);
        w.frame();
        EXPECT_EQ(c.read(in), (Edge{true, true, false}));
        overlay.up = true;
        // The flags are read in the third suspended frame, by when the control must read as fully
        // released although the source still holds it.
        w.runFrames(3);
        EXPECT_EQ(c.read(in), (Edge{false, false, false}));
        overlay.up = false;
        // Three frames go past the swallowed first one, into those where only the hiding of a held
        // control keeps it from showing as a new press.
        w.runFrames(3);
        EXPECT_EQ(c.read(in), (Edge{false, false, false})) << "the held control came back as a new press";
        c.release(src);
        // This frame is needed: the release has to be seen before the next press can count as a
        // fresh one.
        w.frame();
        c.press(src);
        w.frame();
        EXPECT_EQ(c.read(in), (Edge{true, true, false}));
        c.release(src);
        w.frame();
    }
}

TEST_F(SuspendedInput, ATapUnderTheAdvertIsGoneAndTheGameSeesTheNextOne) {
    overlay.up = true;
    w.frame();
    src.tap("Pause");
    src.tapKey(Key::Escape);
    w.frame();
    overlay.up = false;
    // The taps go down in the suspended frame and come up in the first frame after it, which is
    // swallowed. The second frame is the game's own, and neither edge may be left over there.
    w.runFrames(2);
    EXPECT_FALSE(in.getButtonDown("Pause"));
    EXPECT_FALSE(in.getButtonUp("Pause"));
    EXPECT_FALSE(in.getKeyDown(Key::Escape));
    // The earlier tap has already let go, so nothing hides the key now and a new tap shows in its
    // first frame.
    src.tapKey(Key::Escape);
    w.frame();
    EXPECT_TRUE(in.getKeyDown(Key::Escape));
}

}  // namespace
}  // namespace ts::test
