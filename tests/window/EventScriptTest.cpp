// Scripts of input events for the window: reading them (a bad line is refused with its line
// number) and the SDL events each line stands for.
#include "platform/app/window/EventScript.h"

#include "platform/input/SdlInputSource.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace ts::test {
namespace {

using A = ScriptedEvent::Action;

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
)", "events.txt", error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->events().size(), 19u);
    std::vector<A> actions;
    for (auto& e : s->events()) actions.push_back(e.action);
    EXPECT_EQ(actions, (std::vector<A>{A::KeyDown, A::KeyUp, A::KeyTap, A::Click, A::MouseMove, A::MouseRel, A::MouseDown,
                                       A::MouseUp, A::TouchDown, A::TouchMove, A::TouchUp, A::PadAxis, A::PadDown,
                                       A::PadUp, A::FocusLost, A::FocusGained, A::Resize, A::Screenshot, A::Quit}));
    auto ten = s->at(10);
    ASSERT_EQ(ten.size(), 2u);
    EXPECT_EQ(ten[0]->action, A::KeyDown);  // file order within a frame
    EXPECT_EQ(ten[0]->key, Key::W);
    EXPECT_EQ(ten[0]->line, 4);
    EXPECT_TRUE(s->at(11).empty());
    EXPECT_EQ(s->at(32)[0]->mouseButton, SDL_BUTTON_RIGHT);
    EXPECT_EQ(s->at(40)[0]->finger, 3);
    EXPECT_EQ(s->at(50)[0]->padAxis, SDL_CONTROLLER_AXIS_LEFTY);
    EXPECT_FLOAT_EQ(s->at(50)[0]->value, -0.5f);
    EXPECT_EQ(s->at(51)[0]->padButton, SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(s->at(65)[0]->point, Vec2(960, 540));
    EXPECT_EQ(s->at(70)[0]->name, "after-click");
    EXPECT_EQ(s->lastFrame(), 80);
}

TEST(EventScript, RefusesABadLineWithItsNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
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
        std::string error;
        EXPECT_FALSE(EventScript::parse(c.text, "ev", error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(EventScript, AMissingFileIsRefused) {
    std::string error;
    EXPECT_FALSE(EventScript::load("/nonexistent/events.txt", error));
    EXPECT_EQ(error, "/nonexistent/events.txt: cannot be read");
}

ScriptedEvent one(const std::string& line) {
    std::string error;
    auto s = EventScript::parse(line, "ev", error);
    EXPECT_TRUE(s) << error;
    return s ? s->events()[0] : ScriptedEvent{};
}

TEST(EventReplay, KeysBecomeKeyEventsWithScancodes) {
    ReplayTarget t;
    t.windowId = 7;
    SDL_Event ev[2];
    ASSERT_EQ(toSdlEvents(one("1 key tap Escape"), t, ev), 2);
    EXPECT_EQ(ev[0].type, SDL_KEYDOWN);
    EXPECT_EQ(ev[1].type, SDL_KEYUP);
    EXPECT_EQ(ev[0].key.keysym.scancode, sdlScancode(Key::Escape));
    EXPECT_EQ(ev[0].key.windowID, 7u);
}

TEST(EventReplay, HeldModifiersGoWithTheKeys) {
    ReplayTarget t;
    SDL_Event ev[2];
    toSdlEvents(one("1 key down LeftAlt"), t, ev);
    EXPECT_TRUE(ev[0].key.keysym.mod & KMOD_LALT);
    toSdlEvents(one("1 key tap Return"), t, ev);
    EXPECT_TRUE(ev[0].key.keysym.mod & KMOD_ALT);  // Alt+Enter
    toSdlEvents(one("2 key up LeftAlt"), t, ev);
    toSdlEvents(one("2 key tap Return"), t, ev);
    EXPECT_EQ(ev[0].key.keysym.mod, 0);
}

TEST(EventReplay, MouseMotionIsMeasuredFromTheLastPosition) {
    ReplayTarget t;
    SDL_Event ev[2];
    toSdlEvents(one("1 mouse move 100 100"), t, ev);
    ASSERT_EQ(toSdlEvents(one("2 mouse move 130 90"), t, ev), 1);
    EXPECT_EQ(ev[0].type, SDL_MOUSEMOTION);
    EXPECT_EQ(ev[0].motion.x, 130);
    EXPECT_EQ(ev[0].motion.xrel, 30);
    EXPECT_EQ(ev[0].motion.yrel, -10);
    toSdlEvents(one("3 mouse rel 5 5"), t, ev);
    EXPECT_EQ(ev[0].motion.x, 130);  // a relative motion does not move the pointer
    EXPECT_EQ(ev[0].motion.xrel, 5);
    ASSERT_EQ(toSdlEvents(one("4 click 200 300"), t, ev), 2);
    EXPECT_EQ(ev[0].type, SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(ev[1].type, SDL_MOUSEBUTTONUP);
    EXPECT_EQ(ev[1].button.button, SDL_BUTTON_LEFT);
    EXPECT_EQ(ev[1].button.x, 200);
    EXPECT_EQ(t.mouse, Vec2(200, 300));
}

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
    EXPECT_EQ(ev[0].caxis.value, 32767);
    toSdlEvents(one("1 pad down a"), t, ev);
    EXPECT_EQ(ev[0].type, SDL_CONTROLLERBUTTONDOWN);
    EXPECT_EQ(ev[0].cbutton.button, SDL_CONTROLLER_BUTTON_A);
    toSdlEvents(one("1 focus lost"), t, ev);
    EXPECT_EQ(ev[0].type, SDL_WINDOWEVENT);
    EXPECT_EQ(ev[0].window.event, SDL_WINDOWEVENT_FOCUS_LOST);
    toSdlEvents(one("1 quit"), t, ev);
    EXPECT_EQ(ev[0].type, SDL_QUIT);
    EXPECT_EQ(toSdlEvents(one("1 screenshot x"), t, ev), 0);  // the window's own
    EXPECT_EQ(toSdlEvents(one("1 resize 800 600"), t, ev), 0);
}

}  // namespace
}  // namespace ts::test
