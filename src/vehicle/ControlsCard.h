// ControlsCard: one screen that tells the controls of the device the player used last
// (keyboard and mouse, gamepad or touch). It comes up by itself the first time a battle
// reaches its ready step in this run of the program - no stored key remembers it - and from
// the pause panel's button (Show). Any input dismisses it: a key or button pressed and let
// go, or a click or tap on the card, which also keeps that input from reaching anything
// behind it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

class ControlsCard : public ts::Component {
    TS_COMPONENT(ControlsCard)

    ts::Ref<ts::GameObject> Card;      // the panel shown
    ts::Ref<ts::GameObject> Keyboard;  // one of these three is shown on it
    ts::Ref<ts::GameObject> Gamepad;
    ts::Ref<ts::GameObject> Touch;
    ts::Ref<ts::Text> Hint;               // how to dismiss it, in the device's words
    ts::Ref<ts::GameObject> ReadyButton;  // the battle's start button: shown means the ready step

    // Whether the card came up by itself in this run of the program.
    static bool shownThisRun;

    void describe(ts::Fields& f) override;
    void update() override;

    void Show();
    void Dismiss();
    bool shown() const;

private:
    void showVariant();

    bool pressed_ = false;  // a key or button went down while the card was up
    std::int64_t shownFrame_ = -1;
};
