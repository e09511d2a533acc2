// Shortcut: keys and named buttons that press the Button on the same object, as a click
// would: pressed while the button is on screen and nothing covers it, and let go. The key
// Return marks a panel's main button - the one Enter (and the gamepad's A) presses when no
// other button has the focus. UiNavigation.h has the rules.
//     {"type": "Shortcut", "keys": ["Return"], "buttons": ["Pause"]}
#pragma once

#include "platform/core/Component.h"
#include "platform/input/Key.h"

#include <string>
#include <vector>

namespace ts {

class Shortcut : public Component {
    TS_COMPONENT(Shortcut)
public:
    std::vector<std::string> keys;     // key names, as Key.h has them ("Return", "Escape", "P")
    std::vector<std::string> buttons;  // virtual button names ("Pause")

    // Whether Return is one of the keys: the panel's main button.
    bool isMain() const;
    // The keys as keys (read once it wakes).
    const std::vector<Key>& keyCodes() const { return keyCodes_; }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void describe(Fields& f) override;
    std::optional<FieldProblem> checkFields() const override;

private:
    std::vector<Key> keyCodes_;
};

}  // namespace ts
