// EventScript: reading the script and building the SDL events a line stands for.
#include "platform/app/window/EventScript.h"

#include "platform/core/InputFile.h"
#include "platform/input/SdlInputSource.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>

namespace ts {

namespace {

// Takes the whole text or fails: "12x", " 12", "+12" and numbers beyond a long are refused. `out`
// may be written even then, as with the 12 of "12x", so use it only on true.
bool toLong(const std::string& s, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// from_chars reads a point as the decimal mark whatever the locale, but also accepts "inf" and
// "nan", which isfinite turns away.
bool toFloat(const std::string& s, float& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// 0 means the key is no modifier; toSdlEvents then leaves the held modifiers alone.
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

// left, right or middle, in SDL's numbering.
bool mouseButtonNamed(const std::string& name, int& button) {
    // SDL numbers these from 1, which leaves 0 free for readTrackOption to mean a touch. An
    // unknown name leaves `button` unchanged.
    if (name == "left") button = SDL_BUTTON_LEFT;
    else if (name == "right") button = SDL_BUTTON_RIGHT;
    else if (name == "middle") button = SDL_BUTTON_MIDDLE;
    else return false;
    return true;
}

// With slashes and ".." refused, a name cannot lead into another folder.
bool validName(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    }) && s.find("..") == std::string::npos;
}

}  // namespace

namespace {

struct Word {
    std::string text;
    // Keeps "5" apart from 5: a quoted word is never a frame number, an object path, a store key
    // or a tag to track.
    bool quoted = false;
};

// Words of a line, double-quoted ones with \" \\ \n escapes; # outside quotes ends the line.
bool splitWords(const std::string& raw, std::vector<Word>& out, std::string& what) {
    // Each turn of the loop skips a blank, ends at a comment or takes one whole word, so `i`
    // always moves on. A quote also ends a plain word: abc"d e" gives two words, abc and d e.
    std::size_t i = 0;
    while (i < raw.size()) {
        char c = raw[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // Pushed even when empty, so "" can stand for an empty text.
            Word w{"", true};
            ++i;
            bool closed = false;
            while (i < raw.size()) {
                char d = raw[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // Only n has a meaning of its own; any other escaped character stands for itself,
                // which covers \" and \\. The size test keeps a backslash at the end of the line
                // from reading past it.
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
            // The first character is already known to be no blank, # or quote, so the word holds
            // at least one.
            while (i < raw.size() && !std::isspace(static_cast<unsigned char>(raw[i])) && raw[i] != '#' &&
                   raw[i] != '"')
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
    // Copied from `at`, so the indexes below are the same with and without a frame number: w[0] is
    // the verb and w[1] its manner.
    for (std::size_t i = at; i < words.size(); ++i) w.push_back(words[i].text);
    auto need = [&](std::size_t n) { return w.size() == n; };
    // Reads two words without checking that they exist, so each caller tests need() first and
    // relies on || stopping there.
    auto point = [&](std::size_t i, Vec2& p) { return toFloat(w[i], p.x) && toFloat(w[i + 1], p.y); };
    const std::string verb = w.empty() ? "" : w[0];
    const std::string how = w.size() > 1 ? w[1] : "";
    // The manner is part of the match: "key press" fits no branch and is reported as unknown,
    // while "key down" without a key gets its usage line.
    if (verb == "key" && (how == "down" || how == "up" || how == "tap")) {
        if (!need(3)) return "expected: " + frame + "key " + how + " KEYNAME";
        auto k = keyFromName(w[2]);
        if (!k) return "unknown key \"" + w[2] + "\"";
        e.key = *k;
        e.action = how == "down" ? ScriptedEvent::Action::KeyDown
                   : how == "up" ? ScriptedEvent::Action::KeyUp
                                 : ScriptedEvent::Action::KeyTap;
    } else if (verb == "mouse" && (how == "move" || how == "rel")) {
        // For "rel" the point holds a distance rather than a place; toSdlEvents tells them apart
        // by the action.
        if (!need(4) || !point(2, e.point)) return "expected: " + frame + "mouse " + how + " X Y";
        e.action = how == "move" ? ScriptedEvent::Action::MouseMove : ScriptedEvent::Action::MouseRel;
    } else if (verb == "mouse" && (how == "down" || how == "up")) {
        if (!need(5) || !point(3, e.point)) return "expected: " + frame + "mouse " + how + " left|right|middle X Y";
        if (!mouseButtonNamed(w[2], e.mouseButton))
            return "unknown mouse button \"" + w[2] + "\" (left, right, middle)";
        e.action = how == "down" ? ScriptedEvent::Action::MouseDown : ScriptedEvent::Action::MouseUp;
    } else if (verb == "click") {
        if (!need(3) || !point(1, e.point)) return "expected: " + frame + "click X Y";
        e.action = ScriptedEvent::Action::Click;
    } else if (verb == "touch" && (how == "down" || how == "move" || how == "up")) {
        long id = 0;
        if (!need(5) || !toLong(w[2], id) || !point(3, e.point))
            return "expected: " + frame + "touch " + how + " ID X Y";
        e.finger = id;
        e.action = how == "down"   ? ScriptedEvent::Action::TouchDown
                   : how == "move" ? ScriptedEvent::Action::TouchMove
                                   : ScriptedEvent::Action::TouchUp;
    } else if (verb == "pad" && how == "axis") {
        // Refused rather than clamped, so a typing error such as 10 for 1.0 is noticed.
        if (!need(4) || !toFloat(w[3], e.value) || e.value < -1 || e.value > 1)
            return "expected: " + frame + "pad axis NAME VALUE (-1 to 1)";
        // The names are SDL's own, such as "leftx" or "righttrigger".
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
        if (!need(3) || !point(1, e.point) || e.point.x < 64 || e.point.y < 64 || e.point.x > 16384 ||
            e.point.y > 16384)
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
        // A mark for the callers, not a message: each of them words its own, since a sequence line
        // may also hold steps.
        return "?";
    }
    return "";
}

const char* const kEventVerbs = "key, mouse, click, touch, pad, focus, resize, screenshot, quit";

// From 0 to 86400, a whole day. 0 passes, so the steps that need a real duration test for it
// themselves.
bool toSeconds(const std::string& s, double& out) {
    float f = 0;
    if (!toFloat(s, f) || f < 0 || f > 86400) return false;
    out = f;
    return true;
}

// The optional "max SECONDS" at w[at]; false when something else is there.
bool readMax(const std::vector<Word>& w, std::size_t at, double& max) {
    // With nothing left on the line `max` keeps what it had, so a default must be set before the
    // call. Otherwise exactly two words must follow, and leftover words fail the step.
    if (w.size() == at) return true;
    return w.size() == at + 2 && w[at].text == "max" && toSeconds(w[at + 1].text, max) && max > 0;
}

bool readOp(const std::string& s, Comparison& op) {
    std::optional<Comparison> c = parseComparison(s);
    if (c) op = *c;
    return c.has_value();
}

// Quoted words are refused, so a path cannot contain blanks; a slash at either end would leave an
// empty name there.
bool validPath(const Word& w) { return !w.quoted && !w.text.empty() && w.text.front() != '/' && w.text.back() != '/'; }

// The readers of the sequence's steps: false when the words are not the step's shape, with
// `error` left empty (the step's usage says what is expected) or saying what is wrong.
using Words = std::vector<Word>;

bool readWaitStore(const Words& w, ScriptStep& s, std::string&) {
    long v = 0;
    // For "wait store KEY >= 5 max 20" the operator is w[3], the number w[4] and the limit starts
    // at w[5]. The size is tested first because the rest index the words directly, and the range
    // before the cast to int below.
    if (w.size() < 5 || w[2].quoted || !readOp(w[3].text, s.op) || !readMax(w, 5, s.max) || !toLong(w[4].text, v) ||
        v < INT32_MIN || v > INT32_MAX)
        return false;
    s.kind = ScriptStep::Kind::WaitStore;
    s.target = w[2].text;
    s.number = static_cast<int>(v);
    return true;
}

bool readWaitText(const Words& w, ScriptStep& s, std::string&) {
    if (w.size() < 4 || !validPath(w[2]) || !readMax(w, 4, s.max)) return false;
    s.kind = ScriptStep::Kind::WaitText;
    s.target = w[2].text;
    // Taken as it stands, quoted or not, so it may hold blanks or be empty.
    s.text = w[3].text;
    return true;
}

bool readWaitScene(const Words& w, ScriptStep& s, std::string&) {
    if (w.size() < 3 || !readMax(w, 3, s.max)) return false;
    s.kind = ScriptStep::Kind::WaitScene;
    s.target = w[2].text;
    return true;
}

// Its name is "wait advert shown" or "wait advert gone": the third word is the target.
bool readWaitAdvert(const Words& w, ScriptStep& s, std::string&) {
    // w[2] needs no size test: the step's name has three words, and named() matched them all.
    if (!readMax(w, 3, s.max)) return false;
    s.kind = ScriptStep::Kind::WaitAdvert;
    s.target = w[2].text;
    return true;
}

bool readWaitSeconds(const Words& w, ScriptStep& s, std::string&) {
    if (w.size() != 3 || !toSeconds(w[2].text, s.seconds)) return false;
    s.kind = ScriptStep::Kind::WaitSeconds;
    return true;
}

bool readWaitFrames(const Words& w, ScriptStep& s, std::string&) {
    long f = 0;
    // At least one frame; the upper bound keeps the cast to int exact.
    if (w.size() != 3 || !toLong(w[2].text, f) || f < 1 || f > INT32_MAX) return false;
    s.kind = ScriptStep::Kind::WaitFrames;
    s.number = static_cast<int>(f);
    return true;
}

bool readWaitObject(const Words& w, ScriptStep& s, std::string&) {
    // Here the path is w[1], straight after "wait", as no second word belongs to the name.
    if (w.size() < 3 || !validPath(w[1]) || (w[2].text != "active" && w[2].text != "inactive") || !readMax(w, 3, s.max))
        return false;
    s.kind = w[2].text == "active" ? ScriptStep::Kind::WaitActive : ScriptStep::Kind::WaitInactive;
    s.target = w[1].text;
    return true;
}

// click-on and tap-on.
bool readClickOn(const Words& w, ScriptStep& s, std::string&) {
    // Set before readMax, which overwrites it only when the line gives a limit of its own.
    s.max = 10;
    if (w.size() < 2 || !validPath(w[1]) || !readMax(w, 2, s.max)) return false;
    s.kind = w[0].text == "click-on" ? ScriptStep::Kind::ClickOn : ScriptStep::Kind::TapOn;
    s.target = w[1].text;
    return true;
}

bool readHold(const Words& w, ScriptStep& s, std::string& error) {
    // The word count picks the form: "hold mouse left 2" has four words. "hold mouse 2" has three,
    // so it is read as a key and fails with an unknown key "mouse".
    if (w.size() == 4 && w[1].text == "mouse") {
        if (!mouseButtonNamed(w[2].text, s.mouseButton)) {
            error = "unknown mouse button \"" + w[2].text + "\" (left, right, middle)";
        } else if (!toSeconds(w[3].text, s.seconds) || s.seconds <= 0) {
            error = "expected: hold mouse BUTTON SECONDS";
        } else {
            s.kind = ScriptStep::Kind::HoldMouse;
            return true;
        }
        return false;
    }
    if (w.size() != 3) return false;
    auto k = keyFromName(w[1].text);
    if (!k) error = "unknown key \"" + w[1].text + "\"";
    else if (!toSeconds(w[2].text, s.seconds) || s.seconds <= 0) error = "expected: hold KEYNAME SECONDS";
    // `error` doubles as the result of both tests above; s.key is set only after it proves empty,
    // as `k` may hold nothing.
    if (!error.empty()) return false;
    s.kind = ScriptStep::Kind::HoldKey;
    s.key = *k;
    return true;
}

bool readGlide(const Words& w, ScriptStep& s, std::string&) {
    // The long form has exactly eight words: mouse glide 200 0 1.5 until HUD/Menu active. Six or
    // seven fit neither form and get the usage line.
    const bool until = w.size() == 8 && w[5].text == "until" && validPath(w[6]) && w[7].text == "active";
    if ((w.size() != 5 && !until) || !toFloat(w[2].text, s.motion.x) || !toFloat(w[3].text, s.motion.y) ||
        !toSeconds(w[4].text, s.seconds) || s.seconds <= 0)
        return false;
    s.kind = ScriptStep::Kind::Glide;
    // An empty target marks a glide that has no object to wait for.
    if (until) s.target = w[6].text;
    return true;
}

// One of the tracking's options at w[i], each allowed once; moves `i` past it.
bool readTrackOption(const Words& w, std::size_t& i, ScriptStep& s, std::string& error) {
    const std::size_t n = w.size();
    const std::string& option = w[i].text;
    // Each option is barred from a second use by the very field it sets, and a repeat falls to the
    // last branch. The tests on `n` make sure its words exist before they are read.
    if (option == "keys" && !s.trackKeys && i + 2 < n) {
        auto left = keyFromName(w[i + 1].text), right = keyFromName(w[i + 2].text);
        if (!left) error = "unknown key \"" + w[i + 1].text + "\"";
        else if (!right) error = "unknown key \"" + w[i + 2].text + "\"";
        if (!error.empty()) return false;
        s.key = *left;
        s.otherKey = *right;
        s.trackKeys = true;
        i += 3;
    } else if (option == "near" && s.text.empty() && i + 1 < n && !w[i + 1].text.empty()) {
        // A track step keeps the tag of "near" in `text`, the field that holds the awaited text in
        // a wait.
        s.text = w[i + 1].text;
        i += 2;
    } else if (option == "aim" && s.aimPath.empty() && i + 2 < n && validPath(w[i + 1])) {
        float h = 0;
        // Kept in a local until it passes, within 1000 either way.
        if (!toFloat(w[i + 2].text, h) || std::abs(h) > 1000) return false;
        s.aimPath = w[i + 1].text;
        s.aimHeight = h;
        i += 3;
    } else if (option == "fire" && s.fireRange <= 0 && i + 2 < n) {
        if (w[i + 1].text == "touch") {
            // 0 is no SDL button, so it can stand for firing by touch.
            s.mouseButton = 0;
        } else if (!mouseButtonNamed(w[i + 1].text, s.mouseButton)) {
            error = "unknown fire button \"" + w[i + 1].text + "\" (left, right, middle, touch)";
            return false;
        }
        // A range above 0 is also the sign that "fire" was given, both here and in readTrack's
        // check.
        if (!toFloat(w[i + 2].text, s.fireRange) || s.fireRange <= 0) return false;
        i += 3;
    } else if (option == "mouse" && !s.trackMouse) {
        s.trackMouse = true;
        ++i;
    } else if (option == "touch" && !s.trackTouch) {
        s.trackTouch = true;
        ++i;
    } else {
        return false;
    }
    return true;
}

bool readTrack(const Words& w, ScriptStep& s, std::string& error) {
    if (w.size() == 2 && w[1].text == "off") {
        s.kind = ScriptStep::Kind::TrackOff;
        return true;
    }
    if (w.size() < 3 || w[1].text != "tag" || w[2].quoted || w[2].text.empty()) return false;
    s.kind = ScriptStep::Kind::Track;
    s.target = w[2].text;
    // There is no step in the loop head because readTrackOption moves `i` past what it read. An
    // option that returned true without moving it would loop for ever.
    for (std::size_t i = 3; i < w.size();)
        if (!readTrackOption(w, i, s, error)) return false;
    // "near" and "aim" only refine the tracking; without keys, mouse, touch or fire there would be
    // nothing to do.
    if (!s.trackKeys && !s.trackMouse && !s.trackTouch && s.fireRange <= 0) return false;
    // Fingers and keys or the mouse would both steer: one way at a time.
    if (s.trackTouch && (s.trackKeys || s.trackMouse)) {
        error = "track: touch steers alone (no keys or mouse beside it)";
        return false;
    }
    return true;
}

bool readDump(const Words& w, ScriptStep& s, std::string&) {
    if (w.size() != 2 || !validName(w[1].text)) return false;
    s.kind = ScriptStep::Kind::Dump;
    s.target = w[1].text;
    return true;
}

// The steps of the sequence: a line is read by the first whose name is its first words.
struct StepVerb {
    std::string_view name;
    std::string_view usage;
    // Gets words whose first ones already match `name`. On false parseStep shows `error`, or
    // `usage` when that was left empty.
    bool (*read)(const Words& w, ScriptStep& s, std::string& error);
};

// The first match wins, so plain "wait" has to stand after the longer wait names or it would
// swallow them. "mouse glide" takes only its own lines; other mouse lines pass on to the events.
constexpr StepVerb kStepVerbs[] = {
    {"wait store", "wait store KEY ==|!=|<|<=|>|>= NUMBER [max SECONDS]", readWaitStore},
    {"wait text", "wait text PATH \"TEXT\" [max SECONDS]", readWaitText},
    {"wait scene", "wait scene NAME [max SECONDS]", readWaitScene},
    {"wait advert shown", "wait advert shown|gone [max SECONDS]", readWaitAdvert},
    {"wait advert gone", "wait advert shown|gone [max SECONDS]", readWaitAdvert},
    {"wait seconds", "wait seconds SECONDS", readWaitSeconds},
    {"wait frames", "wait frames N (1 or more)", readWaitFrames},
    {"wait", "wait PATH active|inactive [max SECONDS] (or: wait store, text, scene, seconds, frames)", readWaitObject},
    {"click-on", "click-on PATH [max SECONDS]", readClickOn},
    {"tap-on", "tap-on PATH [max SECONDS]", readClickOn},
    {"hold", "hold KEYNAME SECONDS (or: hold mouse BUTTON SECONDS)", readHold},
    {"mouse glide", "mouse glide DX DY SECONDS [until PATH active]", readGlide},
    {"track",
     "track tag TAG [near TAG] [keys LEFTKEY RIGHTKEY] [mouse] [touch] [aim PATH HEIGHT] "
     "[fire left|right|middle|touch RANGE] (or: track off)",
     readTrack},
    {"dump", "dump NAME (letters, digits, - _ .)", readDump},
};

// Whether the line's first words are `name`'s words.
bool named(const Words& w, std::string_view name) {
    std::size_t i = 0;
    for (std::size_t at = 0; at <= name.size(); ++i) {
        // min turns the npos after the last word into the end of the name. "wait advert gone" is
        // cut at 0-4, 5-11 and 12-16; then `at` is 17, past the size of 16, and the loop ends.
        // Whole words are compared, so "waiting" is no "wait".
        std::size_t end = std::min(name.find(' ', at), name.size());
        if (i >= w.size() || w[i].text != name.substr(at, end - at)) return false;
        at = end + 1;
    }
    return true;
}

// A line of the sequence. "" when read, otherwise what is wrong.
std::string parseStep(const Words& w, ScriptStep& s) {
    for (const StepVerb& verb : kStepVerbs) {
        // Once a name fits, no other verb is tried: a badly formed step gets its own usage line
        // and is not taken for an event.
        if (!named(w, verb.name)) continue;
        std::string error;
        if (verb.read(w, s, error)) return "";
        return error.empty() ? "expected: " + std::string(verb.usage) : error;
    }
    // Any event may also be a step, without a frame number; the empty prefix keeps FRAME out of
    // its usage line.
    std::string e = parseEvent(w, 0, "", s.event);
    if (e == "?")
        return "unknown step \"" + (w[0].text + (w.size() > 1 ? " " + w[1].text : "")) +
               "\" (wait, click-on, tap-on, hold, track, dump, or an event: " + kEventVerbs + ")";
    if (!e.empty()) return e;
    s.kind = ScriptStep::Kind::Event;
    return "";
}

}  // namespace

// Strict, unlike a settings file: the first bad line fails the whole script. Numbered lines go to
// events_ and the others to steps_, so both kinds may be mixed in one text.
std::optional<EventScript> EventScript::parse(const std::string& text, const std::string& source, std::string& error) {
    EventScript script;
    script.source_ = source;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& what) {
        // `number` is held by reference, so the message names the line being read.
        error = source + ":" + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++number;
        std::vector<Word> w;
        std::string what;
        if (!splitWords(raw, w, what)) return fail(what);
        if (w.empty()) continue;
        // An empty quoted word has no first character; the blank stands in for it.
        const char first = w[0].text.empty() ? ' ' : w[0].text[0];
        // A leading sign counts as a frame number although toLong or the test for 1 will refuse
        // it: "-5 quit" is then told about frame numbers, not about an unknown step.
        if (w[0].quoted || !(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+')) {
            ScriptStep s;
            s.line = number;
            if (std::string bad = parseStep(w, s); !bad.empty()) return fail(bad);
            // The event inside a step gets the line too, so it can be traced like a numbered one.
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
            // w[0] is the frame number here, so the verb is the second word.
            std::string verb = w.size() > 1 ? w[1].text : "";
            std::string how = w.size() > 2 ? w[2].text : "";
            return fail("unknown event \"" + (verb + (how.empty() ? "" : " " + how)) + "\" (" + kEventVerbs + ")");
        }
        if (!bad.empty()) return fail(bad);
        script.events_.push_back(std::move(e));
    }
    // at() searches by halves and needs this order. A stable sort keeps the events of one frame as
    // written, so a press stays before its release.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return script;
}

std::optional<EventScript> EventScript::load(const std::filesystem::path& file, std::string& error) {
    std::string problem;
    std::optional<std::string> text = readInputFile(file, kEventScriptFile, problem);
    if (!text) {
        error = file.string() + ": " + problem;
        return std::nullopt;
    }
    // Named after the file, so errors read "FILE:LINE: what".
    return parse(*text, file.string(), error);
}

// Points into events_ rather than copying, so the script must outlive the result. With events at
// frames 3, 5, 5 and 9, at(5) gives the middle two in their written order, and at(4) gives
// nothing.
std::vector<const ScriptedEvent*> EventScript::at(long frame) const {
    std::vector<const ScriptedEvent*> out;
    auto it = std::lower_bound(events_.begin(), events_.end(), frame,
                               [](const ScriptedEvent& e, long f) { return e.frame < f; });
    for (; it != events_.end() && it->frame == frame; ++it) out.push_back(&*it);
    return out;
}

// 0 comes before any real frame, as parse() takes none below 1. The sequence's steps have no
// frames and do not count.
long EventScript::lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

// Returns how many events it wrote, so `out` needs room for two. The mouse position and held
// modifiers live on in `t` between calls, so events have to be converted in the order they are to
// happen.
int toSdlEvents(const ScriptedEvent& e, ReplayTarget& t, SDL_Event* out) {
    using A = ScriptedEvent::Action;
    auto blank = [&](SDL_Event& ev, Uint32 type) {
        // SDL_Event is a union the caller may reuse; clearing it all keeps fields of an earlier
        // event from showing through.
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
        // Changed before it is copied into the event: pressing LeftShift already carries its own
        // bit, a key pressed next carries it too, and releasing LeftShift does not. The cast is
        // there because | and & work in int.
        if (bit) t.modifiers = static_cast<std::uint16_t>(down ? t.modifiers | bit : t.modifiers & ~bit);
        ev.key.keysym.mod = t.modifiers;
    };
    auto button = [&](SDL_Event& ev, bool down, int which) {
        blank(ev, down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
        ev.button.windowID = t.windowId;
        ev.button.button = static_cast<Uint8>(which);
        ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ev.button.clicks = 1;
        // With `atMouse` the press lands wherever the pointer was last put; otherwise on the
        // event's own point, which then becomes the pointer's place for later moves.
        Vec2 p = e.atMouse ? t.mouse : e.point;
        ev.button.x = static_cast<Sint32>(std::lround(p.x));
        ev.button.y = static_cast<Sint32>(std::lround(p.y));
        t.mouse = p;
    };
    auto finger = [&](SDL_Event& ev, Uint32 type) {
        blank(ev, type);
        ev.tfinger.touchId = 1;
        ev.tfinger.fingerId = e.finger;
        // SDL gives finger places as shares of the window: 320 in a window 1280 wide is 0.25. A
        // window of no size gives 0 instead of dividing by zero.
        ev.tfinger.x = t.windowSize.x > 0 ? e.point.x / t.windowSize.x : 0;
        ev.tfinger.y = t.windowSize.y > 0 ? e.point.y / t.windowSize.y : 0;
        ev.tfinger.pressure = type == SDL_FINGERUP ? 0.f : 1.f;
        ev.tfinger.windowID = t.windowId;
    };
    switch (e.action) {
        case A::KeyDown: key(out[0], true); return 1;
        case A::KeyUp: key(out[0], false); return 1;
        // Both halves are written in one call, the press first; for a modifier key the release
        // also takes its bit out of `t` again.
        case A::KeyTap:
            key(out[0], true);
            key(out[1], false);
            return 2;
        case A::MouseMove:
        case A::MouseRel: {
            blank(out[0], SDL_MOUSEMOTION);
            out[0].motion.windowID = t.windowId;
            // A move is given as a place and its distance is worked out: from (100, 100) to (130,
            // 90) is 30 and -10. A relative move is given as the distance and leaves the place as
            // it was.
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
            // Scaled to SDL's 16-bit range: 0.5 gives 16383.5, rounded to 16384, and -1 gives
            // -32767. The clamp covers events not made by parseEvent, where a larger value would
            // not fit the cast.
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
        // Nothing is written for these two, and the 0 tells the caller so: a resize or a
        // screenshot has to be carried out by other means.
        case A::Screenshot: return 0;
    }
    return 0;
}

}  // namespace ts
