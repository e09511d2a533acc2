// SdlInputSource: SDL events to held keys, buttons and axes. Every press is latched until
// the next poll, so a press and release between two frames still counts for one frame.
// Game controllers: left stick and d-pad drive, right stick aims, right trigger (or right
// shoulder) fires "Fire1", left trigger (or left shoulder) "Fire2", Start is "Pause", Back
// is the keyboard's Escape (the key and "Pause"), Y the Q key (switch weapon), A the Return
// key and the d-pad also the arrow keys (the menus' navigation). Touch: the sticks drive and
// aim as the controller's do, through the same dead zone; fire holds "Fire1" and the weapon
// switch presses the Q key.
#include "platform/input/SdlInputSource.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

// Turns SDL events into the state that one poll reports. handleEvent updates latches for keys,
// mouse and pad buttons, sums mouse motion, and gives each finger a role when it lands; poll then
// runs that state through the bindings, merges the aim of mouse, pads and touch, and fills the
// frame. Presses, clicks and motion gather between polls and are cleared at the end of each one,
// so events belong before the poll of the frame they should affect. Held state, the sticks and the
// pointer carry over.
struct KeyCode {
    Key key;
    SDL_Scancode code;
};

constexpr KeyCode kKeyCodes[] = {
    {Key::Escape, SDL_SCANCODE_ESCAPE},
    {Key::Space, SDL_SCANCODE_SPACE},
    {Key::Return, SDL_SCANCODE_RETURN},
    {Key::Tab, SDL_SCANCODE_TAB},
    {Key::Backspace, SDL_SCANCODE_BACKSPACE},
    {Key::Up, SDL_SCANCODE_UP},
    {Key::Down, SDL_SCANCODE_DOWN},
    {Key::Left, SDL_SCANCODE_LEFT},
    {Key::Right, SDL_SCANCODE_RIGHT},
    {Key::LeftShift, SDL_SCANCODE_LSHIFT},
    {Key::RightShift, SDL_SCANCODE_RSHIFT},
    {Key::LeftControl, SDL_SCANCODE_LCTRL},
    {Key::RightControl, SDL_SCANCODE_RCTRL},
    {Key::LeftAlt, SDL_SCANCODE_LALT},
    {Key::RightAlt, SDL_SCANCODE_RALT},
    {Key::A, SDL_SCANCODE_A},
    {Key::B, SDL_SCANCODE_B},
    {Key::C, SDL_SCANCODE_C},
    {Key::D, SDL_SCANCODE_D},
    {Key::E, SDL_SCANCODE_E},
    {Key::F, SDL_SCANCODE_F},
    {Key::G, SDL_SCANCODE_G},
    {Key::H, SDL_SCANCODE_H},
    {Key::I, SDL_SCANCODE_I},
    {Key::J, SDL_SCANCODE_J},
    {Key::K, SDL_SCANCODE_K},
    {Key::L, SDL_SCANCODE_L},
    {Key::M, SDL_SCANCODE_M},
    {Key::N, SDL_SCANCODE_N},
    {Key::O, SDL_SCANCODE_O},
    {Key::P, SDL_SCANCODE_P},
    {Key::Q, SDL_SCANCODE_Q},
    {Key::R, SDL_SCANCODE_R},
    {Key::S, SDL_SCANCODE_S},
    {Key::T, SDL_SCANCODE_T},
    {Key::U, SDL_SCANCODE_U},
    {Key::V, SDL_SCANCODE_V},
    {Key::W, SDL_SCANCODE_W},
    {Key::X, SDL_SCANCODE_X},
    {Key::Y, SDL_SCANCODE_Y},
    {Key::Z, SDL_SCANCODE_Z},
    {Key::Alpha0, SDL_SCANCODE_0},
    {Key::Alpha1, SDL_SCANCODE_1},
    {Key::Alpha2, SDL_SCANCODE_2},
    {Key::Alpha3, SDL_SCANCODE_3},
    {Key::Alpha4, SDL_SCANCODE_4},
    {Key::Alpha5, SDL_SCANCODE_5},
    {Key::Alpha6, SDL_SCANCODE_6},
    {Key::Alpha7, SDL_SCANCODE_7},
    {Key::Alpha8, SDL_SCANCODE_8},
    {Key::Alpha9, SDL_SCANCODE_9},
    {Key::F1, SDL_SCANCODE_F1},
    {Key::F2, SDL_SCANCODE_F2},
    {Key::F3, SDL_SCANCODE_F3},
    {Key::F4, SDL_SCANCODE_F4},
    {Key::F5, SDL_SCANCODE_F5},
    {Key::F6, SDL_SCANCODE_F6},
    {Key::F7, SDL_SCANCODE_F7},
    {Key::F8, SDL_SCANCODE_F8},
    {Key::F9, SDL_SCANCODE_F9},
    {Key::F10, SDL_SCANCODE_F10},
    {Key::F11, SDL_SCANCODE_F11},
    {Key::F12, SDL_SCANCODE_F12},
};

