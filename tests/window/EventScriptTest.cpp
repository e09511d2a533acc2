// Scripts of input events for the window: reading them, numbered events and the sequence's
// steps (a bad line is refused with its line number), and the SDL events each line stands for.
#include "platform/app/window/EventScript.h"

#include "platform/input/SdlInputSource.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace ts::test {
namespace {

using A = ScriptedEvent::Action;

// Parses one line of each form and checks the order of the events first, then the fields that the
// different forms fill.
TEST(EventScript, ReadsEveryKindOfLineInFrameOrder) {
    std::string error;
    auto s = EventScript::parse(R"(
# a comment
20 click 100 650
10 key down W     # trailing comment
10 key up W
12 key tap Q
30 mouse move 640 360
31 mouse rel 25 -10
32 mouse down right 5 6
33 mouse up middle 5 6
40 touch down 3 300 500
41 touch move 3 340 500
42 touch up 3 340 500
50 pad axis lefty -0.5
51 pad down start
52 pad up dpleft
60 focus lost
61 focus gained
65 resize 960 540
70 screenshot after-click
80 quit
)",
                                "events.txt", error);
    ASSERT_TRUE(s) << error;
    // Nineteen lines carry an event; the blank first line and the comment give none.
    ASSERT_EQ(s->events().size(), 19u);
    std::vector<A> actions;
    for (auto& e : s->events()) actions.push_back(e.action);
    EXPECT_EQ(actions,
              (std::vector<A>{A::KeyDown, A::KeyUp, A::KeyTap, A::Click, A::MouseMove, A::MouseRel, A::MouseDown,
                              A::MouseUp, A::TouchDown, A::TouchMove, A::TouchUp, A::PadAxis, A::PadDown, A::PadUp,
                              A::FocusLost, A::FocusGained, A::Resize, A::Screenshot, A::Quit}));
    // at() gives the events of one frame as pointers. Sorting by frame must keep the file's order
    // among equals: with these two swapped, W would be released before it is pressed and then stay
    // down.
    auto ten = s->at(10);
    ASSERT_EQ(ten.size(), 2u);
    EXPECT_EQ(ten[0]->action, A::KeyDown);  // file order within a frame
    EXPECT_EQ(ten[0]->key, Key::W);
    EXPECT_EQ(ten[0]->line, 4);
    // A frame between two events gives an empty list, so a caller can ask for each frame in turn.
    EXPECT_TRUE(s->at(11).empty());
    EXPECT_EQ(s->at(32)[0]->mouseButton, SDL_BUTTON_RIGHT);
    EXPECT_EQ(s->at(40)[0]->finger, 3);
    EXPECT_EQ(s->at(50)[0]->padAxis, SDL_CONTROLLER_AXIS_LEFTY);
    EXPECT_FLOAT_EQ(s->at(50)[0]->value, -0.5f);
    EXPECT_EQ(s->at(51)[0]->padButton, SDL_CONTROLLER_BUTTON_START);
    // A resize has no fields of its own: width and height travel in point as x and y.
    EXPECT_EQ(s->at(65)[0]->point, Vec2(960, 540));
    EXPECT_EQ(s->at(70)[0]->name, "after-click");
    EXPECT_EQ(s->lastFrame(), 80);
}

