// The SDL input source, fed SDL events as the window feeds it, read through the virtual input
// package: keys and bindings, quick taps, the mouse (aim, fire, clicks meant for widgets),
// game controllers with dead zones, the touch sticks (dead zones, several fingers at once),
// the fire and weapon-switch buttons and their layout, and focus loss.
#include "platform/input/Input.h"
#include "platform/input/SdlInputSource.h"
#include "platform/ui/Layout.h"

#include "support/TestWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace ts::test {
namespace {

// Hand-made SDL events go straight into the source's handleEvent, and the results are read back
// through Input by axis, button and key name. Small builders fill a zeroed SDL_Event with just the
// fields a test cares about, and the fixture joins a TestWorld, its Input service and one
// SdlInputSource. The order is feed, then frame, then check: events gather in the source, and a
// world frame turns them into the state the checks read. What is held stays held across frames
// until a release is fed, so many tests build on their own earlier steps. The plain TEST cases
// need no world and check the dead zone, touch layout and key code functions directly.
SDL_Event keyEvent(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// A which of 0 stands for an ordinary mouse. Passing SDL_TOUCH_MOUSEID instead marks the event as
// one SDL made from a touch.
SDL_Event mouseButton(Uint8 button, bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

// Position and relative motion are separate fields and need not agree: the position moves the
// pointer, the relative part feeds the aim axes. Screen y grows downwards, so a negative dy is a
// movement up.
SDL_Event mouseMotion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

// Takes a deflection from -1 to 1. The cast drops the fraction, so 0.6 becomes 19660 of 32767, a
// hair under 0.6, which is why checks on partly tilted pad sticks allow a tolerance.
SDL_Event padAxis(SDL_GameControllerAxis axis, float v) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(v * 32767);
    return e;
}

SDL_Event padButton(SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(b);
    return e;
}

// Finger positions in screen pixels of the 1280 x 720 test screen.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    // SDL reports touches as fractions of the window, so x = 200 goes in as 0.15625. The divisors
    // have to match the size the fixture gives setScreenSize, or the source would place the finger
    // somewhere else.
    e.tfinger.x = x / 1280;
    e.tfinger.y = y / 720;
    return e;
}

class SdlInputTest : public ::testing::Test {
protected:
    // The source is handed over to Input, which keeps it alive. The fixture holds only a
    // reference, for feeding events and for calls that Input does not offer.
    SdlInputTest() : input(world.service<Input>()), sdl(input.addSource(std::make_unique<SdlInputSource>())) {
        sdl.setScreenSize({1280, 720});
    }
    void feed(const SDL_Event& e) { sdl.handleEvent(e); }
    void frame() { world.frame(); }

    // The order of these members matters: they are initialised as declared, and input is fetched
    // from world, then sdl from input.
    TestWorld world;
    Input& input;
    SdlInputSource& sdl;
};

// Each row presses one key for a frame and then releases it. Rows with an axis name check its
// value, the others check the button's down and up edges.
TEST_F(SdlInputTest, KeysDriveTheDefaultAxesAndButtons) {
    struct Case {
        SDL_Scancode code;
        const char* axis;
        float value;
        const char* button;
    };
    const Case cases[] = {
        {SDL_SCANCODE_D, "Horizontal", 1, nullptr},  {SDL_SCANCODE_RIGHT, "Horizontal", 1, nullptr},
        {SDL_SCANCODE_A, "Horizontal", -1, nullptr}, {SDL_SCANCODE_LEFT, "Horizontal", -1, nullptr},
        {SDL_SCANCODE_W, "Vertical", 1, nullptr},    {SDL_SCANCODE_UP, "Vertical", 1, nullptr},
        {SDL_SCANCODE_S, "Vertical", -1, nullptr},   {SDL_SCANCODE_DOWN, "Vertical", -1, nullptr},
        {SDL_SCANCODE_ESCAPE, nullptr, 0, "Pause"},  {SDL_SCANCODE_P, nullptr, 0, "Pause"},
    };
    for (const Case& c : cases) {
        feed(keyEvent(c.code, true));
        frame();
        if (c.axis) {
            EXPECT_FLOAT_EQ(input.getAxis(c.axis), c.value) << SDL_GetScancodeName(c.code);
        } else {
            EXPECT_TRUE(input.getButtonDown(c.button)) << SDL_GetScancodeName(c.code);
        }
        // The release also clears the way for the next row: with D still held, A would give 0
        // instead of -1.
        feed(keyEvent(c.code, false));
        frame();
        if (c.axis) {
            // The axis is back at zero in the first frame after the release, with no easing out.
            EXPECT_FLOAT_EQ(input.getAxis(c.axis), 0) << SDL_GetScancodeName(c.code);
        } else {
            EXPECT_TRUE(input.getButtonUp(c.button)) << SDL_GetScancodeName(c.code);
        }
    }
}

TEST_F(SdlInputTest, KeysAreKeysToo) {
    // Raw key state is kept beside the bindings: Escape is bound to "Pause" by default and still
    // reads as a key of its own.
    feed(keyEvent(SDL_SCANCODE_Q, true));
    feed(keyEvent(SDL_SCANCODE_ESCAPE, true));
    frame();
    EXPECT_TRUE(input.getKeyDown(Key::Q));
    EXPECT_TRUE(input.getKeyDown(Key::Escape));
    feed(keyEvent(SDL_SCANCODE_Q, true, true));  // the keyboard's repeat is not a new press
    frame();
    EXPECT_TRUE(input.getKey(Key::Q));
    EXPECT_FALSE(input.getKeyDown(Key::Q));
}

// The two directions add up, 1 + -1 = 0, so neither the first nor the last key pressed wins.
TEST_F(SdlInputTest, OpposingKeysCancelOut) {
    feed(keyEvent(SDL_SCANCODE_A, true));
    feed(keyEvent(SDL_SCANCODE_D, true));
    frame();
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0);
}