// The unused button number matches BoundInput's default, so equal keys compare equal under the
// defaulted operator==.
BoundInput keyInput(Key k) { return {BoundInput::Kind::Key, k, 0}; }
// Escape is only a filler here: held() and boundInputName() look at the kind before they read the
// key.
BoundInput mouseInput(int b) { return {BoundInput::Kind::Mouse, Key::Escape, b}; }

// SDL numbers the mouse buttons left 1, middle 2, right 3; bindings say Mouse1 left, Mouse2
// right, Mouse3 middle, as players expect.
int fromSdlButton(int sdl) {
    switch (sdl) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 3;
        // 0 stands for a button without a binding name; mouseButton() ignores it.
        default: return 0;
    }
}

// A Sint16 goes down to -32768, which gives slightly less than -1 when divided by 32767; the clamp
// removes that excess.
float axisValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.f, -1.f, 1.f); }

// The frame the mouse sensitivity is given for (seconds), and the aim speed of a full stick.
constexpr float kReferenceFrame = 1.f / 60.f;
constexpr float kFullStickSpeed = 40;

}  // namespace

int sdlScancode(Key key) {
    for (const KeyCode& k : kKeyCodes)
        if (k.key == key) return k.code;
    return SDL_SCANCODE_UNKNOWN;
}

std::optional<Key> keyFromSdlScancode(int scancode) {
    for (const KeyCode& k : kKeyCodes)
        if (k.code == scancode) return k.key;
    return std::nullopt;
}

std::optional<BoundInput> boundInputFromName(const std::string& name) {
    if (name == "Mouse1") return mouseInput(1);
    if (name == "Mouse2") return mouseInput(2);
    if (name == "Mouse3") return mouseInput(3);
    if (auto k = keyFromName(name)) return keyInput(*k);
    return std::nullopt;
}

std::string boundInputName(const BoundInput& input) {
    if (input.kind == BoundInput::Kind::Mouse) return "Mouse" + std::to_string(input.mouseButton);
    return keyName(input.key);
}

InputBindings InputBindings::defaults() {
    InputBindings b;
    b.buttons["Fire1"] = {mouseInput(1)};
    b.buttons["Fire2"] = {mouseInput(2)};
    b.buttons["Pause"] = {keyInput(Key::Escape), keyInput(Key::P)};
    // The first list pushes towards +1 and the second towards -1, so D and A held together cancel
    // to 0 in poll.
    b.axes["Horizontal"] = {{keyInput(Key::D), keyInput(Key::Right)}, {keyInput(Key::A), keyInput(Key::Left)}};
    b.axes["Vertical"] = {{keyInput(Key::W), keyInput(Key::Up)}, {keyInput(Key::S), keyInput(Key::Down)}};
    return b;
}

Vec2 applyDeadZone(Vec2 stick, float deadZone) {
    // The cap at 0.95 keeps the divisor 1 - dz well above 0. NaN has to be replaced first, because
    // a clamp lets it through.
    float dz = std::clamp(std::isfinite(deadZone) ? deadZone : 0.f, 0.f, 0.95f);
    float m = glm::length(stick);
    // Since dz is at least 0, this also catches a stick at exact rest, which would divide by zero
    // below.
    if (!std::isfinite(m) || m <= dz) return {0, 0};
    // Scales the length and not each axis, so the direction is kept. With a dead zone of 0.2, a
    // tilt of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5; a corner tilt of (1, 1), length 1.41, is cut to
    // length 1.
    float scaled = std::min(1.f, (m - dz) / (1 - dz));
    return stick / m * scaled;
}