TEST(EventScript, RefusesABadLineWithItsNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Covers missing words, extra words, unknown names and values out of range. Frames count from
    // 1, so 0 is refused, and -3 is still taken as a bad frame number, not as the first word of a
    // step. The screenshot name fails on its slash, which is not among the allowed characters.
    const Case cases[] = {
        {"-3 key down W", "ev:1: a line starts with its frame number (1 or more), not \"-3\""},
        {"0 quit", "ev:1: a line starts with its frame number (1 or more), not \"0\""},
        {"\n5 key down Wx", "ev:2: unknown key \"Wx\""},
        {"5 key down", "ev:1: expected: FRAME key down KEYNAME"},
        {"5 mouse move 1", "ev:1: expected: FRAME mouse move X Y"},
        {"5 mouse down thumb 1 2", "ev:1: unknown mouse button \"thumb\" (left, right, middle)"},
        {"5 click a b", "ev:1: expected: FRAME click X Y"},
        {"5 touch down x 1 2", "ev:1: expected: FRAME touch down ID X Y"},
        {"5 pad axis leftx 2", "ev:1: expected: FRAME pad axis NAME VALUE (-1 to 1)"},
        {"5 pad axis wheel 0.5", "ev:1: unknown controller axis \"wheel\""},
        {"5 pad down turbo", "ev:1: unknown controller button \"turbo\""},
        {"5 screenshot ../escape", "ev:1: expected: FRAME screenshot NAME (letters, digits, - _ .)"},
        {"5 quit now", "ev:1: expected: FRAME quit"},
        {"5 resize 10 10", "ev:1: expected: FRAME resize WIDTH HEIGHT (64 to 16384 pixels)"},
        {"5 jump", "ev:1: unknown event \"jump\" (key, mouse, click, touch, pad, focus, resize, screenshot, quit)"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so a message left by an earlier case cannot satisfy the
        // comparison below.
        std::string error;
        EXPECT_FALSE(EventScript::parse(c.text, "ev", error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(EventScript, AMissingFileIsRefused) {
    std::string error;
    EXPECT_FALSE(EventScript::load("/nonexistent/events.txt", error));
    // The message starts with the path as given and ends with the system's own text for the
    // failure.
    EXPECT_EQ(error, "/nonexistent/events.txt: it cannot be read (No such file or directory)");
}

// Turns one line into its event for the replay tests. The line must start with a frame number: a
// line without one becomes a step and leaves events() empty, so there would be no element 0. A
// line that is refused fails the test and yields a default event.
ScriptedEvent one(const std::string& line) {
    std::string error;
    auto s = EventScript::parse(line, "ev", error);
    EXPECT_TRUE(s) << error;
    return s ? s->events()[0] : ScriptedEvent{};
}

TEST(EventReplay, KeysBecomeKeyEventsWithScancodes) {
    ReplayTarget t;
    // A zero-filled event would carry window 0, so a nonzero id shows that the value really comes
    // from the target.
    t.windowId = 7;
    SDL_Event ev[2];
    // The return value is the number of events written to ev. A tap gives two, the press and then
    // the release, which is why the array has room for two.
    ASSERT_EQ(toSdlEvents(one("1 key tap Escape"), t, ev), 2);
    EXPECT_EQ(ev[0].type, SDL_KEYDOWN);
    EXPECT_EQ(ev[1].type, SDL_KEYUP);
    EXPECT_EQ(ev[0].key.keysym.scancode, sdlScancode(Key::Escape));
    EXPECT_EQ(ev[0].key.windowID, 7u);
}

TEST(EventReplay, HeldModifiersGoWithTheKeys) {
    // The same target goes through all the calls because it remembers which modifiers are down. A
    // fresh one for each call would lose the Alt held by the first line.
    ReplayTarget t;
    SDL_Event ev[2];
    toSdlEvents(one("1 key down LeftAlt"), t, ev);
    EXPECT_TRUE(ev[0].key.keysym.mod & KMOD_LALT);
    toSdlEvents(one("1 key tap Return"), t, ev);
    // KMOD_ALT covers both Alt keys, so the held left one is enough to satisfy it.
    EXPECT_TRUE(ev[0].key.keysym.mod & KMOD_ALT);  // Alt+Enter
    toSdlEvents(one("2 key up LeftAlt"), t, ev);
    toSdlEvents(one("2 key tap Return"), t, ev);
    // Releasing LeftAlt must clear it from the target, or each later key would still arrive as an
    // Alt combination.
    EXPECT_EQ(ev[0].key.keysym.mod, 0);
}

TEST(EventReplay, MouseMotionIsMeasuredFromTheLastPosition) {
    ReplayTarget t;
    SDL_Event ev[2];
    // This move only sets the remembered position to 100, 100. The next one, to 130, 90, is then
    // reported as 30 to the right and 10 up, that is xrel 30 and yrel -10.
    toSdlEvents(one("1 mouse move 100 100"), t, ev);
    ASSERT_EQ(toSdlEvents(one("2 mouse move 130 90"), t, ev), 1);
    EXPECT_EQ(ev[0].type, SDL_MOUSEMOTION);
    EXPECT_EQ(ev[0].motion.x, 130);
    EXPECT_EQ(ev[0].motion.xrel, 30);
    EXPECT_EQ(ev[0].motion.yrel, -10);
    toSdlEvents(one("3 mouse rel 5 5"), t, ev);
    EXPECT_EQ(ev[0].motion.x, 130);  // a relative motion does not move the pointer
    EXPECT_EQ(ev[0].motion.xrel, 5);
    // A click gives only a press and a release at its point, with no motion event before them.
    ASSERT_EQ(toSdlEvents(one("4 click 200 300"), t, ev), 2);
    EXPECT_EQ(ev[0].type, SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(ev[1].type, SDL_MOUSEBUTTONUP);
    EXPECT_EQ(ev[1].button.button, SDL_BUTTON_LEFT);
    EXPECT_EQ(ev[1].button.x, 200);
    // The click also moves the remembered pointer, so a later move would be measured from 200, 300
    // and not from 130, 90.
    EXPECT_EQ(t.mouse, Vec2(200, 300));
}

// SDL gives finger positions as fractions of the window, while the script uses pixels. The
// target's size is therefore needed: 250 of 1000 is 0.25 and 400 of 500 is 0.8.
TEST(EventReplay, TouchesAreNormalisedToTheWindow) {
    ReplayTarget t;
    t.windowSize = {1000, 500};
    SDL_Event ev[2];
    ASSERT_EQ(toSdlEvents(one("1 touch down 4 250 400"), t, ev), 1);
    EXPECT_EQ(ev[0].type, SDL_FINGERDOWN);
    EXPECT_EQ(ev[0].tfinger.fingerId, 4);
    EXPECT_FLOAT_EQ(ev[0].tfinger.x, 0.25f);
    EXPECT_FLOAT_EQ(ev[0].tfinger.y, 0.8f);
}

TEST(EventReplay, ControllerFocusAndQuit) {
    ReplayTarget t;
    SDL_Event ev[2];
    toSdlEvents(one("1 pad axis righttrigger 1"), t, ev);
    EXPECT_EQ(ev[0].type, SDL_CONTROLLERAXISMOTION);
    // The script's range of -1 to 1 is scaled to SDL's 16-bit axis, where full deflection is
    // 32767.
    EXPECT_EQ(ev[0].caxis.value, 32767);
    toSdlEvents(one("1 pad down a"), t, ev);
    EXPECT_EQ(ev[0].type, SDL_CONTROLLERBUTTONDOWN);
    EXPECT_EQ(ev[0].cbutton.button, SDL_CONTROLLER_BUTTON_A);
    toSdlEvents(one("1 focus lost"), t, ev);
    EXPECT_EQ(ev[0].type, SDL_WINDOWEVENT);
    EXPECT_EQ(ev[0].window.event, SDL_WINDOWEVENT_FOCUS_LOST);
    toSdlEvents(one("1 quit"), t, ev);
    EXPECT_EQ(ev[0].type, SDL_QUIT);
    // A count of 0 means there is nothing to send to SDL. Callers must go by the count and not by
    // ev, which is reused here from line to line.
    EXPECT_EQ(toSdlEvents(one("1 screenshot x"), t, ev), 0);  // the window's own
    EXPECT_EQ(toSdlEvents(one("1 resize 800 600"), t, ev), 0);
}

// ---- the steps of the sequence: every line that does not start with a frame number

using K = ScriptStep::Kind;
using Op = Comparison;

// Compares every field listed, not just those the step's kind uses, so a parser that fills a wrong
// field is caught too. The line is 1 because each case is a single line of text.
void expectStep(const ScriptStep& got, const ScriptStep& want) {
    EXPECT_EQ(got.line, 1);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.target, want.target);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.op, want.op);
    EXPECT_EQ(got.number, want.number);
    // Times are compared exactly. The fractions in the cases, such as 1.5, 2.5 and 12.5, have
    // exact binary forms, so no tolerance is needed.
    EXPECT_EQ(got.seconds, want.seconds);
    EXPECT_EQ(got.max, want.max);
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.otherKey, want.otherKey);
    EXPECT_EQ(got.mouseButton, want.mouseButton);
    EXPECT_EQ(got.motion, want.motion);
    EXPECT_EQ(got.trackKeys, want.trackKeys);
    EXPECT_EQ(got.trackMouse, want.trackMouse);
    EXPECT_EQ(got.trackTouch, want.trackTouch);
    EXPECT_EQ(got.aimPath, want.aimPath);
    EXPECT_EQ(got.aimHeight, want.aimHeight);
    EXPECT_EQ(got.fireRange, want.fireRange);
    EXPECT_EQ(got.event.line, 1);
    // The nested event has meaning only for an event step; for the other kinds just its line
    // number is checked, above.
    if (want.kind == K::Event) {
        EXPECT_EQ(got.event.action, want.event.action);
        EXPECT_EQ(got.event.key, want.event.key);
        EXPECT_EQ(got.event.mouseButton, want.event.mouseButton);
        EXPECT_EQ(got.event.point, want.event.point);
        EXPECT_EQ(got.event.name, want.event.name);
    }
}

// Each case starts from a default step and changes only what its text should set, so the defaults
// of all the other compared fields are tested along with it.
TEST(EventScript, ReadsEachStepIntoItsFields) {
    struct Case {
        const char* text;
        void (*want)(ScriptStep&);  // sets what differs from a default step
    };
    const Case cases[] = {
        {"wait Canvas/MainPanel active",
         [](ScriptStep& s) {
             // No max is written, so the field must keep its default. click-on differs: without a
             // max it gets 10.
             s.kind = K::WaitActive;
             s.target = "Canvas/MainPanel";
         }},
        {"wait Canvas/MainPanel inactive max 30",
         [](ScriptStep& s) {
             s.kind = K::WaitInactive;
             s.target = "Canvas/MainPanel";
             s.max = 30;
         }},
        {"wait store Coins >= 50 max 30",
         [](ScriptStep& s) {
             s.kind = K::WaitStore;
             s.target = "Coins";
             s.op = Op::GreaterOrEqual;
             // The value to compare with is a whole number; the test of bad steps has 2.5 refused
             // here.
             s.number = 50;
             s.max = 30;
         }},
        {"wait store Lives != -2",
         [](ScriptStep& s) {
             s.kind = K::WaitStore;
             s.target = "Lives";
             s.op = Op::NotEqual;
             // A minus sign is accepted, unlike in a frame number.
             s.number = -2;
         }},
        {"wait store a.b < 7",
         [](ScriptStep& s) {
             s.kind = K::WaitStore;
             s.target = "a.b";
             s.op = Op::Less;
             s.number = 7;
         }},
        {"wait store X <= 0",
         [](ScriptStep& s) {
             s.kind = K::WaitStore;
             s.target = "X";
             // The number is not set here because a default step already holds 0, the value
             // written.
             s.op = Op::LessOrEqual;
         }},
        {"wait store X > 1",
         [](ScriptStep& s) {
             s.kind = K::WaitStore;
             s.target = "X";
             s.op = Op::Greater;
             s.number = 1;
         }},
        {"wait store X == 2147483647",
         [](ScriptStep& s) {
             s.kind = K::WaitStore;
             s.target = "X";
             // The largest 32-bit signed integer is still accepted, while the test of bad steps
             // has 3000000000 refused. The operator is not set since == is the default.
             s.number = 2147483647;
         }},
        {"wait text Canvas/HUD/KillCounter/Count \" 1 / 1\" max 30",
         [](ScriptStep& s) {
             s.kind = K::WaitText;
             s.target = "Canvas/HUD/KillCounter/Count";
             // The quotes are removed but the space inside them stays, so the text must match to
             // the character.
             s.text = " 1 / 1";
             s.max = 30;
         }},
        {R"(wait text Canvas/T "say \"hi\" # not a comment")",
         [](ScriptStep& s) {
             s.kind = K::WaitText;
             s.target = "Canvas/T";
             // Inside quotes, \" stands for a plain quote and # does not start a comment, so the
             // whole rest of the line belongs to the text.
             s.text = "say \"hi\" # not a comment";
         }},
        {R"(wait text Canvas/T "")",
         [](ScriptStep& s) {
             s.kind = K::WaitText;
             s.target = "Canvas/T";
         }},
        {"wait scene Battlefield max 12.5",
         [](ScriptStep& s) {
             s.kind = K::WaitScene;
             s.target = "Battlefield";
             s.max = 12.5;
         }},
        {"wait advert shown max 5",
         [](ScriptStep& s) {
             s.kind = K::WaitAdvert;
             // The word shown or gone is kept in target and tells the two waits apart; both have
             // the same kind.
             s.target = "shown";
             s.max = 5;
         }},
        {"wait advert gone",
         [](ScriptStep& s) {
             s.kind = K::WaitAdvert;
             s.target = "gone";
         }},
        // Anything but shown or gone after "advert" is an object of that name.
        {"wait advert active",
         [](ScriptStep& s) {
             s.kind = K::WaitActive;
             s.target = "advert";
         }},
        {"wait seconds 1.5",
         [](ScriptStep& s) {
             s.kind = K::WaitSeconds;
             s.seconds = 1.5;
         }},
        {"wait frames 10",
         [](ScriptStep& s) {
             s.kind = K::WaitFrames;
             // A count of frames goes into number, while a wait in time goes into seconds.
             s.number = 10;
         }},
        {"click-on Canvas/MainPanel/Play",  // 10 s unless told
         [](ScriptStep& s) {
             s.kind = K::ClickOn;
             s.target = "Canvas/MainPanel/Play";
             s.max = 10;
         }},
        {"click-on Canvas/MainPanel/Play max 3",
         [](ScriptStep& s) {
             s.kind = K::ClickOn;
             s.target = "Canvas/MainPanel/Play";
             s.max = 3;
         }},
        {"tap-on Canvas/HUD/PauseButton max 4",
         [](ScriptStep& s) {
             s.kind = K::TapOn;
             s.target = "Canvas/HUD/PauseButton";
             s.max = 4;
         }},
        {"hold W 2.5",
         [](ScriptStep& s) {
             s.kind = K::HoldKey;
             s.seconds = 2.5;
             s.key = Key::W;
         }},
        {"hold mouse right 2",
         [](ScriptStep& s) {
             s.kind = K::HoldMouse;
             s.seconds = 2;
             s.mouseButton = SDL_BUTTON_RIGHT;
         }},
        {"mouse glide 0 -1 2",
         [](ScriptStep& s) {
             s.kind = K::Glide;
             s.seconds = 2;
             s.motion = {0, -1};
         }},
        {"mouse glide 2 0 3 until Canvas/HUD/Reticle/Lock active",
         [](ScriptStep& s) {
             s.kind = K::Glide;
             s.seconds = 3;
             s.motion = {2, 0};
             // The path after until shares the target field and stays empty for a glide without
             // that part. The word active is not stored, as it is the one form accepted there.
             s.target = "Canvas/HUD/Reticle/Lock";
         }},
        {"track tag Enemy near Player keys A D mouse aim Vehicle0/Turret/Gun 0.6 fire left 40",
         [](ScriptStep& s) {
             s.kind = K::Track;
             s.target = "Enemy";
             // The tag after near goes into text, beside the tracked tag in target.
             s.text = "Player";
             // The order of the two keys matters: the first is the one for left, the second the
             // one for right.
             s.key = Key::A;
             s.otherKey = Key::D;
             s.mouseButton = SDL_BUTTON_LEFT;
             s.trackKeys = true;
             s.trackMouse = true;
             s.aimPath = "Vehicle0/Turret/Gun";
             s.aimHeight = 0.6f;
             s.fireRange = 40;
         }},
        {"track tag Enemy fire right 25 keys Left Right",  // in any order
         [](ScriptStep& s) {
             // Here fire comes before keys, and with no near part text keeps its default.
             s.kind = K::Track;
             s.target = "Enemy";
             s.key = Key::Left;
             s.otherKey = Key::Right;
             s.mouseButton = SDL_BUTTON_RIGHT;
             s.trackKeys = true;
             s.fireRange = 25;
         }},
        {"track tag Enemy mouse",
         [](ScriptStep& s) {
             s.kind = K::Track;
             s.target = "Enemy";
             s.trackMouse = true;
         }},
        {"track tag Enemy near Player touch aim Vehicle0/Turret/Gun 0.6 fire touch 45",
         [](ScriptStep& s) {
             s.kind = K::Track;
             s.target = "Enemy";
             s.text = "Player";
             s.trackTouch = true;
             // SDL numbers its mouse buttons from 1, so 0 can stand for firing by touch. The range
             // after it is still read, here 45.
             s.mouseButton = 0;
             s.aimPath = "Vehicle0/Turret/Gun";
             s.aimHeight = 0.6f;
             s.fireRange = 45;
         }},
        {"track off", [](ScriptStep& s) { s.kind = K::TrackOff; }},
        {"dump menu-after-win",
         [](ScriptStep& s) {
             s.kind = K::Dump;
             s.target = "menu-after-win";
         }},
        {"key tap Q  # a comment",
         [](ScriptStep& s) {
             // The kind is not set: an event written without a frame number has the default kind,
             // and its details sit in the nested event.
             s.event.action = A::KeyTap;
             s.event.key = Key::Q;
         }},
        {"mouse move 640 360",
         [](ScriptStep& s) {
             s.event.action = A::MouseMove;
             s.event.point = {640, 360};
         }},
        {"mouse down middle 5 6",
         [](ScriptStep& s) {
             s.event.action = A::MouseDown;
             s.event.mouseButton = SDL_BUTTON_MIDDLE;
             s.event.point = {5, 6};
         }},
        {"screenshot after-click",
         [](ScriptStep& s) {
             s.event.action = A::Screenshot;
             s.event.name = "after-click";
         }},
        {"quit", [](ScriptStep& s) { s.event.action = A::Quit; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto s = EventScript::parse(c.text, "ev", error);
        ASSERT_TRUE(s) << error;
        EXPECT_TRUE(s->events().empty()) << "a step is not a numbered event";
        // Must be fatal, because steps()[0] is read below.
        ASSERT_EQ(s->steps().size(), 1u);
        ScriptStep want;
        c.want(want);
        expectStep(s->steps()[0], want);
    }
}

TEST(EventScript, RefusesABadStepWithItsNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const char* const storeUsage = "expected: wait store KEY ==|!=|<|<=|>|>= NUMBER [max SECONDS]";
    // Also the answer to a wait that fits none of the special forms. "wait advert soon" gets this
    // text and not the advert one, because any word but shown or gone there makes advert an
    // object's path.
    const char* const waitUsage =
        "expected: wait PATH active|inactive [max SECONDS] (or: wait store, text, scene, seconds, frames)";
    const char* const trackUsage =
        "expected: track tag TAG [near TAG] [keys LEFTKEY RIGHTKEY] [mouse] [touch] [aim PATH HEIGHT] "
        "[fire left|right|middle|touch RANGE] (or: track off)";
    // Pairs of a line and its message. "hold mouse 2" is reported as an unknown key because the
    // mouse form needs both a button and a time, so mouse is read as a key's name. A tag alone, or
    // a tag with only near, is refused, as it gives the tracking nothing to do.
    const std::string cases[][2] = {
        {"jump high",
         "unknown step \"jump high\" (wait, click-on, tap-on, hold, track, dump, or an event: key, mouse, click, "
         "touch, pad, "
         "focus, resize, screenshot, quit)"},
        {"wait store Coins => 5", storeUsage},
        {"wait store Coins >= lots", storeUsage},
        {"wait store Coins >= 2.5", storeUsage},
        {"wait store Coins >= 3000000000", storeUsage},
        {"wait store Coins >=", storeUsage},
        {"wait store Coins >= 5 max", storeUsage},
        {"wait text Canvas/T \"abc", "a quoted text is not closed"},
        {"wait text Canvas/T", "expected: wait text PATH \"TEXT\" [max SECONDS]"},
        {"wait text Canvas/T/ \"abc\"", "expected: wait text PATH \"TEXT\" [max SECONDS]"},
        {"wait scene Battle max", "expected: wait scene NAME [max SECONDS]"},
        {"wait seconds -1", "expected: wait seconds SECONDS"},
        {"wait seconds", "expected: wait seconds SECONDS"},
        {"wait frames 0", "expected: wait frames N (1 or more)"},
        {"wait", waitUsage},
        {"wait store", storeUsage},
        {"wait advert shown max", "expected: wait advert shown|gone [max SECONDS]"},
        {"wait advert soon", waitUsage},
        {"wait Canvas/P active max", waitUsage},
        {"wait Canvas/P active max soon", waitUsage},
        {"wait Canvas/P active max 0", waitUsage},
        {"wait Canvas/P active max 5 more", waitUsage},
        {"wait Canvas/P shown", waitUsage},
        {"wait /Canvas/P active", waitUsage},
        {"click-on Canvas/Play/", "expected: click-on PATH [max SECONDS]"},
        {"click-on \"Canvas/Play\"", "expected: click-on PATH [max SECONDS]"},
        {"click-on Canvas/Play max", "expected: click-on PATH [max SECONDS]"},
        {"tap-on /Canvas/Play", "expected: tap-on PATH [max SECONDS]"},
        {"tap-on Canvas/Play max 0", "expected: tap-on PATH [max SECONDS]"},
        {"hold W 0", "expected: hold KEYNAME SECONDS"},
        {"hold W", "expected: hold KEYNAME SECONDS (or: hold mouse BUTTON SECONDS)"},
        {"hold Wx 1", "unknown key \"Wx\""},
        {"hold mouse left 0", "expected: hold mouse BUTTON SECONDS"},
        {"hold mouse thumb 1", "unknown mouse button \"thumb\" (left, right, middle)"},
        {"hold mouse 2", "unknown key \"mouse\""},
        {"mouse glide 1 1 0", "expected: mouse glide DX DY SECONDS [until PATH active]"},
        {"mouse glide 1 1", "expected: mouse glide DX DY SECONDS [until PATH active]"},
        {"mouse glide 1 1 2 until Canvas/Lock", "expected: mouse glide DX DY SECONDS [until PATH active]"},
        {"mouse glide 1 1 2 until Canvas/Lock inactive", "expected: mouse glide DX DY SECONDS [until PATH active]"},
        {"track tag Enemy", trackUsage},
        {"track tag Enemy near Player", trackUsage},
        {"track tag Enemy fire left 0", trackUsage},
        {"track tag Enemy keys A", trackUsage},
        {"track tag Enemy keys A Dx", "unknown key \"Dx\""},
        {"track Enemy keys A D", trackUsage},
        {"track off now", trackUsage},
        {"track tag Enemy touch touch", trackUsage},
        {"track tag Enemy fire thumb 5", "unknown fire button \"thumb\" (left, right, middle, touch)"},
        {"track tag Enemy touch keys A D", "track: touch steers alone (no keys or mouse beside it)"},
        {"track tag Enemy mouse touch", "track: touch steers alone (no keys or mouse beside it)"},
        {"dump ../escape", "expected: dump NAME (letters, digits, - _ .)"},
        {"dump a/b", "expected: dump NAME (letters, digits, - _ .)"},
        {"dump", "expected: dump NAME (letters, digits, - _ .)"},
        {"key down", "expected: key down KEYNAME"},  // an event step's usage, without a frame
        {"click 1", "expected: click X Y"},
    };
    for (const auto& [text, what] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        // The bad line is put third, after a comment and a blank line, so both must be counted.
        // The good step after it does not save the script: one bad line refuses the whole text,
        // where a bindings file would skip it.
        EXPECT_FALSE(EventScript::parse("# steps\n\n" + text + "\nwait frames 1\n", "ev", error));
        EXPECT_EQ(error, "ev:3: " + what);
    }
}

TEST(EventScript, KeepsNumberedEventsAndStepsSideBySide) {
    std::string error;
    auto s = EventScript::parse(R"(20 key up W
wait Canvas/Menu active
10 key down W
click-on Canvas/Menu/Play   # after the menu shows
5 quit
dump done
)",
                                "ev", error);
    ASSERT_TRUE(s) << error;
    std::vector<long> frames;
    for (auto& e : s->events()) frames.push_back(e.frame);
    // Only the numbered lines are sorted, from 20, 10, 5 in the file to 5, 10, 20.
    EXPECT_EQ(frames, (std::vector<long>{5, 10, 20}));
    // The last frame comes from the numbered events alone; the steps have no frame and do not
    // count.
    EXPECT_EQ(s->lastFrame(), 20);
    std::vector<std::pair<int, K>> steps;
    for (auto& st : s->steps()) steps.emplace_back(st.line, st.kind);
    // Steps run one after another, so they keep the file's order and their own line numbers,
    // whatever numbered events stand between them.
    EXPECT_EQ(steps, (std::vector<std::pair<int, K>>{{2, K::WaitActive}, {4, K::ClickOn}, {6, K::Dump}}));
    EXPECT_EQ(s->source(), "ev");
}

}  // namespace
}  // namespace ts::test