TEST_F(SdlInputTest, ATapBetweenFramesLastsOneFrame) {
    // Both events arrive before the poll, so looking only at the final state would miss the press.
    // The source has to remember it for one frame and report the release in the next.
    feed(keyEvent(SDL_SCANCODE_P, true));
    feed(keyEvent(SDL_SCANCODE_P, false));
    frame();
    EXPECT_TRUE(input.getButtonDown("Pause"));
    frame();
    EXPECT_TRUE(input.getButtonUp("Pause"));
    EXPECT_FALSE(input.getButton("Pause"));
}

TEST_F(SdlInputTest, MouseMotionAims) {
    // Movements add up within a frame, while the pointer takes the last position. Here x gives (10
    // + 10) * 0.1 = 2, and y gives -10 * 0.1 = -1, turned round to 1.
    feed(mouseMotion(650, 355, 10, -5));
    feed(mouseMotion(660, 350, 10, -5));
    frame();
    EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 2);  // 20 pixels at 0.1
    EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), 1);  // moving up aims up
    // Stops the test here if there is no position, because reading an empty optional on the next
    // line would be undefined.
    ASSERT_TRUE(input.pointerPosition().has_value());
    EXPECT_EQ(*input.pointerPosition(), Vec2(660, 350));
    frame();
    EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 0);  // motion is per frame

    InputBindings inverted = InputBindings::defaults();
    inverted.invertMouseY = true;
    inverted.mouseSensitivity = 0.5f;
    sdl.setBindings(inverted);
    feed(mouseMotion(660, 340, 0, -10));
    frame();
    // Inverted, the sign of the movement is kept: -10 pixels * 0.5 = -5.
    EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), -5);
}

// The game turns by the aim axes times the frame time. A stick's deflection goes in as it is;
// a mouse movement goes in divided by the frame time, so that it turns the same at any rate.
TEST_F(SdlInputTest, AimAxesFollowTheFrameTime) {
    struct Case {
        float step;
        float aimSpeed;
        float mouseX;  // for 20 pixels at the default sensitivity
        float stickX;  // at full tilt
    };
    // The mouse column is 2 at 1/60 s and scales with the inverse of the step: half of that at
    // 1/30, and 2 * 144 / 60 = 4.8 at 1/144. The stick column ignores the step and follows the aim
    // speed, 40 giving 1 and 80 giving 2.
    const Case cases[] = {
        {1.f / 60, 40, 2, 1},
        {1.f / 30, 40, 1, 1},
        {1.f / 144, 40, 4.8f, 1},
        {1.f / 60, 80, 2, 2},  // twice the aim speed: twice the deflection
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " s, aim speed " + std::to_string(c.aimSpeed));
        // The step has to be set before the frame that polls the mouse, since the movement is
        // divided by it.
        world.time().fixedStep = c.step;
        InputBindings b = InputBindings::defaults();
        b.stickAimSpeed = c.aimSpeed;
        sdl.setBindings(b);
        feed(mouseMotion(660, 350, 20, 0));
        frame();
        EXPECT_NEAR(input.getAxis("Mouse X"), c.mouseX, 1e-4f);
        // Axis times step is what the game turns by, so this product has to be the same in each
        // row: 20 * 0.1 / 60, about 0.0333.
        EXPECT_NEAR(input.getAxis("Mouse X") * c.step, 20 * 0.1f / 60, 1e-6f) << "the same angle for the same movement";
        feed(padAxis(SDL_CONTROLLER_AXIS_RIGHTX, 1));
        // The mouse movement was used up by the frame before, so this one shows the stick alone.
        frame();
        EXPECT_NEAR(input.getAxis("Mouse X"), c.stickX, 1e-4f);
        // A stick keeps its last reported value until another event changes it. Without this, the
        // tilt would be added to the next row's mouse movement.
        feed(padAxis(SDL_CONTROLLER_AXIS_RIGHTX, 0));
        frame();
    }
}