TouchLayout touchLayout(Vec2 screen) {
    // Sizes follow the shorter side, so the controls keep their proportions when the screen turns.
    // The fire radius reaches its minimum of 40 once that side falls below about 444 pixels.
    float unit = std::min(screen.x, screen.y);
    TouchLayout l;
    l.fireRadius = std::max(0.09f * unit, kMinThumbRadius);
    l.switchRadius = std::max(0.065f * unit, kMinThumbRadius);
    // In from the right edge as a thumb reaches, and above the bottom quarter, which stays
    // free for the HUD's own panels.
    float margin = std::max(0.07f * unit, l.fireRadius / 3);
    // On 1280x720 the radius is 64.8 and the margin 50.4, so the centre is (1164.8, 460.8) and the
    // button ends at y 525.6, above the bottom 27 percent.
    l.fireCentre = {screen.x - margin - l.fireRadius, screen.y - 0.27f * unit - l.fireRadius};
    // Lines up the right edges of both buttons and leaves a gap of 0.04 of the shorter side
    // between them.
    l.switchCentre = {l.fireCentre.x + l.fireRadius - l.switchRadius,
                      l.fireCentre.y - l.fireRadius - 0.04f * unit - l.switchRadius};
    l.stickRadius = std::max(0.1f * unit, kMinThumbRadius);
    return l;
}

SdlInputSource::SdlInputSource(InputBindings bindings) : bindings_(std::move(bindings)) {
    // Gives touches a usable layout for the default screen size until setScreenSize is called.
    touch_.layout = touchLayout(screen_);
}

SdlInputSource::~SdlInputSource() {
    for (auto& [id, pad] : pads_)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
}

void SdlInputSource::setScreenSize(Vec2 pixels) {
    // Written as a negated test so that NaN is refused along with zero and negative sizes; the old
    // layout then stays.
    if (!(pixels.x > 0 && pixels.y > 0)) return;
    screen_ = pixels;
    touch_.layout = touchLayout(screen_);
}

bool SdlInputSource::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            auto k = keyFromSdlScancode(e.key.keysym.scancode);
            if (!k) return true;
            Latch& l = keys_[static_cast<std::size_t>(*k)];
            if (e.type == SDL_KEYDOWN) {
                used_ = InputDevice::KeyboardMouse;
                if (!e.key.repeat) l.press();
            } else {
                l.release();
            }
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // a touch, seen as a finger
            mouseDelta_ += Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
            pointer_ = Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)) * pointerScale_;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            if (e.type == SDL_MOUSEBUTTONDOWN) used_ = InputDevice::KeyboardMouse;
            mouseButton(fromSdlButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN,
                        Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) * pointerScale_);
            return true;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED: padDevice(e); return true;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis < 6) pads_[e.caxis.which].axes[e.caxis.axis] = axisValue(e.caxis.value);
            if (std::fabs(axisValue(e.caxis.value)) > 0.5f) used_ = InputDevice::Gamepad;
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.button < 21) {
                Latch& l = pads_[e.cbutton.which].buttons[e.cbutton.button];
                if (e.type == SDL_CONTROLLERBUTTONDOWN) {
                    l.press();
                    used_ = InputDevice::Gamepad;
                } else {
                    l.release();
                }
            }
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            if (e.type == SDL_FINGERDOWN) used_ = InputDevice::Touch;
            finger(e.tfinger.fingerId, e.type == SDL_FINGERDOWN, e.type == SDL_FINGERUP,
                   Vec2(e.tfinger.x, e.tfinger.y) * screen_);
            return true;
        default: return false;
    }
}

