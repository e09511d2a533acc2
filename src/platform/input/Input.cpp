// The Input service: polls its sources in the input phase and keeps, until the next poll,
// each button's and key's held state with its pressed and released edges, the axes, the
// pointer and the frame's clicks.
#include "platform/input/Input.h"

#include <algorithm>

namespace ts {

namespace {
bool unbounded(const std::string& axis) { return axis.rfind("Mouse ", 0) == 0; }
}  // namespace

Input::Input(World&) {}

void Input::addSourceImpl(std::unique_ptr<InputSource> source) {
    if (!source) throwEngineError("Input::addSource was given no source");
    sources_.push_back(std::move(source));
}

bool Input::removeSource(const InputSource* source) {
    auto it = std::find_if(sources_.begin(), sources_.end(), [&](auto& s) { return s.get() == source; });
    if (it == sources_.end()) return false;
    sources_.erase(it);
    return true;
}

ScriptedInput& Input::scripted() {
    for (auto& s : sources_)
        if (auto* sc = dynamic_cast<ScriptedInput*>(s.get())) return *sc;
    return addSource(std::make_unique<ScriptedInput>());
}

void Input::phase(Phase p) {
    if (p == Phase::Input) poll();
}

void Input::poll() {
    InputFrame frame;
    for (auto& s : sources_) s->poll(frame);

    const auto& held = frame.buttons();
    for (auto it = buttons_.begin(); it != buttons_.end();) {
        Edges& e = it->second;
        bool now = held.count(it->first) != 0;
        e.down = now && !e.held;
        e.up = !now && e.held;
        e.held = now;
        // Names that are neither held nor just released carry nothing worth keeping.
        if (!e.held && !e.up) it = buttons_.erase(it);
        else ++it;
    }
    for (auto& name : held)
        if (!buttons_.count(name)) buttons_[name] = {true, true, false};

    for (int i = 0; i < kKeyCount; ++i) {
        Edges& e = keys_[static_cast<std::size_t>(i)];
        bool now = frame.key(static_cast<Key>(i));
        e.down = now && !e.held;
        e.up = !now && e.held;
        e.held = now;
    }

    axes_.clear();
    for (auto& [name, v] : frame.axes()) axes_[name] = unbounded(name) ? v : std::clamp(v, -1.f, 1.f);

    pointer_ = frame.pointerPosition();
    pointerHeld_ = frame.pointerHeld();
    clicks_ = frame.clicks();
    if (frame.usedDevice()) lastDevice_ = *frame.usedDevice();

    anyDown_ = std::any_of(keys_.begin(), keys_.end(), [](const Edges& e) { return e.down; }) ||
               std::any_of(buttons_.begin(), buttons_.end(), [](const auto& b) { return b.second.down; });
    anyUp_ = std::any_of(keys_.begin(), keys_.end(), [](const Edges& e) { return e.up; }) ||
             std::any_of(buttons_.begin(), buttons_.end(), [](const auto& b) { return b.second.up; });
}

const Input::Edges* Input::button(const std::string& name) const {
    auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : &it->second;
}

bool Input::getButton(const std::string& name) const {
    auto* e = button(name);
    return e && e->held;
}

bool Input::getButtonDown(const std::string& name) const {
    auto* e = button(name);
    return e && e->down;
}

bool Input::getButtonUp(const std::string& name) const {
    auto* e = button(name);
    return e && e->up;
}

float Input::getAxis(const std::string& name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.f : it->second;
}

namespace {
bool validKey(Key key) { return static_cast<int>(key) >= 0 && static_cast<int>(key) < kKeyCount; }
}  // namespace

bool Input::getKey(Key key) const { return validKey(key) && keys_[static_cast<std::size_t>(key)].held; }
bool Input::getKeyDown(Key key) const { return validKey(key) && keys_[static_cast<std::size_t>(key)].down; }
bool Input::getKeyUp(Key key) const { return validKey(key) && keys_[static_cast<std::size_t>(key)].up; }

}  // namespace ts