// No widget test is set here, so every press counts as being on the game and goes to the fire
// buttons.
TEST_F(SdlInputTest, MouseButtonsFireWhenNotOnAWidget) {
    feed(mouseButton(SDL_BUTTON_LEFT, true, 600, 300));
    feed(mouseButton(SDL_BUTTON_RIGHT, true, 600, 300));
    frame();
    EXPECT_TRUE(input.getButton("Fire1"));
    EXPECT_TRUE(input.getButtonDown("Fire2"));
    EXPECT_TRUE(input.clicks().empty());
    feed(mouseButton(SDL_BUTTON_LEFT, false, 600, 300));
    frame();
    EXPECT_FALSE(input.getButton("Fire1"));
    EXPECT_TRUE(input.clicks().empty());  // nothing there to click
}

TEST_F(SdlInputTest, AClickOnAWidgetIsNeverFire1) {
    Rect widget{{20, 600}, {200, 80}};
    // The lambda holds the local widget by reference, so it may be called only while this test's
    // scope lasts. The press at (100, 640) lies inside the widget, and (700, 300) lies outside.
    sdl.setWidgetTest([&](Vec2 p) { return widget.contains(p); });
    feed(mouseButton(SDL_BUTTON_LEFT, true, 100, 640));
    frame();
    EXPECT_FALSE(input.getButton("Fire1"));
    EXPECT_TRUE(input.pointerHeld());  // for the pressed look
    feed(mouseButton(SDL_BUTTON_LEFT, false, 110, 645));
    frame();
    EXPECT_FALSE(input.getButton("Fire1"));
    ASSERT_EQ(input.clicks().size(), 1u);
    // A click is placed where the button was let go, not where it went down.
    EXPECT_EQ(input.clicks()[0].position, Vec2(110, 645));
    // Clicks last for one frame, so a reader that skips a frame misses them.
    frame();
    EXPECT_TRUE(input.clicks().empty());

    // Let go away from the widget: no click, and still no shot.
    feed(mouseButton(SDL_BUTTON_LEFT, true, 100, 640));
    feed(mouseButton(SDL_BUTTON_LEFT, false, 700, 300));
    frame();
    EXPECT_TRUE(input.clicks().empty());
    EXPECT_FALSE(input.getButton("Fire1"));
}

// The finger events already carry the touch. Taking the mouse copy as well would make one tap act
// twice, here as a shot.
TEST_F(SdlInputTest, MouseEventsMadeFromTouchesAreIgnored) {
    feed(mouseButton(SDL_BUTTON_LEFT, true, 600, 300, SDL_TOUCH_MOUSEID));
    frame();
    EXPECT_FALSE(input.getButton("Fire1"));
}

// The scale applies to each axis: (100, 50) times (2, 2) is (200, 100).
TEST_F(SdlInputTest, PointerScaleMapsWindowToScreenPixels) {
    sdl.setPointerScale({2, 2});
    feed(mouseMotion(100, 50, 0, 0));
    frame();
    EXPECT_EQ(*input.pointerPosition(), Vec2(200, 100));
}