// Decides at the press whether it belongs to a widget or to the game, and remembers it in
// widgetPress_, so that the release is treated the same way wherever the mouse has moved.
void SdlInputSource::mouseButton(int button, bool down, Vec2 at) {
    if (button <= 0) return;
    auto b = static_cast<std::size_t>(button);
    pointer_ = at;
    if (down) {
        // Only the left button can belong to a widget; a right press over one still reaches its
        // binding.
        if (button == 1 && widgetTest_ && widgetTest_(at)) {
            widgetPress_[b] = true;
        } else {
            mouse_[b].press();
        }
    } else {
        if (widgetPress_[b]) {
            widgetPress_[b] = false;
            // Letting go away from every widget cancels the click.
            if (widgetTest_ && widgetTest_(at)) clicks_.push_back(at);
        }
        // Also runs after a widget's press, where the latch was never set by it. Releasing leaves
        // `latched` alone, so a quick press still shows in the next poll.
        mouse_[b].release();
    }
    pointerHeld_ = mouse_[1].held || widgetPress_[1];
}

void SdlInputSource::moveStick(TouchStick& s, Vec2 at) const {
    float r = touch_.layout.stickRadius;
    s.knob = at;
    Vec2 d = at - s.origin;
    float len = glm::length(d);
    // Pulls the centre along so that the finger stays exactly one radius away. With radius 72,
    // centre x 100 and finger x 200, the centre moves to 128 and the value is 1, so its length
    // stays within 1 and turning back takes effect at once.
    if (len > r && len > 0) s.origin = at - d / len * r;  // the stick follows a finger that runs off
    s.value = r > 0 ? (s.knob - s.origin) / r : Vec2(0, 0);
}

bool SdlInputSource::fingerOnWidget(Vec2 at) const {
    // The finger test replaces the general one when set; the two are not combined.
    const auto& test = touchWidgetTest_ ? touchWidgetTest_ : widgetTest_;
    return test && test(at);
}

// A finger gets its role when it lands and keeps it until it lifts, wherever it slides. Motion and
// lift only act on that role, which lets several fingers work different controls at once.
void SdlInputSource::finger(std::int64_t id, bool down, bool up, Vec2 at) {
    touch_.shown = true;
    if (down) {
        // A finger already down under that id lost its lift (the window missed it): let go of
        // what it held first.
        if (fingers_.count(id)) finger(id, false, true, fingers_[id].at);
        Finger f{FingerRole::None, at};
        const TouchLayout& l = touch_.layout;
        // The order matters: widgets come before controls, and the buttons before the sticks,
        // since fire lies in the right half where the aim stick would claim the finger.
        if (fingerOnWidget(at)) {
            f.role = FingerRole::Widget;
        } else if (glm::length(at - l.fireCentre) <= l.fireRadius) {
            f.role = FingerRole::Fire;
            // The held flag falls when the finger lifts; the tapped flag lasts until the next
            // poll, so a tap between two polls still fires.
            touch_.fireHeld = fireTapped_ = true;
        } else if (glm::length(at - l.switchCentre) <= l.switchRadius) {
            f.role = FingerRole::Switch;
            touch_.switchHeld = switchTapped_ = true;
        } else if (at.x < screen_.x / 2 && !touch_.drive.active) {
            f.role = FingerRole::Drive;
            // The centre starts under the finger, so landing gives no deflection. A second finger
            // on this half while the stick is in use gets no role and does nothing.
            touch_.drive = {true, at, at, {0, 0}};
        } else if (at.x >= screen_.x / 2 && !touch_.aim.active) {
            f.role = FingerRole::Aim;
            touch_.aim = {true, at, at, {0, 0}};
        }
        fingers_[id] = f;
        if (f.role == FingerRole::Widget) {
            pointer_ = at;
            pointerHeld_ = true;
        }
        return;
    }
    auto it = fingers_.find(id);
    // A finger that releaseAll has dropped is ignored until it lands again.
    if (it == fingers_.end()) return;
    Finger& f = it->second;
    f.at = at;
    switch (f.role) {
        case FingerRole::Drive: moveStick(touch_.drive, at); break;
        case FingerRole::Aim: moveStick(touch_.aim, at); break;
        case FingerRole::Widget: pointer_ = at; break;
        // Fire and switch do not follow motion: sliding off the button keeps it held until the
        // lift.
        default: break;
    }
    if (!up) return;
    switch (f.role) {
        case FingerRole::Widget:
            if (fingerOnWidget(at)) clicks_.push_back(at);
            pointerHeld_ = mouse_[1].held;
            break;
        case FingerRole::Drive: touch_.drive = {}; break;
        case FingerRole::Aim: touch_.aim = {}; break;
        case FingerRole::Fire: touch_.fireHeld = false; break;
        case FingerRole::Switch: touch_.switchHeld = false; break;
        case FingerRole::None: break;
    }
    // Comes last because `f` refers into this entry.
    fingers_.erase(it);
}

