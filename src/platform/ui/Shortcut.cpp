// Shortcut fields, the check of their key names, and its place in the navigation's list.
#include "platform/ui/Shortcut.h"

#include "platform/core/World.h"
#include "platform/ui/UiService.h"

#include <algorithm>

namespace ts {

TS_REGISTER(Shortcut, Component) {}

void Shortcut::describe(Fields& f) {
    f("keys", keys);
    f("buttons", buttons);
}

void Shortcut::awake() {
    keyCodes_.clear();
    for (const std::string& k : keys)
        if (std::optional<Key> key = keyFromName(k)) keyCodes_.push_back(*key);
    world().service<UiService>();
}

// Only shortcuts on screen are looked at each frame.
void Shortcut::onEnable() { world().service<UiService>().navigation().add(*this); }
void Shortcut::onDisable() {
    if (UiService* ui = world().findService<UiService>()) ui->navigation().remove(*this);
}

bool Shortcut::isMain() const { return std::find(keyCodes_.begin(), keyCodes_.end(), Key::Return) != keyCodes_.end(); }

std::optional<FieldProblem> Shortcut::checkFields() const {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!keyFromName(keys[i]))
            return FieldProblem{"keys[" + std::to_string(i) + "]", "no key is named \"" + keys[i] + "\""};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].empty()) return FieldProblem{"buttons[" + std::to_string(i) + "]", "a button needs a name"};
    return std::nullopt;
}

}  // namespace ts