TEST(DeadZone, IgnoresTheCentreAndRescalesTheRest) {
    struct Case {
        Vec2 in;
        Vec2 out;
    };
    // Beyond the zone the length becomes (length - 0.2) / 0.8 and the direction stays: 0.6 gives
    // 0.4 / 0.8 = 0.5. Exactly 0.2 still counts as centre. The zone is round, not per axis, so
    // (0.6, 0.8), of length 1, comes back unchanged. A NaN has to end as zero, or it would spread
    // into whatever is computed from the axis.
    const Case cases[] = {
        {{0.1f, 0}, {0, 0}}, {{0.2f, 0}, {0, 0}}, {{0.6f, 0}, {0.5f, 0}},
        {{1, 0}, {1, 0}},    {{0, -1}, {0, -1}},  {{0.6f, 0.8f}, {0.6f, 0.8f}},  // full tilt stays full
        {{NAN, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        Vec2 got = applyDeadZone(c.in, 0.2f);
        EXPECT_NEAR(got.x, c.out.x, 1e-5f);
        EXPECT_NEAR(got.y, c.out.y, 1e-5f);
    }
}

TEST_F(SdlInputTest, GamepadDrivesAimsAndFires) {
    feed(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.6f));
    feed(padAxis(SDL_CONTROLLER_AXIS_RIGHTX, 1));
    feed(padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.7f));
    feed(padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.3f));
    feed(padButton(SDL_CONTROLLER_BUTTON_START, true));
    feed(padButton(SDL_CONTROLLER_BUTTON_Y, true));
    frame();
    EXPECT_NEAR(input.getAxis("Horizontal"), 0.5f, 1e-3f);  // (0.6 - 0.2) / 0.8
    EXPECT_FLOAT_EQ(input.getAxis("Vertical"), 0);
    EXPECT_GT(input.getAxis("Mouse X"), 0);
    EXPECT_TRUE(input.getButton("Fire1"));
    EXPECT_FALSE(input.getButton("Fire2"));  // under the trigger threshold
    EXPECT_TRUE(input.getButtonDown("Pause"));
    EXPECT_TRUE(input.getKeyDown(Key::Q));

    feed(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0));
    // SDL's stick y is negative when pushed away from the player, so -1 has to come out as
    // Vertical 1.
    feed(padAxis(SDL_CONTROLLER_AXIS_LEFTY, -1));  // pushed forward
    frame();
    EXPECT_NEAR(input.getAxis("Vertical"), 1, 1e-3f);

    feed(padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.1f));  // resting in the dead zone
    feed(padAxis(SDL_CONTROLLER_AXIS_LEFTY, 0));
    feed(padButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true));
    frame();
    // Exactly -1: the 0.1 of stick drift to the right takes nothing away from the d-pad.
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), -1);
    EXPECT_FLOAT_EQ(input.getAxis("Vertical"), 0);
}

// The rows run in order and nothing is let go between them, so the order is part of the test. The
// stick stays at 0.9 while the mouse row expects KeyboardMouse, so the device follows new events,
// not what is held. The resting stick and the released key both expect Touch because they leave
// the finger's answer standing. Within one frame the later event wins.
TEST_F(SdlInputTest, TheDeviceUsedLastIsTheOneThatPressedOrTouched) {
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        InputDevice device;
    };
    const Case cases[] = {
        {"a pad button", {padButton(SDL_CONTROLLER_BUTTON_A, true)}, InputDevice::Gamepad},
        {"a key", {keyEvent(SDL_SCANCODE_W, true)}, InputDevice::KeyboardMouse},
        {"a stick pushed far", {padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.9f)}, InputDevice::Gamepad},
        {"a mouse button", {mouseButton(SDL_BUTTON_LEFT, true, 10, 10)}, InputDevice::KeyboardMouse},
        {"a finger", {finger(SDL_FINGERDOWN, 3, 200, 500)}, InputDevice::Touch},
        {"a stick resting in its dead zone", {padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.1f)}, InputDevice::Touch},
        {"a key released", {keyEvent(SDL_SCANCODE_W, false)}, InputDevice::Touch},
        {"a pad then a key in one frame",
         {padButton(SDL_CONTROLLER_BUTTON_B, true), keyEvent(SDL_SCANCODE_Q, true)},
         InputDevice::KeyboardMouse},
    };
    for (const Case& c : cases) {
        for (const SDL_Event& e : c.events) feed(e);
        frame();
        EXPECT_EQ(input.lastDevice(), c.device) << c.what;
    }
}

// Both edges are checked, so a menu sees a pad press begin and end just as it would a key's.
TEST_F(SdlInputTest, TheGamepadsAAndDpadAreTheMenusEnterAndArrows) {
    const std::pair<SDL_GameControllerButton, Key> cases[] = {
        {SDL_CONTROLLER_BUTTON_A, Key::Return},         {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Up},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down},   {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right},
    };
    for (auto [button, key] : cases) {
        feed(padButton(button, true));
        frame();
        EXPECT_TRUE(input.getKeyDown(key)) << keyName(key);
        feed(padButton(button, false));
        frame();
        EXPECT_TRUE(input.getKeyUp(key)) << keyName(key);
    }
    feed(padButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true));
    frame();
    EXPECT_FLOAT_EQ(input.getAxis("Vertical"), 1) << "the d-pad still drives";
}