void SdlInputSource::padDevice(const SDL_Event& e) {
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        // `which` is the device index here; the controller's later events carry its instance id.
        if (!SDL_IsGameController(e.cdevice.which)) return;
        SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
        if (!gc) return;
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
        Pad& pad = pads_[id];
        // The same instance id with another handle: close the old one before it is overwritten, or
        // it would leak.
        if (pad.controller && pad.controller != gc) SDL_GameControllerClose(pad.controller);
        pad.controller = gc;
    } else {
        // On removal `which` is the instance id, the key of pads_. Erasing the pad drops its axes
        // and buttons too, so an unplugged stick stops pushing.
        auto it = pads_.find(e.cdevice.which);
        if (it == pads_.end()) return;
        if (it->second.controller) SDL_GameControllerClose(it->second.controller);
        pads_.erase(it);
    }
}

void SdlInputSource::releaseAll() {
    for (Latch& k : keys_) k.release();
    for (Latch& m : mouse_) m.release();
    widgetPress_ = {};
    pointerHeld_ = false;
    // With the fingers forgotten, their later motion and lifts no longer reach a stick or button.
    fingers_.clear();
    touch_.drive = {};
    touch_.aim = {};
    touch_.fireHeld = touch_.switchHeld = false;
    fireTapped_ = switchTapped_ = false;
}

bool SdlInputSource::held(const BoundInput& in) const {
    if (in.kind == BoundInput::Kind::Mouse)
        return in.mouseButton > 0 && in.mouseButton < 4 && mouse_[static_cast<std::size_t>(in.mouseButton)].active();
    auto k = static_cast<std::size_t>(in.key);
    // The size check turns away Key::Count.
    return k < keys_.size() && keys_[k].active();
}

void SdlInputSource::poll(InputFrame& frame) {
    const float dt = frame.frameTime() > 0 ? frame.frameTime() : kReferenceFrame;
    reportKeysAndBindings(frame);
    Vec2 aim = mouseAim(dt);
    const float aimRate = stickAimRate();
    for (auto& [id, pad] : pads_) reportPad(pad, aimRate, frame, aim);
    reportTouch(aimRate, frame, aim);
    if (aim.x != 0) frame.axis("Mouse X", aim.x);
    if (aim.y != 0) frame.axis("Mouse Y", aim.y);
    reportPointer(frame);
    forgetLatches();
}

void SdlInputSource::reportKeysAndBindings(InputFrame& frame) const {
    for (int i = 0; i < kKeyCount; ++i)
        if (keys_[static_cast<std::size_t>(i)].active()) frame.holdKey(static_cast<Key>(i));

    auto anyHeld = [&](const std::vector<BoundInput>& list) {
        return std::any_of(list.begin(), list.end(), [&](const BoundInput& in) { return held(in); });
    };
    for (auto& [name, inputs] : bindings_.buttons)
        if (anyHeld(inputs)) frame.holdButton(name);
    for (auto& [name, axis] : bindings_.axes) {
        float v = (anyHeld(axis.positive) ? 1.f : 0.f) - (anyHeld(axis.negative) ? 1.f : 0.f);
        if (v != 0) frame.axis(name, v);
    }
}

// The game turns by the aim axes times the frame time, as a stick asks. A mouse movement is a
// distance, not a rate: it goes in divided by the frame time, so that the same movement turns
// the same angle at any frame rate.
Vec2 SdlInputSource::mouseAim(float dt) const {
    const float sens = std::isfinite(bindings_.mouseSensitivity) ? bindings_.mouseSensitivity : 0.1f;
    const float ySign = bindings_.invertMouseY ? 1.f : -1.f;  // screen y grows downwards; aiming up is positive
    return Vec2(mouseDelta_.x, mouseDelta_.y * ySign) * (sens * kReferenceFrame / dt);
}

