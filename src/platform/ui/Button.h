// Button: a click runs its onClick calls in order, each a public operation of a component
// called by name, with no argument or one given as a kind and its text:
//     "onClick": [{"target": "@Game#GameController", "operation": "StartGame"},
//                 {"target": "@Menu#MenuManager", "operation": "Rewards", "argKind": "int", "argument": "1"}]
// A click does anything only while the button is active in the scene, enabled and
// interactable. A call that cannot run (no target, no such operation, an argument that does
// not read as its kind) is logged as an engine error and the next call still runs.
#pragma once

#include "platform/ui/Widget.h"

#include <any>
#include <optional>
#include <string>
#include <vector>

namespace ts {

struct ButtonCall {
    Ref<Component> target;
    std::string operation;
    std::string argKind;   // "" (no argument), "int", "float", "bool" or "string"
    std::string argument;  // the argument's text: "3", "0.5", "true", any text

    // The argument as the operation receives it (empty for kind ""), or nothing with the
    // reason in `error`.
    std::optional<std::any> argumentValue(std::string& error) const;

    void describe(Fields& f);
};

class Button : public Widget {
    TS_COMPONENT(Button)
public:
    bool interactable = true;
    std::vector<ButtonCall> onClick;

    // Whether a click could reach the button now: active in the scene and enabled.
    bool clickable() const { return isActiveAndEnabled(); }
    // Runs the calls now when clickable and interactable; returns whether they ran. Players'
    // clicks go through UiService, which calls this in the user-interface phase.
    bool runClick();

    // Makes sure the world has a UiService, so players' clicks reach this button.
    void awake() override;
    void describe(Fields& f) override;

private:
    void runCall(const ButtonCall& call);
};

}  // namespace ts
