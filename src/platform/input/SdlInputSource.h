// SdlInputSource: the window's input source. It is fed the window's SDL events - keyboard,
// mouse, game controllers, touches - and reports them to the virtual input package as
// named buttons and axes through bindings (WASD and arrows drive, mouse aims, left button
// "Fire1", right "Fire2", Escape and P "Pause"), keys as keys, the pointer and the clicks
// meant for widgets. Touches drive on-screen controls, as on a phone: a drive stick that
// appears where a thumb lands on the left half, an aim stick where one lands on the right
// half, and thumb-sized fire and weapon-switch buttons; any number of fingers at once, and a
// tap on a widget is its click. Its state comes from events alone, so events pushed into the
// window by a test are seen exactly like real ones.
#pragma once

#include "platform/input/InputSource.h"
#include "platform/input/Key.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace ts {

// One physical input a binding can name: a key, or a mouse button ("Mouse1" left,
// "Mouse2" right, "Mouse3" middle).
struct BoundInput {
    enum class Kind { Key, Mouse };
    Kind kind = Kind::Key;
    Key key = Key::Escape;
    int mouseButton = 0;  // 1 left, 2 right, 3 middle
    bool operator==(const BoundInput&) const = default;
};

// "W", "Escape", "Mouse1", ...; nothing for a name that is neither a key nor a mouse button.
std::optional<BoundInput> boundInputFromName(const std::string& name);
std::string boundInputName(const BoundInput& input);

struct AxisBinding {
    std::vector<BoundInput> positive;
    std::vector<BoundInput> negative;
    bool operator==(const AxisBinding&) const = default;
};

// Which inputs hold which named buttons and push which named axes, and how pointer and
// sticks are scaled.
struct InputBindings {
    std::map<std::string, std::vector<BoundInput>> buttons;
    std::map<std::string, AxisBinding> axes;
    float mouseSensitivity = 0.1f;  // "Mouse X"/"Mouse Y" per pixel of motion in a 60th of a second
    bool invertMouseY = false;
    float stickDeadZone = 0.2f;     // of a stick's travel, ignored around the centre
    float triggerThreshold = 0.5f;  // of a trigger's travel, to count as held
    float stickAimSpeed = 40;       // full aim-stick tilt: 40 is a full stick (the vehicle's own rate)

    static InputBindings defaults();
    bool operator==(const InputBindings&) const = default;
};

// A stick's value after the dead zone: 0 inside it, then rising from 0 to 1 at full tilt.
Vec2 applyDeadZone(Vec2 stick, float deadZone);

// Where the touch controls sit on a screen of that size (pixels, origin top-left): the two
// buttons at the right edge above the bottom quarter, the weapon switch above fire, each at least a thumb's
// width across (kMinThumbRadius) however small the screen.
struct TouchLayout {
    Vec2 fireCentre;
    float fireRadius;
    Vec2 switchCentre;
    float switchRadius;
    float stickRadius;  // how far a knob travels from its stick's centre
};
inline constexpr float kMinThumbRadius = 40;  // pixels: a button 80 across
TouchLayout touchLayout(Vec2 screen);

struct TouchStick {
    bool active = false;
    Vec2 origin{0, 0};  // where the stick's centre is now (it follows a finger that runs off)
    Vec2 knob{0, 0};    // the finger
    Vec2 value{0, 0};   // -1..1 each, screen directions (y down), before the dead zone
};

struct TouchControls {
    bool shown = false;  // once a touch has been seen
    TouchStick drive;
    TouchStick aim;
    bool fireHeld = false;
    bool switchHeld = false;
    TouchLayout layout{};
};

class SdlInputSource : public InputSource {
public:
    explicit SdlInputSource(InputBindings bindings = InputBindings::defaults());
    ~SdlInputSource() override;
    SdlInputSource(const SdlInputSource&) = delete;
    SdlInputSource& operator=(const SdlInputSource&) = delete;

    void setBindings(InputBindings bindings) { bindings_ = std::move(bindings); }
    const InputBindings& bindings() const { return bindings_; }