// Start is the "Pause" button; Back is the keyboard's Escape as the default bindings make it:
// the Escape key (the menus' back) and "Pause" (the battle's pause and resume).
TEST_F(SdlInputTest, TheGamepadsStartAndBackAreThePauseKeys) {
    struct Case {
        SDL_GameControllerButton button;
        bool escapeKey;
    };
    // The escapeKey flag is compared rather than only expected to be true, so the Start row also
    // proves that Start does not press Escape and trigger a menu's back.
    for (Case c : {Case{SDL_CONTROLLER_BUTTON_START, false}, Case{SDL_CONTROLLER_BUTTON_BACK, true}}) {
        feed(padButton(c.button, true));
        frame();
        EXPECT_TRUE(input.getButtonDown("Pause")) << c.button;
        EXPECT_EQ(input.getKeyDown(Key::Escape), c.escapeKey) << c.button;
        feed(padButton(c.button, false));
        frame();
        EXPECT_TRUE(input.getButtonUp("Pause")) << c.button;
        EXPECT_EQ(input.getKeyUp(Key::Escape), c.escapeKey) << c.button;
    }
}

TEST_F(SdlInputTest, TouchDriveStickFloatsWhereTheFingerLands) {
    // Distances are given in stick radii taken from the layout, so the test holds if the radius
    // changes.
    const float r = touchLayout({1280, 720}).stickRadius;
    feed(finger(SDL_FINGERDOWN, 1, 200, 500));
    frame();
    EXPECT_TRUE(sdl.touchControls().shown);
    EXPECT_TRUE(sdl.touchControls().drive.active);
    EXPECT_NEAR(glm::length(sdl.touchControls().drive.origin - Vec2(200, 500)), 0, 1e-3f);
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0);

    // Half way out along the diagonal: 0.707 of the travel, past the 0.2 dead zone.
    feed(finger(SDL_FINGERMOTION, 1, 200 + r / 2, 500 - r / 2));
    frame();
    // The length is rescaled first and then split over the axes: (0.7071 - 0.2) / 0.8 = 0.634,
    // times 0.7071 gives about 0.448 on each.
    const float along = (std::sqrt(0.5f) - 0.2f) / 0.8f * std::sqrt(0.5f);
    EXPECT_NEAR(input.getAxis("Horizontal"), along, 1e-4f);
    EXPECT_NEAR(input.getAxis("Vertical"), along, 1e-4f);  // up the screen is forward

    feed(finger(SDL_FINGERMOTION, 1, 200 + 3 * r, 500));  // runs off: the stick follows
    frame();
    EXPECT_NEAR(input.getAxis("Horizontal"), 1, 1e-4f);
    // The origin is dragged along so that the finger stays one radius away: 3r - r = 2r from where
    // it started. The finger can then turn back at once without first crossing the excess.
    EXPECT_NEAR(sdl.touchControls().drive.origin.x, 200 + 2 * r, 1e-3f);

    feed(finger(SDL_FINGERUP, 1, 200 + 3 * r, 500));
    frame();
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0);
    EXPECT_FALSE(sdl.touchControls().drive.active);
}

TEST_F(SdlInputTest, TouchSticksIgnoreTheirCentreAndRescaleTheRest) {
    const float r = touchLayout({1280, 720}).stickRadius;
    struct Case {
        float travel;  // of the stick's radius, to the right
        float drive;   // "Horizontal" then
    };
    // Expected values follow (travel - 0.2) / 0.8: 0.5 gives 0.375 and 0.8 gives 0.75, while 0.05
    // and 0.19 stay inside the zone. Both fingers travel equally far, one on each half of the
    // screen.
    for (const Case& c : {Case{0.05f, 0}, Case{0.19f, 0}, Case{0.5f, 0.375f}, Case{0.8f, 0.75f}, Case{1, 1}}) {
        feed(finger(SDL_FINGERDOWN, 1, 200, 500));
        feed(finger(SDL_FINGERMOTION, 1, 200 + c.travel * r, 500));
        feed(finger(SDL_FINGERDOWN, 2, 900, 300));
        feed(finger(SDL_FINGERMOTION, 2, 900 + c.travel * r, 300));
        frame();
        EXPECT_NEAR(input.getAxis("Horizontal"), c.drive, 1e-4f) << c.travel;
        // Aiming is a rate, so only whether it moves is the same from frame to frame.
        if (c.drive == 0) EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 0) << c.travel;
        else EXPECT_GT(input.getAxis("Mouse X"), 0) << c.travel;
        // Both fingers lift so that the next row's sticks start from fresh origins at 200 and 900.
        feed(finger(SDL_FINGERUP, 1, 200 + c.travel * r, 500));
        feed(finger(SDL_FINGERUP, 2, 900 + c.travel * r, 300));
        frame();
    }
}

