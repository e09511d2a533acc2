// UiNavigation: the buttons on screen driven without a pointer. The arrow keys (and the
// gamepad's d-pad, which reports them) move a visible focus to the nearest button in that
// direction; Enter (the gamepad's A reports Return) presses the focused button, or, with no
// focus, the main button (Shortcut with Return) of what is on top; a Shortcut's own keys and
// named buttons press its button. A press works like a click on the button: it counts only
// for a button that is shown, interactable and not covered by anything when the key goes down,
// and the button's calls run when the key comes up, in the user-interface phase, through
// Button::runClick - the same path as a click. A backdrop's button is not a control. None of
// this works while the game holds the pointer locked for play (a battle running), where the
// same keys drive. Moving the pointer hides the focus.
#pragma once

#include "platform/core/Object.h"
#include "platform/input/Key.h"
#include "platform/ui/Layout.h"

#include <optional>
#include <string>
#include <vector>

namespace ts {

class Button;
class GameObject;
class Input;
class Shortcut;
class UiService;
class World;

class UiNavigation {
public:
    explicit UiNavigation(World& world) : world_(world) {}

    // One frame's keys, after the frame's clicks.
    void step(const UiService& ui);
    // The focused button while the focus is shown and nothing covers its button, else null.
    Button* focused() const;
    void clear();

    void add(Shortcut& s);
    void remove(const Shortcut& s);

    // Whether the button can take a key's press now: clickable, interactable, not a
    // backdrop's, and the topmost button at its centre.
    static bool pressable(const UiService& ui, const Button& b);
    // The pressable buttons, in scene order, with their rectangles.
    struct Candidate {
        Button* button;
        Rect rect;
    };
    static std::vector<Candidate> candidates(const UiService& ui, const World& world);

private:
    enum class Dir { Up, Down, Left, Right };
    struct Armed {
        Ref<Button> button;
        std::optional<Key> key;  // the key that armed it, or
        std::string name;        // the named button
    };
    bool navigationAllowed() const;
    void move(const UiService& ui, Dir d);
    void arm(const UiService& ui, Button& b, std::optional<Key> key, const std::string& name);
    bool released(const Input& in, const Armed& a) const;
    bool stillHeld(const Input& in, const Armed& a) const;

    World& world_;
    Ref<Button> focus_;
    bool focusShown_ = false;
    bool focusCovered_ = false;  // something lies over the focused button now
    std::optional<Vec2> lastPointer_;
    std::vector<Ref<Shortcut>> shortcuts_;
    std::vector<Armed> armed_;
};

}  // namespace ts
