// EventScript: reading the script, building the SDL events a line stands for, playing the
// sequence's steps against the running game, and the state dump a harness reads afterwards.
#include "platform/app/window/EventScript.h"

#include "platform/adsdk/AdSdk.h"
#include "platform/app/window/Overlays.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiService.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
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

namespace {

struct Word {
    std::string text;
    bool quoted = false;
};

// Words of a line, double-quoted ones with \" \\ \n escapes; # outside quotes ends the line.
bool splitWords(const std::string& raw, std::vector<Word>& out, std::string& what) {
    std::size_t i = 0;
    while (i < raw.size()) {
        char c = raw[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Word w{"", true};
            ++i;
            bool closed = false;
            while (i < raw.size()) {
                char d = raw[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < raw.size()) {
                    char e = raw[i++];
                    w.text += e == 'n' ? '\n' : e;
                } else {
                    w.text += d;
                }
            }
            if (!closed) {
                what = "a quoted text is not closed";
                return false;
            }
            out.push_back(std::move(w));
        } else {
            Word w;
            while (i < raw.size() && !std::isspace(static_cast<unsigned char>(raw[i])) && raw[i] != '#' && raw[i] != '"')
                w.text += raw[i++];
            out.push_back(std::move(w));
        }
    }
    return true;
}

// The event verbs, from w[at] on; `frame` prefixes the usage lines ("FRAME " or "").
// "" when read, otherwise what is wrong.
std::string parseEvent(const std::vector<Word>& words, std::size_t at, const std::string& frame, ScriptedEvent& e) {
    std::vector<std::string> w;
    for (std::size_t i = at; i < words.size(); ++i) w.push_back(words[i].text);
    auto need = [&](std::size_t n) { return w.size() == n; };
    auto point = [&](std::size_t i, Vec2& p) { return toFloat(w[i], p.x) && toFloat(w[i + 1], p.y); };
    const std::string verb = w.empty() ? "" : w[0];
    const std::string how = w.size() > 1 ? w[1] : "";
    if (verb == "key" && (how == "down" || how == "up" || how == "tap")) {
        if (!need(3)) return "expected: " + frame + "key " + how + " KEYNAME";
        auto k = keyFromName(w[2]);
        if (!k) return "unknown key \"" + w[2] + "\"";
        e.key = *k;
        e.action = how == "down" ? ScriptedEvent::Action::KeyDown : how == "up" ? ScriptedEvent::Action::KeyUp
                                                                               : ScriptedEvent::Action::KeyTap;
    } else if (verb == "mouse" && (how == "move" || how == "rel")) {
        if (!need(4) || !point(2, e.point)) return "expected: " + frame + "mouse " + how + " X Y";
        e.action = how == "move" ? ScriptedEvent::Action::MouseMove : ScriptedEvent::Action::MouseRel;
    } else if (verb == "mouse" && (how == "down" || how == "up")) {
        if (!need(5) || !point(3, e.point)) return "expected: " + frame + "mouse " + how + " left|right|middle X Y";
        if (w[2] == "left") e.mouseButton = SDL_BUTTON_LEFT;
        else if (w[2] == "right") e.mouseButton = SDL_BUTTON_RIGHT;
        else if (w[2] == "middle") e.mouseButton = SDL_BUTTON_MIDDLE;
        else return "unknown mouse button \"" + w[2] + "\" (left, right, middle)";
        e.action = how == "down" ? ScriptedEvent::Action::MouseDown : ScriptedEvent::Action::MouseUp;
    } else if (verb == "click") {
        if (!need(3) || !point(1, e.point)) return "expected: " + frame + "click X Y";
        e.action = ScriptedEvent::Action::Click;
    } else if (verb == "touch" && (how == "down" || how == "move" || how == "up")) {
        long id = 0;
        if (!need(5) || !toLong(w[2], id) || !point(3, e.point)) return "expected: " + frame + "touch " + how + " ID X Y";
        e.finger = id;
        e.action = how == "down" ? ScriptedEvent::Action::TouchDown
                   : how == "move" ? ScriptedEvent::Action::TouchMove : ScriptedEvent::Action::TouchUp;
    } else if (verb == "pad" && how == "axis") {
        if (!need(4) || !toFloat(w[3], e.value) || e.value < -1 || e.value > 1)
            return "expected: " + frame + "pad axis NAME VALUE (-1 to 1)";
        e.padAxis = SDL_GameControllerGetAxisFromString(w[2].c_str());
        if (e.padAxis == SDL_CONTROLLER_AXIS_INVALID) return "unknown controller axis \"" + w[2] + "\"";
        e.action = ScriptedEvent::Action::PadAxis;
    } else if (verb == "pad" && (how == "down" || how == "up")) {
        if (!need(3)) return "expected: " + frame + "pad " + how + " BUTTON";
        e.padButton = SDL_GameControllerGetButtonFromString(w[2].c_str());
        if (e.padButton == SDL_CONTROLLER_BUTTON_INVALID) return "unknown controller button \"" + w[2] + "\"";
        e.action = how == "down" ? ScriptedEvent::Action::PadDown : ScriptedEvent::Action::PadUp;
    } else if (verb == "focus" && (how == "lost" || how == "gained")) {
        if (!need(2)) return "expected: " + frame + "focus " + how;
        e.action = how == "lost" ? ScriptedEvent::Action::FocusLost : ScriptedEvent::Action::FocusGained;
    } else if (verb == "resize") {
        if (!need(3) || !point(1, e.point) || e.point.x < 64 || e.point.y < 64 || e.point.x > 16384 || e.point.y > 16384)
            return "expected: " + frame + "resize WIDTH HEIGHT (64 to 16384 pixels)";
        e.action = ScriptedEvent::Action::Resize;
    } else if (verb == "screenshot") {
        if (!need(2) || !validName(w[1])) return "expected: " + frame + "screenshot NAME (letters, digits, - _ .)";
        e.name = w[1];
        e.action = ScriptedEvent::Action::Screenshot;
    } else if (verb == "quit") {
        if (!need(1)) return "expected: " + frame + "quit";
        e.action = ScriptedEvent::Action::Quit;
    } else {
        return "?";
    }
    return "";
}

const char* const kEventVerbs = "key, mouse, click, touch, pad, focus, resize, screenshot, quit";

bool toSeconds(const std::string& s, double& out) {
    float f = 0;
    if (!toFloat(s, f) || f < 0 || f > 86400) return false;
    out = f;
    return true;
}

// The optional "max SECONDS" at w[at]; false when something else is there.
bool readMax(const std::vector<Word>& w, std::size_t at, double& max) {
    if (w.size() == at) return true;
    return w.size() == at + 2 && w[at].text == "max" && toSeconds(w[at + 1].text, max) && max > 0;
}

bool readOp(const std::string& s, ScriptStep::Op& op) {
    using Op = ScriptStep::Op;
    static const std::pair<const char*, Op> ops[] = {{"==", Op::Eq}, {"!=", Op::Ne}, {"<", Op::Lt},
                                                     {"<=", Op::Le}, {">", Op::Gt},  {">=", Op::Ge}};
    for (auto& [name, o] : ops)
        if (s == name) {
            op = o;
            return true;
        }
    return false;
}

bool validPath(const Word& w) { return !w.quoted && !w.text.empty() && w.text.front() != '/' && w.text.back() != '/'; }

// A line of the sequence. "" when read, otherwise what is wrong.
std::string parseStep(const std::vector<Word>& w, ScriptStep& s) {
    using K = ScriptStep::Kind;
    const std::string verb = w[0].text;
    auto n = w.size();
    if (verb == "wait") {
        const std::string how = n > 1 ? w[1].text : "";
        if (how == "store") {
            if (n < 5 || w[2].quoted || !readOp(w[3].text, s.op) || !readMax(w, 5, s.max))
                return "expected: wait store KEY ==|!=|<|<=|>|>= NUMBER [max SECONDS]";
            long v = 0;
            if (!toLong(w[4].text, v) || v < INT32_MIN || v > INT32_MAX)
                return "expected: wait store KEY ==|!=|<|<=|>|>= NUMBER [max SECONDS]";
            s.kind = K::WaitStore;
            s.target = w[2].text;
            s.number = static_cast<int>(v);
        } else if (how == "text") {
            if (n < 4 || !validPath(w[2]) || !readMax(w, 4, s.max)) return "expected: wait text PATH \"TEXT\" [max SECONDS]";
            s.kind = K::WaitText;
            s.target = w[2].text;
            s.text = w[3].text;
        } else if (how == "scene") {
            if (n < 3 || !readMax(w, 3, s.max)) return "expected: wait scene NAME [max SECONDS]";
            s.kind = K::WaitScene;
            s.target = w[2].text;
        } else if (how == "seconds") {
            if (n != 3 || !toSeconds(w[2].text, s.seconds)) return "expected: wait seconds SECONDS";
            s.kind = K::WaitSeconds;
        } else if (how == "frames") {
            long f = 0;
            if (n != 3 || !toLong(w[2].text, f) || f < 1 || f > INT32_MAX) return "expected: wait frames N (1 or more)";
            s.kind = K::WaitFrames;
            s.number = static_cast<int>(f);
        } else {
            if (n < 3 || !validPath(w[1]) || (w[2].text != "active" && w[2].text != "inactive") || !readMax(w, 3, s.max))
                return "expected: wait PATH active|inactive [max SECONDS] (or: wait store, text, scene, seconds, frames)";
            s.kind = w[2].text == "active" ? K::WaitActive : K::WaitInactive;
            s.target = w[1].text;
        }
    } else if (verb == "click-on") {
        s.max = 10;
        if (n < 2 || !validPath(w[1]) || !readMax(w, 2, s.max)) return "expected: click-on PATH [max SECONDS]";
        s.kind = K::ClickOn;
        s.target = w[1].text;
    } else if (verb == "hold") {
        if (n == 4 && w[1].text == "mouse") {
            if (w[2].text == "left") s.mouseButton = SDL_BUTTON_LEFT;
            else if (w[2].text == "right") s.mouseButton = SDL_BUTTON_RIGHT;
            else if (w[2].text == "middle") s.mouseButton = SDL_BUTTON_MIDDLE;
            else return "unknown mouse button \"" + w[2].text + "\" (left, right, middle)";
            if (!toSeconds(w[3].text, s.seconds) || s.seconds <= 0) return "expected: hold mouse BUTTON SECONDS";
            s.kind = K::HoldMouse;
        } else {
            if (n != 3) return "expected: hold KEYNAME SECONDS (or: hold mouse BUTTON SECONDS)";
            auto k = keyFromName(w[1].text);
            if (!k) return "unknown key \"" + w[1].text + "\"";
            if (!toSeconds(w[2].text, s.seconds) || s.seconds <= 0) return "expected: hold KEYNAME SECONDS";
            s.kind = K::HoldKey;
            s.key = *k;
        }
    } else if (verb == "mouse" && n > 1 && w[1].text == "glide") {
        if (n != 5 || !toFloat(w[2].text, s.motion.x) || !toFloat(w[3].text, s.motion.y) ||
            !toSeconds(w[4].text, s.seconds) || s.seconds <= 0)
            return "expected: mouse glide DX DY SECONDS";
        s.kind = K::Glide;
    } else if (verb == "track") {
        if (n == 2 && w[1].text == "off") {
            s.kind = K::TrackOff;
        } else {
            const char* usage =
                "expected: track tag TAG [near TAG] [keys LEFTKEY RIGHTKEY] [mouse] [aim PATH HEIGHT] "
                "[fire left|right|middle RANGE] (or: track off)";
            if (n < 3 || w[1].text != "tag" || w[2].quoted || w[2].text.empty()) return usage;
            s.kind = K::Track;
            s.target = w[2].text;
            bool keys = false;
            for (std::size_t i = 3; i < n;) {
                if (w[i].text == "keys" && !keys && i + 2 < n) {
                    auto left = keyFromName(w[i + 1].text), right = keyFromName(w[i + 2].text);
                    if (!left) return "unknown key \"" + w[i + 1].text + "\"";
                    if (!right) return "unknown key \"" + w[i + 2].text + "\"";
                    s.key = *left;
                    s.otherKey = *right;
                    keys = true;
                    i += 3;
                } else if (w[i].text == "near" && s.text.empty() && i + 1 < n && !w[i + 1].text.empty()) {
                    s.text = w[i + 1].text;
                    i += 2;
                } else if (w[i].text == "aim" && s.aimPath.empty() && i + 2 < n && validPath(w[i + 1])) {
                    float h = 0;
                    if (!toFloat(w[i + 2].text, h) || std::abs(h) > 1000) return usage;
                    s.aimPath = w[i + 1].text;
                    s.aimHeight = h;
                    i += 3;
                } else if (w[i].text == "fire" && s.fireRange <= 0 && i + 2 < n) {
                    if (w[i + 1].text == "left") s.mouseButton = SDL_BUTTON_LEFT;
                    else if (w[i + 1].text == "right") s.mouseButton = SDL_BUTTON_RIGHT;
                    else if (w[i + 1].text == "middle") s.mouseButton = SDL_BUTTON_MIDDLE;
                    else return "unknown mouse button \"" + w[i + 1].text + "\" (left, right, middle)";
                    if (!toFloat(w[i + 2].text, s.fireRange) || s.fireRange <= 0) return usage;
                    i += 3;
                } else if (w[i].text == "mouse" && !s.trackMouse) {
                    s.trackMouse = true;
                    ++i;
                } else {
                    return usage;
                }
            }
            if (!keys && !s.trackMouse && s.fireRange <= 0) return usage;
            s.trackKeys = keys;
        }
    } else if (verb == "dump") {
        if (n != 2 || !validName(w[1].text)) return "expected: dump NAME (letters, digits, - _ .)";
        s.kind = K::Dump;
        s.target = w[1].text;
    } else {
        std::string e = parseEvent(w, 0, "", s.event);
        if (e == "?")
            return "unknown step \"" + (verb + (n > 1 ? " " + w[1].text : "")) +
                   "\" (wait, click-on, hold, track, dump, or an event: " + kEventVerbs + ")";
        if (!e.empty()) return e;
        s.kind = K::Event;
    }
    return "";
}

}  // namespace