TEST_F(SdlInputTest, TouchAimStickAndFireButton) {
    TouchLayout l = touchLayout({1280, 720});
    feed(finger(SDL_FINGERDOWN, 1, 900, 300));
    feed(finger(SDL_FINGERMOTION, 1, 900 + l.stickRadius, 300));
    // The fire button lies in the aiming half, yet a finger landing on it fires and leaves the aim
    // stick with finger 1.
    feed(finger(SDL_FINGERDOWN, 2, l.fireCentre.x, l.fireCentre.y));
    frame();
    EXPECT_TRUE(sdl.touchControls().aim.active);
    EXPECT_GT(input.getAxis("Mouse X"), 0);
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0);  // the right half aims, it does not drive
    EXPECT_TRUE(input.getButton("Fire1"));
    feed(finger(SDL_FINGERUP, 2, l.fireCentre.x, l.fireCentre.y));
    frame();
    EXPECT_FALSE(input.getButton("Fire1"));
}

TEST_F(SdlInputTest, BothSticksAndFireWorkAtOnceEachWithItsOwnFinger) {
    TouchLayout l = touchLayout({1280, 720});
    const float r = l.stickRadius;
    feed(finger(SDL_FINGERDOWN, 11, 200, 500));                        // left thumb: drive
    feed(finger(SDL_FINGERDOWN, 12, 900, 300));                        // right thumb: aim
    feed(finger(SDL_FINGERDOWN, 13, l.fireCentre.x, l.fireCentre.y));  // a third finger: fire
    feed(finger(SDL_FINGERMOTION, 11, 200, 500 - r));                  // forward
    feed(finger(SDL_FINGERMOTION, 12, 900 - r, 300));                  // aim left
    frame();
    EXPECT_NEAR(input.getAxis("Vertical"), 1, 1e-4f);
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0);
    EXPECT_LT(input.getAxis("Mouse X"), 0);
    EXPECT_TRUE(input.getButton("Fire1"));

    // A second finger on the left half while the drive stick is held takes nothing from it.
    feed(finger(SDL_FINGERDOWN, 14, 400, 400));
    feed(finger(SDL_FINGERMOTION, 14, 400 + r, 400));
    frame();
    EXPECT_NEAR(input.getAxis("Vertical"), 1, 1e-4f);
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0);
    EXPECT_NEAR(glm::length(sdl.touchControls().drive.origin - Vec2(200, 500)), 0, 1e-3f);

    // Lifting the aiming thumb leaves driving and firing as they were.
    feed(finger(SDL_FINGERUP, 12, 900 - r, 300));
    frame();
    EXPECT_FALSE(sdl.touchControls().aim.active);
    EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 0);
    EXPECT_NEAR(input.getAxis("Vertical"), 1, 1e-4f);
    EXPECT_TRUE(input.getButton("Fire1"));

    // The aim stick lands anew wherever the next right thumb does.
    feed(finger(SDL_FINGERDOWN, 15, 1000, 200));
    frame();
    EXPECT_TRUE(sdl.touchControls().aim.active);
    EXPECT_NEAR(glm::length(sdl.touchControls().aim.origin - Vec2(1000, 200)), 0, 1e-3f);

    // The lifts come at (0, 0), far from where the fingers were, so a release has to be matched by
    // finger id and not by position. Finger 12 is left out because it has already lifted.
    for (SDL_FingerID id : {11, 13, 14, 15}) feed(finger(SDL_FINGERUP, id, 0, 0));
    frame();
    EXPECT_FALSE(sdl.touchControls().drive.active);
    EXPECT_FALSE(sdl.touchControls().aim.active);
    EXPECT_FLOAT_EQ(input.getAxis("Vertical"), 0);
    EXPECT_FALSE(input.getButton("Fire1"));
}