// Sticks deliver their deflection, -1..1 at the default speed.
float SdlInputSource::stickAimRate() const {
    return (std::isfinite(bindings_.stickAimSpeed) ? bindings_.stickAimSpeed : kFullStickSpeed) / kFullStickSpeed;
}

void SdlInputSource::reportPad(const Pad& pad, float aimRate, InputFrame& frame, Vec2& aim) const {
    Vec2 drive = applyDeadZone({pad.axes[SDL_CONTROLLER_AXIS_LEFTX], pad.axes[SDL_CONTROLLER_AXIS_LEFTY]},
                               bindings_.stickDeadZone);
    auto button = [&](int b) { return pad.buttons[static_cast<std::size_t>(b)].active(); };
    if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) drive.x = 1;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) drive.x = -1;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) drive.y = 1;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_UP)) drive.y = -1;
    frame.axis("Horizontal", drive.x);
    frame.axis("Vertical", -drive.y);
    Vec2 look = applyDeadZone({pad.axes[SDL_CONTROLLER_AXIS_RIGHTX], pad.axes[SDL_CONTROLLER_AXIS_RIGHTY]},
                              bindings_.stickDeadZone);
    aim += Vec2(look.x, -look.y) * aimRate;
    if (pad.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] >= bindings_.triggerThreshold ||
        button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER))
        frame.holdButton("Fire1");
    if (pad.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] >= bindings_.triggerThreshold ||
        button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER))
        frame.holdButton("Fire2");
    if (button(SDL_CONTROLLER_BUTTON_START)) frame.holdButton("Pause");
    if (button(SDL_CONTROLLER_BUTTON_BACK)) {
        // As the keyboard's Escape is bound: the key (the menus' back) and "Pause" (the
        // battle's pause and resume), so Back pauses and resumes as Escape and Start do.
        frame.holdKey(Key::Escape);
        frame.holdButton("Pause");
    }
    if (button(SDL_CONTROLLER_BUTTON_Y)) frame.holdKey(Key::Q);
    // The menus' keys: A is Enter, the d-pad the arrows (it drives as well).
    if (button(SDL_CONTROLLER_BUTTON_A)) frame.holdKey(Key::Return);
    if (button(SDL_CONTROLLER_BUTTON_DPAD_UP)) frame.holdKey(Key::Up);
    if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) frame.holdKey(Key::Down);
    if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) frame.holdKey(Key::Left);
    if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) frame.holdKey(Key::Right);
}

void SdlInputSource::reportTouch(float aimRate, InputFrame& frame, Vec2& aim) {
    if (touch_.drive.active) {
        Vec2 drive = applyDeadZone(touch_.drive.value, bindings_.stickDeadZone);
        frame.axis("Horizontal", std::clamp(drive.x, -1.f, 1.f));
        frame.axis("Vertical", std::clamp(-drive.y, -1.f, 1.f));
    }
    if (touch_.aim.active) {
        Vec2 look = applyDeadZone(touch_.aim.value, bindings_.stickDeadZone);
        aim += Vec2(look.x, -look.y) * aimRate;
    }
    if (touch_.fireHeld || fireTapped_) frame.holdButton("Fire1");
    if (touch_.switchHeld || switchTapped_) frame.holdKey(Key::Q);
    fireTapped_ = switchTapped_ = false;
}

// The named buttons tapped, the pointer, the clicks and the device used since the last poll.
void SdlInputSource::reportPointer(InputFrame& frame) {
    for (const std::string& name : taps_) frame.holdButton(name);
    taps_.clear();
    if (pointer_) frame.pointer(*pointer_, pointerHeld_);
    for (Vec2 c : clicks_) frame.click(c);
    clicks_.clear();
    if (used_) frame.used(*used_);
    used_.reset();
}

// A press since the last poll has now been reported once; the mouse's motion too.
void SdlInputSource::forgetLatches() {
    for (auto& [id, pad] : pads_)
        for (Latch& l : pad.buttons) l.latched = false;
    for (Latch& k : keys_) k.latched = false;
    for (Latch& m : mouse_) m.latched = false;
    mouseDelta_ = {0, 0};
}

}  // namespace ts