std::optional<EventScript> EventScript::parse(const std::string& text, const std::string& source, std::string& error) {
    EventScript script;
    script.source_ = source;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = source + ":" + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++number;
        std::vector<Word> w;
        std::string what;
        if (!splitWords(raw, w, what)) return fail(what);
        if (w.empty()) continue;
        const char first = w[0].text.empty() ? ' ' : w[0].text[0];
        if (w[0].quoted || !(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+')) {
            ScriptStep s;
            s.line = number;
            if (std::string bad = parseStep(w, s); !bad.empty()) return fail(bad);
            s.event.line = number;
            script.steps_.push_back(std::move(s));
            continue;
        }
        ScriptedEvent e;
        e.line = number;
        if (!toLong(w[0].text, e.frame) || e.frame < 1)
            return fail("a line starts with its frame number (1 or more), not \"" + w[0].text + "\"");
        std::string bad = parseEvent(w, 1, "FRAME ", e);
        if (bad == "?") {
            std::string verb = w.size() > 1 ? w[1].text : "";
            std::string how = w.size() > 2 ? w[2].text : "";
            return fail("unknown event \"" + (verb + (how.empty() ? "" : " " + how)) + "\" (" + kEventVerbs + ")");
        }
        if (!bad.empty()) return fail(bad);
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
        Vec2 p = e.atMouse ? t.mouse : e.point;
        ev.button.x = static_cast<Sint32>(std::lround(p.x));
        ev.button.y = static_cast<Sint32>(std::lround(p.y));
        t.mouse = p;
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

// ---- the sequence

namespace {

std::string inQuotes(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out + "\"";
}

bool compare(int have, ScriptStep::Op op, int want) {
    using Op = ScriptStep::Op;
    switch (op) {
        case Op::Eq: return have == want;
        case Op::Ne: return have != want;
        case Op::Lt: return have < want;
        case Op::Le: return have <= want;
        case Op::Gt: return have > want;
        case Op::Ge: return have >= want;
    }
    return false;
}

const char* opName(ScriptStep::Op op) {
    using Op = ScriptStep::Op;
    switch (op) {
        case Op::Eq: return "==";
        case Op::Ne: return "!=";
        case Op::Lt: return "<";
        case Op::Le: return "<=";
        case Op::Gt: return ">";
        case Op::Ge: return ">=";
    }
    return "?";
}

ScriptedEvent made(ScriptedEvent::Action a, int line) {
    ScriptedEvent e;
    e.action = a;
    e.line = line;
    return e;
}

ScriptedEvent keyEvent(bool down, Key k, int line) {
    ScriptedEvent e = made(down ? ScriptedEvent::Action::KeyDown : ScriptedEvent::Action::KeyUp, line);
    e.key = k;
    return e;
}

}  // namespace

void ScriptPlayer::frame(World& world, Vec2 screen, Vec2 window, StepOutput& out) {
    ++frames_;
    const auto& steps = script_.steps();
    int line = 0;
    while (next_ < steps.size()) {
        const ScriptStep& s = steps[next_];
        line = s.line;
        if (!started_) {
            started_ = true;
            startClock_ = world.time().realtime;
            startFrame_ = frames_;
        }
        bool done = run(s, world, screen, window, out);
        if (!out.error.empty()) {
            out.error = script_.source() + ":" + std::to_string(s.line) + ": " + out.error;
            next_ = steps.size();  // nothing after a failed step runs
            release(s.line, out);
            tracking_ = false;
            return;
        }
        if (!done) break;
        started_ = false;
        ++next_;
    }
    if (tracking_) steer(world, screen, window, line, out);
}

bool ScriptPlayer::run(const ScriptStep& s, World& world, Vec2 screen, Vec2 window, StepOutput& out) {
    using K = ScriptStep::Kind;
    const bool first = frames_ == startFrame_;
    auto timedOut = [&](const std::string& seen) {
        if (world.time().realtime - startClock_ <= s.max) return false;
        out.error = "waited " + formatFloat(static_cast<float>(s.max)) + " s in vain: " + seen;
        return true;
    };
    auto object = [&]() -> GameObject* { return world.findByPath(s.target); };
    switch (s.kind) {
        case K::Event: out.events.push_back(s.event); return true;
        case K::WaitActive:
        case K::WaitInactive: {
            GameObject* o = object();
            bool active = o && o->activeInHierarchy();
            if (active == (s.kind == K::WaitActive)) return true;
            timedOut(s.target + (o ? active ? " is active" : " is inactive" : " does not exist"));
            return false;
        }
        case K::WaitStore: {
            SettingsStore& store = world.store();
            bool has = store.has(s.target);
            int v = has ? store.getInt(s.target) : 0;
            if (has && compare(v, s.op, s.number)) return true;
            timedOut("store " + s.target + " is " + (has ? std::to_string(v) : "absent") + ", not " + opName(s.op) + " " +
                     std::to_string(s.number));
            return false;
        }
        case K::WaitText: {
            GameObject* o = object();
            Text* t = o ? o->getComponent<Text>() : nullptr;
            bool shown = o && o->activeInHierarchy() && t && t->enabled();
            if (t && shown && t->text == s.text) return true;
            if (!o) timedOut(s.target + " does not exist");
            else if (!t) timedOut(s.target + " has no Text");
            else if (!shown) timedOut(s.target + " is not shown");
            else timedOut(s.target + " reads " + inQuotes(t->text) + ", not " + inQuotes(s.text));
            return false;
        }
        case K::WaitScene:
            if (world.sceneName() == s.target) return true;
            timedOut("the scene is " + world.sceneName() + ", not " + s.target);
            return false;
        case K::WaitSeconds: return world.time().realtime - startClock_ >= s.seconds;
        case K::WaitFrames: return frames_ - startFrame_ >= s.number;
        case K::ClickOn: {
            if (clickPressed_) {
                ScriptedEvent up = made(ScriptedEvent::Action::MouseUp, s.line);
                up.mouseButton = SDL_BUTTON_LEFT;
                up.point = clickAt_;
                out.events.push_back(up);
                clickPressed_ = false;
                return true;
            }
            // As a player would, wait until the widget can be clicked: shown, on top where it
            // is pressed, not under an advert, and the pointer free.
            GameObject* o = object();
            Rect rect;
            if (o && o->activeInHierarchy()) rect = screenRect(*o, screen).value_or(Rect{});
            std::string why;
            if (!o) why = "no such object";
            else if (!o->activeInHierarchy()) why = "not shown (inactive)";
            else if (rect.size.x <= 0 || rect.size.y <= 0) why = "not a widget on screen";
            Vec2 centre = rect.center();
            if (why.empty())
                if (Button* own = o->getComponent<Button>()) {
                    const UiService* ui = world.findService<UiService>();
                    Button* top = ui ? ui->buttonAt(centre) : nullptr;
                    if (!own->enabled()) why = "its button is disabled";
                    else if (!own->interactable) why = "its button is not interactable";
                    else if (top != own)
                        why = top ? "covered by " + top->gameObject().path() : std::string("no button takes a click there");
                }
            if (why.empty())
                if (const AdSdk* ads = world.findService<AdSdk>(); ads && adHitAt(ads->presentation(), screen, centre) != AdHit::None)
                    why = "covered by an advert";
            if (why.empty())
                if (const Input* in = world.findService<Input>(); in && in->cursorLocked() && world.time().timeScale != 0)
                    why = "the pointer is locked by the running game";
            if (!why.empty()) {
                if (world.time().realtime - startClock_ > s.max) out.error = "click-on " + s.target + ": " + why;
                return false;
            }
            clickAt_ = {screen.x > 0 ? centre.x * window.x / screen.x : centre.x,
                        screen.y > 0 ? centre.y * window.y / screen.y : centre.y};
            ScriptedEvent move = made(ScriptedEvent::Action::MouseMove, s.line);
            move.point = clickAt_;
            ScriptedEvent down = made(ScriptedEvent::Action::MouseDown, s.line);
            down.mouseButton = SDL_BUTTON_LEFT;
            down.point = clickAt_;
            out.events.push_back(move);
            out.events.push_back(down);
            clickPressed_ = true;
            return false;
        }
        case K::HoldKey:
        case K::HoldMouse: {
            auto event = [&](bool down) {
                if (s.kind == K::HoldKey) return keyEvent(down, s.key, s.line);
                ScriptedEvent e = made(down ? ScriptedEvent::Action::MouseDown : ScriptedEvent::Action::MouseUp, s.line);
                e.mouseButton = s.mouseButton;
                e.atMouse = true;
                return e;
            };
            if (first) out.events.push_back(event(true));
            if (world.time().realtime - startClock_ < s.seconds) return false;
            out.events.push_back(event(false));
            return true;
        }
        case K::Glide: {
            if (world.time().realtime - startClock_ >= s.seconds && !first) return true;
            ScriptedEvent e = made(ScriptedEvent::Action::MouseRel, s.line);
            e.point = s.motion;
            out.events.push_back(e);
            return false;
        }
        case K::Track:
            release(s.line, out);
            tracking_ = true;
            trackTag_ = s.target;
            trackTarget_ = nullptr;
            trackNear_ = s.text;
            trackAim_ = s.aimPath;
            trackAimHeight_ = s.aimHeight;
            trackFireButton_ = s.mouseButton;
            trackFireRange_ = s.fireRange;
            trackWithKeys_ = s.trackKeys;
            trackWithMouse_ = s.trackMouse;
            trackKeys_[0] = s.key;
            trackKeys_[1] = s.otherKey;
            return true;
        case K::TrackOff:
            release(s.line, out);
            tracking_ = false;
            return true;
        case K::Dump: out.dumps.push_back(s.target); return true;
    }
    return true;
}

void ScriptPlayer::release(int line, StepOutput& out) {
    if (trackHeld_ >= 0) out.events.push_back(keyEvent(false, trackKeys_[trackHeld_], line));
    trackHeld_ = -1;
    fire(false, line, out);
}

void ScriptPlayer::fire(bool on, int line, StepOutput& out) {
    if (on == trackFiring_) return;
    ScriptedEvent e = made(on ? ScriptedEvent::Action::MouseDown : ScriptedEvent::Action::MouseUp, line);
    e.mouseButton = trackFireButton_;
    e.atMouse = true;
    out.events.push_back(e);
    trackFiring_ = on;
}

namespace {

float yawOf(Vec3 v) { return glm::degrees(std::atan2(v.x, v.z)); }
float elevationOf(Vec3 v) { return glm::degrees(std::atan2(v.y, std::hypot(v.x, v.z))); }
float wrapDegrees(float a) { return std::remainder(a, 360.f); }

// Whole pixels of mouse motion towards closing `error` (in the units `gain` is for), at
// least one while the error is above `least`.
float pixelsFor(float error, float gain, float least) {
    if (std::abs(error) <= least) return 0;
    float px = std::round(std::clamp(error * gain, -60.f, 60.f));
    return px != 0 ? px : (error < 0 ? -1.f : 1.f);
}

}  // namespace

void ScriptPlayer::steer(World& world, Vec2 screen, Vec2 window, int line, StepOutput& out) {
    int want = -1;
    Vec2 motion{0, 0};
    const Camera* cam = Camera::active(world);
    GameObject* aim = trackAim_.empty() ? nullptr : world.findByPath(trackAim_);
    if (aim && !aim->activeInHierarchy()) aim = nullptr;
    // Over a panel that stops the game nothing is steered, nor without what aims.
    bool steering = cam && world.time().timeScale != 0 && screen.x > 0 && (trackAim_.empty() || aim);
    GameObject* target = nullptr;
    float distance = 0;  // the target's from the object tagged `near`, else from the camera
    bool onTarget = false;
    if (steering) {
        // The nearest to the object tagged `near`, else to the camera; the one tracked keeps
        // its place until another is clearly nearer, so that aiming does not swing between two.
        Vec3 eye = cam->transform().position();
        if (!trackNear_.empty())
            if (const GameObject* from = world.findWithTag(trackNear_); from && from->activeInHierarchy())
                eye = from->transform().position();
        GameObject* kept = trackTarget_.get();
        float best = 0;
        for (GameObject* o : world.findAllWithTag(trackTag_)) {
            if (!o->activeInHierarchy()) continue;
            float real = glm::length(o->transform().position() - eye);
            float d = real * (o == kept ? 0.7f : 1.f);
            if (!target || d < best) {
                target = o;
                best = d;
                distance = real;
            }
        }
    }
    trackTarget_ = target;
    if (target && aim) {
        // The aiming object's forward onto the point `height` above the target's feet: the
        // mouse closes the error in both directions (down the screen lowers the aim), the keys
        // turn for what the mouse alone does not close.
        Vec3 to = target->transform().position() + math::kUp * trackAimHeight_ - aim->transform().position();
        Vec3 ahead = aim->transform().forward();
        float yaw = wrapDegrees(yawOf(to) - yawOf(ahead));
        float pitch = elevationOf(to) - elevationOf(ahead);
        motion = {pixelsFor(yaw, 5, 0.2f), -pixelsFor(pitch, 5, 0.2f)};
        float dead = trackHeld_ >= 0 ? 0.3f : 0.8f;
        if (yaw < -dead) want = 0;
        else if (yaw > dead) want = 1;
        onTarget = std::abs(yaw) < 1 && std::abs(pitch) < 1;
    } else if (target) {
        // The target onto the screen's centre line. Behind the camera: keep turning one way
        // until it comes into view. A turn under way goes on to nearer the centre than a new
        // one starts, so it does not dither.
        Vec3 p = cam->worldToScreenPoint(target->transform().position(), screen);
        float off = p.x / screen.x - 0.5f;
        float dead = trackHeld_ >= 0 ? 0.002f : 0.006f;
        if (p.z <= 0) want = trackHeld_ >= 0 ? trackHeld_ : 1;
        else if (off < -dead) want = 0;
        else if (off > dead) want = 1;
        if (p.z > 0) motion.x = pixelsFor(off, window.x * 0.25f, 0.002f);
        onTarget = p.z > 0 && std::abs(off) < 0.01f;
    }
    // Fire only at a target in range and aimed at, as a player would not waste a shot.
    if (trackFireRange_ > 0) fire(onTarget && distance <= trackFireRange_, line, out);
    if (trackWithMouse_ && motion != Vec2(0, 0)) {
        ScriptedEvent e = made(ScriptedEvent::Action::MouseRel, line);
        e.point = motion;
        out.events.push_back(e);
    }
    if (!trackWithKeys_ || want == trackHeld_) return;
    if (trackHeld_ >= 0) out.events.push_back(keyEvent(false, trackKeys_[trackHeld_], line));
    if (want >= 0) out.events.push_back(keyEvent(true, trackKeys_[want], line));
    trackHeld_ = want;
}

// ---- the state dump

std::string stateDump(World& world, Vec2 screen) {
    using nlohmann::json;
    json store = json::object();
    for (const auto& [key, value] : world.store().all()) store[key] = value;
    json objects = json::object();
    auto walk = [&](auto& self, const GameObject& o) -> void {
        const Text* text = o.getComponent<Text>();
        const Button* button = o.getComponent<Button>();
        if (text || button) {
            if (std::optional<Rect> r = screenRect(o, screen)) {
                std::string path = o.path();
                if (!objects.contains(path)) {
                    json entry = {{"active", o.activeInHierarchy()}};
                    if (text) entry["text"] = text->text;
                    if (button) entry["button"] = true;
                    if (o.activeInHierarchy()) entry["rect"] = {r->min.x, r->min.y, r->size.x, r->size.y};
                    objects[path] = std::move(entry);
                }
            }
        }
        for (const auto& ch : o.children()) self(self, *ch);
    };
    for (const auto& r : world.roots()) walk(walk, *r);
    json dump = {{"scene", world.sceneName()},
                 {"frame", world.time().frameCount},
                 {"timeScale", world.time().timeScale},
                 {"store", std::move(store)},
                 {"objects", std::move(objects)}};
    return dump.dump(1) + "\n";
}

}  // namespace ts
