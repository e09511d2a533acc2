// The Input service: polls its sources in the input phase and keeps, until the next poll,
// each button's and key's held state with its pressed and released edges, the axes, the
// pointer and the frame's clicks.
#include "platform/input/Input.h"

#include <algorithm>

namespace ts {

namespace {
bool unbounded(const std::string& axis) { return axis.rfind("Mouse ", 0) == 0; }
}  // namespace

Input::Input(World& world) : world_(world) {}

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

bool Input::blocking() {
    bool suspended = world_.suspended();
    // The frame after a suspension still belongs to what closed it (a tap on its close
    // control, the back key).
    bool block = suspended || blockedLastPoll_;
    blockedLastPoll_ = suspended;
    return block;
}

void Input::poll() {
    InputFrame frame(world_.time().unscaledDeltaTime);
    for (auto& s : sources_) s->poll(frame);

    const bool blocked = blocking();
    const bool pointerWasMasked = maskedPointer_;
    std::array<bool, kKeyCount> keysHeld{};
    for (int i = 0; i < kKeyCount; ++i) keysHeld[static_cast<std::size_t>(i)] = frame.key(static_cast<Key>(i));
    static const std::unordered_set<std::string> kNothing;
    const std::unordered_set<std::string>* held = &frame.buttons();
    std::unordered_set<std::string> kept;  // only while something is hidden
    if (blocked) {
        // Whatever is held now is the advert's until it is let go.
        maskedButtons_.insert(held->begin(), held->end());
        for (std::size_t i = 0; i < keysHeld.size(); ++i) maskedKeys_[i] = maskedKeys_[i] || keysHeld[i];
        maskedPointer_ = maskedPointer_ || frame.pointerHeld();
        keysHeld.fill(false);
        held = &kNothing;
    } else {
        if (!maskedButtons_.empty()) {
            std::erase_if(maskedButtons_, [&](const std::string& name) { return held->count(name) == 0; });
            kept = *held;
            for (const std::string& name : maskedButtons_) kept.erase(name);
            held = &kept;
        }
        for (std::size_t i = 0; i < keysHeld.size(); ++i) {
            if (!maskedKeys_[i]) continue;
            if (keysHeld[i]) keysHeld[i] = false;
            else maskedKeys_[i] = false;
        }
    }
    for (auto it = buttons_.begin(); it != buttons_.end();) {
        Edges& e = it->second;
        bool now = held->count(it->first) != 0;
        e.down = now && !e.held;
        e.up = !now && e.held;
        e.held = now;
        // Names that are neither held nor just released carry nothing worth keeping.
        if (!e.held && !e.up) it = buttons_.erase(it);
        else ++it;
    }
    for (auto& name : *held)
        if (!buttons_.count(name)) buttons_[name] = {true, true, false};

    for (int i = 0; i < kKeyCount; ++i) {
        Edges& e = keys_[static_cast<std::size_t>(i)];
        bool now = keysHeld[static_cast<std::size_t>(i)];
        e.down = now && !e.held;
        e.up = !now && e.held;
        e.held = now;
    }

    axes_.clear();
    pointer_ = frame.pointerPosition();
    pointerHeld_ = false;
    clicks_.clear();
    if (blocked) return;
    for (auto& [name, v] : frame.axes()) axes_[name] = unbounded(name) ? v : std::clamp(v, -1.f, 1.f);
    if (maskedPointer_ && !frame.pointerHeld()) maskedPointer_ = false;
    pointerHeld_ = frame.pointerHeld() && !maskedPointer_;
    // A press that began over the advert ends as a click: it was the advert's.
    if (!pointerWasMasked) clicks_ = frame.clicks();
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