TEST_F(SdlInputTest, AQuickTapOnATouchButtonCountsOnce) {
    TouchLayout l = touchLayout({1280, 720});
    // Down and up between two frames: fire for one frame, the weapon switch pressed once.
    feed(finger(SDL_FINGERDOWN, 3, l.fireCentre.x, l.fireCentre.y));
    feed(finger(SDL_FINGERUP, 3, l.fireCentre.x, l.fireCentre.y));
    feed(finger(SDL_FINGERDOWN, 4, l.switchCentre.x, l.switchCentre.y));
    feed(finger(SDL_FINGERUP, 4, l.switchCentre.x, l.switchCentre.y));
    frame();
    EXPECT_TRUE(input.getButton("Fire1"));
    // A tap shorter than a frame is still remembered until the poll, for the held fire button as
    // well as for the key press of the switch.
    EXPECT_TRUE(input.getKeyDown(Key::Q));
    frame();
    EXPECT_FALSE(input.getButton("Fire1"));
    EXPECT_FALSE(input.getKey(Key::Q));

    // Held, the switch presses Q once, not once a frame.
    feed(finger(SDL_FINGERDOWN, 4, l.switchCentre.x, l.switchCentre.y));
    frame();
    EXPECT_TRUE(input.getKeyDown(Key::Q));
    frame();
    EXPECT_TRUE(input.getKey(Key::Q));
    EXPECT_FALSE(input.getKeyDown(Key::Q));
    // Both buttons lie in the aiming half, so this shows that their touches did not start a stick
    // as well.
    EXPECT_FALSE(sdl.touchControls().drive.active || sdl.touchControls().aim.active);
}

TEST_F(SdlInputTest, AFingerDownAgainUnderTheSameIdLetsGoOfWhatItHeld) {
    TouchLayout l = touchLayout({1280, 720});
    feed(finger(SDL_FINGERDOWN, 5, l.fireCentre.x, l.fireCentre.y));
    frame();
    ASSERT_TRUE(input.getButton("Fire1"));
    // The second down takes the finger off the fire button and puts it on the drive half. Were the
    // old hold kept, Fire1 would stay on with no finger left to end it.
    feed(finger(SDL_FINGERDOWN, 5, 200, 500));  // its lift was never seen
    frame();
    // The check comes after a second frame, so it does not demand that fire stops in the very
    // first one.
    frame();
    EXPECT_FALSE(input.getButton("Fire1"));
    EXPECT_TRUE(sdl.touchControls().drive.active);
}

TEST(TouchLayout, ButtonsAreThumbSizedAndOnScreenAtEveryShape) {
    // Portrait, landscape, a very small and a large screen. At 320 x 240 the minimum radius leaves
    // the least room for both buttons to fit and stay apart.
    for (Vec2 screen : {Vec2(540, 960), Vec2(960, 540), Vec2(1280, 720), Vec2(320, 240), Vec2(2560, 1440)}) {
        TouchLayout l = touchLayout(screen);
        std::string shape = std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
        EXPECT_GE(l.fireRadius, kMinThumbRadius) << shape;
        EXPECT_GE(l.switchRadius, kMinThumbRadius) << shape;
        EXPECT_GE(l.stickRadius, kMinThumbRadius) << shape;
        for (auto [c, radius] : {std::pair{l.fireCentre, l.fireRadius}, std::pair{l.switchCentre, l.switchRadius}}) {
            EXPECT_GE(c.x - radius, 0) << shape;
            EXPECT_GE(c.y - radius, 0) << shape;
            EXPECT_LE(c.x + radius, screen.x) << shape;
            EXPECT_LE(c.y + radius, screen.y) << shape;
            EXPECT_GE(c.x, screen.x / 2) << shape << ": on the aiming thumb's side";
        }
        // The centres are further apart than both radii together, so the circles do not overlap
        // and a touch cannot belong to both buttons.
        EXPECT_GT(glm::length(l.fireCentre - l.switchCentre), l.fireRadius + l.switchRadius) << shape << ": apart";
        // Smaller y is higher on the screen.
        EXPECT_LT(l.switchCentre.y, l.fireCentre.y) << shape << ": the switch above fire";
    }
}

TEST_F(SdlInputTest, ATouchOnAWidgetIsAClickNotAControl) {
    Rect widget{{20, 600}, {200, 80}};
    // With no separate touch test set, fingers are checked against this one too. The point is on
    // the left half, where a finger would otherwise start the drive stick.
    sdl.setWidgetTest([&](Vec2 p) { return widget.contains(p); });
    feed(finger(SDL_FINGERDOWN, 7, 100, 640));
    frame();
    EXPECT_FALSE(sdl.touchControls().drive.active);
    feed(finger(SDL_FINGERUP, 7, 100, 640));
    frame();
    ASSERT_EQ(input.clicks().size(), 1u);
    EXPECT_FALSE(input.getButton("Fire1"));
}

