// EventScript: reading the script, and building the SDL events a line stands for.
#include "platform/app/window/EventScript.h"

#include "platform/input/SdlInputSource.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace ts {

namespace {

bool toLong(const std::string& s, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool toFloat(const std::string& s, float& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

std::uint16_t modifierBit(Key k) {
    switch (k) {
        case Key::LeftShift: return KMOD_LSHIFT;
        case Key::RightShift: return KMOD_RSHIFT;
        case Key::LeftControl: return KMOD_LCTRL;
        case Key::RightControl: return KMOD_RCTRL;
        case Key::LeftAlt: return KMOD_LALT;
        case Key::RightAlt: return KMOD_RALT;
        default: return 0;
    }
}

bool validName(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    }) && s.find("..") == std::string::npos;
}

}  // namespace

std::optional<EventScript> EventScript::parse(const std::string& text, const std::string& source, std::string& error) {
    EventScript script;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = source + ":" + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++number;
        std::istringstream words(raw.substr(0, raw.find('#')));
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        ScriptedEvent e;
        e.line = number;
        if (!toLong(w[0], e.frame) || e.frame < 1) return fail("a line starts with its frame number (1 or more), not \"" + w[0] + "\"");
        auto need = [&](std::size_t n) { return w.size() == n; };
        auto point = [&](std::size_t i, Vec2& p) { return toFloat(w[i], p.x) && toFloat(w[i + 1], p.y); };
        const std::string verb = w.size() > 1 ? w[1] : "";
        const std::string how = w.size() > 2 ? w[2] : "";
        if (verb == "key" && (how == "down" || how == "up" || how == "tap")) {
            if (!need(4)) return fail("expected: FRAME key " + how + " KEYNAME");
            auto k = keyFromName(w[3]);
            if (!k) return fail("unknown key \"" + w[3] + "\"");
            e.key = *k;
            e.action = how == "down" ? ScriptedEvent::Action::KeyDown : how == "up" ? ScriptedEvent::Action::KeyUp
                                                                                   : ScriptedEvent::Action::KeyTap;
        } else if (verb == "mouse" && (how == "move" || how == "rel")) {
            if (!need(5) || !point(3, e.point)) return fail("expected: FRAME mouse " + how + " X Y");
            e.action = how == "move" ? ScriptedEvent::Action::MouseMove : ScriptedEvent::Action::MouseRel;
        } else if (verb == "mouse" && (how == "down" || how == "up")) {
            if (!need(6) || !point(4, e.point)) return fail("expected: FRAME mouse " + how + " left|right|middle X Y");
            if (w[3] == "left") e.mouseButton = SDL_BUTTON_LEFT;
            else if (w[3] == "right") e.mouseButton = SDL_BUTTON_RIGHT;
            else if (w[3] == "middle") e.mouseButton = SDL_BUTTON_MIDDLE;
            else return fail("unknown mouse button \"" + w[3] + "\" (left, right, middle)");
            e.action = how == "down" ? ScriptedEvent::Action::MouseDown : ScriptedEvent::Action::MouseUp;
        } else if (verb == "click") {
            if (!need(4) || !point(2, e.point)) return fail("expected: FRAME click X Y");
            e.action = ScriptedEvent::Action::Click;
        } else if (verb == "touch" && (how == "down" || how == "move" || how == "up")) {
            long id = 0;
            if (!need(6) || !toLong(w[3], id) || !point(4, e.point)) return fail("expected: FRAME touch " + how + " ID X Y");
            e.finger = id;
            e.action = how == "down" ? ScriptedEvent::Action::TouchDown
                       : how == "move" ? ScriptedEvent::Action::TouchMove : ScriptedEvent::Action::TouchUp;
        } else if (verb == "pad" && how == "axis") {
            if (!need(5) || !toFloat(w[4], e.value) || e.value < -1 || e.value > 1)
                return fail("expected: FRAME pad axis NAME VALUE (-1 to 1)");
            e.padAxis = SDL_GameControllerGetAxisFromString(w[3].c_str());
            if (e.padAxis == SDL_CONTROLLER_AXIS_INVALID) return fail("unknown controller axis \"" + w[3] + "\"");
            e.action = ScriptedEvent::Action::PadAxis;
        } else if (verb == "pad" && (how == "down" || how == "up")) {
            if (!need(4)) return fail("expected: FRAME pad " + how + " BUTTON");
            e.padButton = SDL_GameControllerGetButtonFromString(w[3].c_str());
            if (e.padButton == SDL_CONTROLLER_BUTTON_INVALID) return fail("unknown controller button \"" + w[3] + "\"");
            e.action = how == "down" ? ScriptedEvent::Action::PadDown : ScriptedEvent::Action::PadUp;
        } else if (verb == "focus" && (how == "lost" || how == "gained")) {
            if (!need(3)) return fail("expected: FRAME focus " + how);
            e.action = how == "lost" ? ScriptedEvent::Action::FocusLost : ScriptedEvent::Action::FocusGained;
        } else if (verb == "resize") {
            if (!need(4) || !point(2, e.point) || e.point.x < 64 || e.point.y < 64 || e.point.x > 16384 || e.point.y > 16384)
                return fail("expected: FRAME resize WIDTH HEIGHT (64 to 16384 pixels)");
            e.action = ScriptedEvent::Action::Resize;
        } else if (verb == "screenshot") {
            if (!need(3) || !validName(w[2])) return fail("expected: FRAME screenshot NAME (letters, digits, - _ .)");
            e.name = w[2];
            e.action = ScriptedEvent::Action::Screenshot;
        } else if (verb == "quit") {
            if (!need(2)) return fail("expected: FRAME quit");
            e.action = ScriptedEvent::Action::Quit;
        } else {
            return fail("unknown event \"" + (verb + (how.empty() ? "" : " " + how)) +
                        "\" (key, mouse, click, touch, pad, focus, resize, screenshot, quit)");
        }
        script.events_.push_back(std::move(e));
    }
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return script;
}

