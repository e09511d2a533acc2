// ControlsCard: showing the card at the first ready step of the run, choosing the device's
// page, and dismissing it on the release of a press made while it was up.
#include "vehicle/ControlsCard.h"

#include "platform/core/World.h"
#include "platform/input/Input.h"

using namespace ts;

TS_REGISTER(ControlsCard, Component) {
    ops("Show", &ControlsCard::Show);
    ops("Dismiss", &ControlsCard::Dismiss);
}

bool ControlsCard::shownThisRun = false;
TS_STATIC_RESET(ControlsCard) { ControlsCard::shownThisRun = false; }

void ControlsCard::describe(Fields& f) {
    f("Card", Card);
    f("Keyboard", Keyboard);
    f("Gamepad", Gamepad);
    f("Touch", Touch);
    f("Hint", Hint);
    f("ReadyButton", ReadyButton);
    f.state("pressed", pressed_);
}

bool ControlsCard::shown() const { return Card && Card->activeInHierarchy(); }

void ControlsCard::showVariant() {
    InputDevice d = world().service<Input>().lastDevice();
    if (Keyboard) Keyboard->setActive(d == InputDevice::KeyboardMouse);
    if (Gamepad) Gamepad->setActive(d == InputDevice::Gamepad);
    if (Touch) Touch->setActive(d == InputDevice::Touch);
    if (Hint) {
        switch (d) {
            case InputDevice::KeyboardMouse: Hint->text = "Press any key or click to continue"; break;
            case InputDevice::Gamepad: Hint->text = "Press any button to continue"; break;
            case InputDevice::Touch: Hint->text = "Tap anywhere to continue"; break;
        }
    }
}

void ControlsCard::Show() {
    if (!Card) return;
    showVariant();
    Card->setActive(true);
    pressed_ = false;
    shownFrame_ = world().time().frameCount;
}

void ControlsCard::Dismiss() {
    if (Card) Card->setActive(false);
    pressed_ = false;
}

void ControlsCard::update() {
    if (!shown()) {
        if (!shownThisRun && ReadyButton && ReadyButton->activeInHierarchy()) {
            shownThisRun = true;
            Show();
        }
        return;
    }
    Input& in = world().service<Input>();
    // The press that opened the card (its own button, a key) is not the one that closes it.
    if (world().time().frameCount == shownFrame_) return;
    showVariant();  // a player who picks up another device reads its page
    if (in.anyDown()) pressed_ = true;
    // Dismissed on the release, so the key's own release finds the card still up and no
    // shortcut behind it (the pause panel's resume) takes the press.
    if (pressed_ && in.anyUp()) Dismiss();
}