TEST_F(SdlInputTest, AFingerReachesWidgetsThatALockedMouseCannot) {
    Rect pause{{1180, 20}, {80, 80}};
    bool locked = true;
    // The mouse and the fingers have separate tests: with locked true this one turns down every
    // point, while the touch test set next still finds the button. Both hold locals by reference.
    sdl.setWidgetTest([&](Vec2 p) { return !locked && pause.contains(p); });
    sdl.setTouchWidgetTest([&](Vec2 p) { return pause.contains(p); });
    // The mouse and the finger each make a full tap at the same point in the same frame, so the
    // two paths can be told apart only by what comes out.
    feed(mouseButton(SDL_BUTTON_LEFT, true, 1220, 60));
    feed(mouseButton(SDL_BUTTON_LEFT, false, 1220, 60));
    feed(finger(SDL_FINGERDOWN, 1, 1220, 60));
    feed(finger(SDL_FINGERUP, 1, 1220, 60));
    frame();
    ASSERT_EQ(input.clicks().size(), 1u) << "the finger's tap only";
    EXPECT_TRUE(input.getButton("Fire1")) << "the locked mouse's press fires";
    EXPECT_FALSE(sdl.touchControls().aim.active);
}

TEST_F(SdlInputTest, ReleaseAllLetsGoOfEverything) {
    feed(keyEvent(SDL_SCANCODE_W, true));
    feed(mouseButton(SDL_BUTTON_LEFT, true, 600, 300));
    feed(finger(SDL_FINGERDOWN, 1, 200, 500));
    frame();
    // Makes sure something was held, or the checks after releaseAll would pass without proving
    // anything.
    ASSERT_TRUE(input.getButton("Fire1"));
    // No release events are fed: key, mouse button and finger all have to be let go by this one
    // call, as when the window loses focus and the real releases go elsewhere.
    sdl.releaseAll();
    frame();
    EXPECT_FLOAT_EQ(input.getAxis("Vertical"), 0);
    EXPECT_FALSE(input.getButton("Fire1"));
    EXPECT_FALSE(sdl.touchControls().drive.active);
}

// Presses a button by its name with no device event behind it. It then goes through the same down
// and up edges as a real tap, with no release call needed.
TEST_F(SdlInputTest, TappedButtonIsHeldForOnePoll) {
    sdl.tapButton("Pause");
    frame();
    EXPECT_TRUE(input.getButtonDown("Pause"));
    frame();
    EXPECT_TRUE(input.getButtonUp("Pause"));
}

TEST_F(SdlInputTest, BindingsDecideWhatHoldsWhat) {
    InputBindings b = InputBindings::defaults();
    // Assigning the list replaces the defaults instead of adding to them, so the left mouse button
    // drops out of Fire1. In the same way D drops out of the positive side of Horizontal below.
    b.buttons["Fire1"] = {*boundInputFromName("Space")};
    b.axes["Horizontal"].positive = {*boundInputFromName("L")};
    sdl.setBindings(b);
    feed(keyEvent(SDL_SCANCODE_SPACE, true));
    feed(keyEvent(SDL_SCANCODE_L, true));
    feed(keyEvent(SDL_SCANCODE_D, true));
    feed(mouseButton(SDL_BUTTON_LEFT, true, 600, 300));
    frame();
    EXPECT_TRUE(input.getButton("Fire1"));
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 1);
    // The left mouse button is still down at this point, so Fire1 going off shows that Space alone
    // was holding it.
    feed(keyEvent(SDL_SCANCODE_SPACE, false));
    frame();
    EXPECT_FALSE(input.getButton("Fire1"));  // the mouse no longer fires
}

TEST(KeyCodes, EveryKeyHasAScancodeAndBack) {
    // Relies on the Key values running from 0 to kKeyCount - 1 without gaps. The way back has to
    // return the same key, which also rules out two keys sharing one scancode.
    for (int i = 0; i < kKeyCount; ++i) {
        auto k = static_cast<Key>(i);
        int code = sdlScancode(k);
        EXPECT_NE(code, SDL_SCANCODE_UNKNOWN) << keyName(k);
        EXPECT_EQ(keyFromSdlScancode(code), k) << keyName(k);
    }
    // A scancode with no matching Key gives an empty result rather than some default key.
    EXPECT_FALSE(keyFromSdlScancode(SDL_SCANCODE_KP_5).has_value());
}

}  // namespace
}  // namespace ts::test