std::optional<EventScript> EventScript::load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), file.string(), error);
}

std::vector<const ScriptedEvent*> EventScript::at(long frame) const {
    std::vector<const ScriptedEvent*> out;
    auto it = std::lower_bound(events_.begin(), events_.end(), frame,
                               [](const ScriptedEvent& e, long f) { return e.frame < f; });
    for (; it != events_.end() && it->frame == frame; ++it) out.push_back(&*it);
    return out;
}

long EventScript::lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

int toSdlEvents(const ScriptedEvent& e, ReplayTarget& t, SDL_Event* out) {
    using A = ScriptedEvent::Action;
    auto blank = [&](SDL_Event& ev, Uint32 type) {
        SDL_zero(ev);
        ev.type = type;
        ev.common.timestamp = t.ticks;
    };
    auto key = [&](SDL_Event& ev, bool down) {
        blank(ev, down ? SDL_KEYDOWN : SDL_KEYUP);
        ev.key.windowID = t.windowId;
        ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode(e.key));
        ev.key.keysym.sym = SDL_GetKeyFromScancode(ev.key.keysym.scancode);
        std::uint16_t bit = modifierBit(e.key);
        if (bit) t.modifiers = static_cast<std::uint16_t>(down ? t.modifiers | bit : t.modifiers & ~bit);
        ev.key.keysym.mod = t.modifiers;
    };
    auto button = [&](SDL_Event& ev, bool down, int which) {
        blank(ev, down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
        ev.button.windowID = t.windowId;
        ev.button.button = static_cast<Uint8>(which);
        ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.button.clicks = 1;
        ev.button.x = static_cast<Sint32>(std::lround(e.point.x));
        ev.button.y = static_cast<Sint32>(std::lround(e.point.y));
        t.mouse = e.point;
    };
    auto finger = [&](SDL_Event& ev, Uint32 type) {
        blank(ev, type);
        ev.tfinger.touchId = 1;
        ev.tfinger.fingerId = e.finger;
        ev.tfinger.x = t.windowSize.x > 0 ? e.point.x / t.windowSize.x : 0;
        ev.tfinger.y = t.windowSize.y > 0 ? e.point.y / t.windowSize.y : 0;
        ev.tfinger.pressure = type == SDL_FINGERUP ? 0.f : 1.f;
        ev.tfinger.windowID = t.windowId;
    };
    switch (e.action) {
        case A::KeyDown: key(out[0], true); return 1;
        case A::KeyUp: key(out[0], false); return 1;
        case A::KeyTap:
            key(out[0], true);
            key(out[1], false);
            return 2;
        case A::MouseMove:
        case A::MouseRel: {
            blank(out[0], SDL_MOUSEMOTION);
            out[0].motion.windowID = t.windowId;
            Vec2 to = e.action == A::MouseMove ? e.point : t.mouse;
            Vec2 rel = e.action == A::MouseMove ? e.point - t.mouse : e.point;
            out[0].motion.x = static_cast<Sint32>(std::lround(to.x));
            out[0].motion.y = static_cast<Sint32>(std::lround(to.y));
            out[0].motion.xrel = static_cast<Sint32>(std::lround(rel.x));
            out[0].motion.yrel = static_cast<Sint32>(std::lround(rel.y));
            t.mouse = to;
            return 1;
        }
        case A::MouseDown: button(out[0], true, e.mouseButton); return 1;
        case A::MouseUp: button(out[0], false, e.mouseButton); return 1;
        case A::Click:
            button(out[0], true, SDL_BUTTON_LEFT);
            button(out[1], false, SDL_BUTTON_LEFT);
            return 2;
        case A::TouchDown: finger(out[0], SDL_FINGERDOWN); return 1;
        case A::TouchMove: finger(out[0], SDL_FINGERMOTION); return 1;
        case A::TouchUp: finger(out[0], SDL_FINGERUP); return 1;
        case A::PadAxis:
            blank(out[0], SDL_CONTROLLERAXISMOTION);
            out[0].caxis.which = 0;
            out[0].caxis.axis = static_cast<Uint8>(e.padAxis);
            out[0].caxis.value = static_cast<Sint16>(std::lround(std::clamp(e.value, -1.f, 1.f) * 32767));
            return 1;
        case A::PadDown:
        case A::PadUp:
            blank(out[0], e.action == A::PadDown ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP);
            out[0].cbutton.which = 0;
            out[0].cbutton.button = static_cast<Uint8>(e.padButton);
            out[0].cbutton.state = e.action == A::PadDown ? SDL_PRESSED : SDL_RELEASED;
            return 1;
        case A::FocusLost:
        case A::FocusGained:
            blank(out[0], SDL_WINDOWEVENT);
            out[0].window.windowID = t.windowId;
            out[0].window.event = e.action == A::FocusLost ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
            return 1;
        case A::Quit: blank(out[0], SDL_QUIT); return 1;
        case A::Resize:
        case A::Screenshot: return 0;
    }
    return 0;
}

}  // namespace ts
