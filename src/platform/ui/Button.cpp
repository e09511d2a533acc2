// Button: reading the calls' arguments and running the calls through the world, inside the
// engine-error guard, so one broken call never stops the others.
#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/UiService.h"

#include <charconv>
#include <cmath>

namespace ts {

// A click goes from runClick to runCall once per stored call. There the target is resolved,
// argumentValue turns the text into a typed value, and the world looks the operation up by name.
// The text is parsed again on each run, so a bad argument shows up at the click, reported against
// this button under onClick.
TS_REGISTER(Button, Widget) {}

void ButtonCall::describe(Fields& f) {
    f("target", target);
    f("operation", operation);
    f("argKind", argKind);
    f("argument", argument);
}

namespace {
// from_chars stops at the first character it cannot use, so the ptr check is what refuses "12a",
// which would otherwise read as 12.
template <class N> bool readNumber(const std::string& text, N& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}
}  // namespace

// An empty any inside a filled optional means no argument, so callers must test the optional, not
// the any.
std::optional<std::any> ButtonCall::argumentValue(std::string& error) const {
    if (argKind.empty()) return std::any();
    if (argKind == "string") return std::any(argument);
    if (argKind == "int") {
        int v = 0;
        if (readNumber(argument, v)) return std::any(v);
        error = "argument \"" + argument + "\" is not an int";
        return std::nullopt;
    }
    if (argKind == "float") {
        float v = 0;
        // from_chars also reads "inf" and "nan" as floats, hence the finite check.
        if (readNumber(argument, v) && std::isfinite(v)) return std::any(v);
        error = "argument \"" + argument + "\" is not a finite float";
        return std::nullopt;
    }
    if (argKind == "bool") {
        if (argument == "true") return std::any(true);
        if (argument == "false") return std::any(false);
        error = "argument \"" + argument + "\" is not a bool (true or false)";
        return std::nullopt;
    }
    error = "argument kind \"" + argKind + "\" is not one of \"\", int, float, bool, string";
    return std::nullopt;
}

void Button::describe(Fields& f) {
    f("interactable", interactable);
    f("onClick", onClick);
}

void Button::awake() { world().service<UiService>(); }

// True means the calls were attempted, even if every one of them was reported as failed.
bool Button::runClick() {
    if (!clickable() || !interactable) return false;
    // A call may change this button's list (or hide the button); the click runs the calls
    // it started with.
    std::vector<ButtonCall> calls = onClick;
    for (const ButtonCall& call : calls) runCall(call);
    return true;
}

void Button::runCall(const ButtonCall& call) {
    World& w = world();
    // Resolved per call, since an earlier call of the same click may have destroyed the target.
    Component* target = call.target.get();
    if (!target) {
        w.reportError(this, "onClick", "the target of " + call.operation + " is missing or has been destroyed");
        return;
    }
    std::string error;
    std::optional<std::any> arg = call.argumentValue(error);
    if (!arg) {
        w.reportError(this, "onClick", call.operation + ": " + error);
        return;
    }
    if (!w.callOperation(*target, call.operation, std::move(*arg)))
        w.reportError(this, "onClick", target->type().name + " has no operation named \"" + call.operation + "\"");
}

}  // namespace ts