    // Whether a press at a screen point lands on a widget. Such a press (mouse or touch) is
    // the widgets' - reported as a click when it is let go over a widget - and never also
    // "Fire1" or a touch control. Without a test nothing is a widget.
    void setWidgetTest(std::function<bool(Vec2)> test) { widgetTest_ = std::move(test); }
    // The same for a finger, where it differs: a finger has no cursor for the game to lock,
    // so it reaches widgets that a locked mouse cannot. Without one, fingers use the above.
    void setTouchWidgetTest(std::function<bool(Vec2)> test) { touchWidgetTest_ = std::move(test); }
    // Window coordinates to screen pixels (a high-density display draws more pixels).
    void setPointerScale(Vec2 scale) { pointerScale_ = scale; }
    void setScreenSize(Vec2 pixels);

    // Takes one SDL event; true when it was one of this source's kinds.
    bool handleEvent(const SDL_Event& e);
    // Holds a named button for exactly one poll.
    void tapButton(const std::string& name) { taps_.insert(name); }
    // Lets go of every key, mouse button and touch (the window lost focus, so their release
    // events may never come).
    void releaseAll();

    const TouchControls& touchControls() const { return touch_; }
    std::size_t gamepadCount() const { return pads_.size(); }

    void poll(InputFrame& frame) override;

private:
    struct Latch {
        bool held = false;
        bool latched = false;  // went down since the last poll
        void press() { held = latched = true; }
        void release() { held = false; }
        bool active() const { return held || latched; }
    };
    struct Pad {
        std::array<float, 6> axes{};  // SDL controller axes, -1..1 (triggers 0..1)
        std::array<Latch, 21> buttons{};
        _SDL_GameController* controller = nullptr;  // opened by this source, or none (a pushed event)
    };
    enum class FingerRole { None, Widget, Drive, Aim, Fire, Switch };
    struct Finger {
        FingerRole role = FingerRole::None;
        Vec2 at{0, 0};
    };

    bool held(const BoundInput& in) const;
    bool fingerOnWidget(Vec2 at) const;
    void mouseButton(int button, bool down, Vec2 at);
    void finger(std::int64_t id, bool down, bool up, Vec2 at);
    void moveStick(TouchStick& s, Vec2 at) const;
    void padDevice(const SDL_Event& e);
    // The phases of a poll, in its order; the aim axes gather the mouse's, the pads' and the
    // aim stick's share.
    void reportKeysAndBindings(InputFrame& frame) const;
    Vec2 mouseAim(float dt) const;
    float stickAimRate() const;
    void reportPad(const Pad& pad, float aimRate, InputFrame& frame, Vec2& aim) const;
    void reportTouch(float aimRate, InputFrame& frame, Vec2& aim);
    void reportPointer(InputFrame& frame);
    void forgetLatches();

    InputBindings bindings_;
    std::function<bool(Vec2)> widgetTest_;
    std::function<bool(Vec2)> touchWidgetTest_;
    Vec2 pointerScale_{1, 1};
    Vec2 screen_{1280, 720};

    std::array<Latch, kKeyCount> keys_{};
    std::array<Latch, 4> mouse_{};       // by mouse button 1..3
    std::array<bool, 4> widgetPress_{};  // the press of that button belongs to a widget
    Vec2 mouseDelta_{0, 0};
    std::optional<Vec2> pointer_;
    bool pointerHeld_ = false;
    std::vector<Vec2> clicks_;
    std::set<std::string> taps_;
    std::map<std::int32_t, Pad> pads_;
    std::map<std::int64_t, Finger> fingers_;
    TouchControls touch_;
    // A touch button pressed since the last poll counts once, however quick the tap.
    bool fireTapped_ = false;
    bool switchTapped_ = false;
    std::optional<InputDevice> used_;  // seen since the last poll
};

// The SDL scancode of a key, and the key of a scancode (keys SDL has but the virtual input
// does not name give nothing).
int sdlScancode(Key key);
std::optional<Key> keyFromSdlScancode(int scancode);

}  // namespace ts
