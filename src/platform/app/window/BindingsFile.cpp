// Reading the key bindings file: sections, NAME = VALUE lines, comments after # or ;.
#include "platform/app/window/BindingsFile.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include "platform/core/InputFile.h"

#include <fstream>
#include <sstream>

namespace ts {

namespace {

// Carriage returns count as blanks, so a file with Windows line ends reads the same. A text of
// blanks alone returns early, since there is no first character to cut from.
std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::string lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char above 127 can be; hence
    // the unsigned step.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Tries the name exactly as written first, then the mouse buttons and the keys in any case, so
// "MOUSE2" and "escape" are found too. Nothing found is nullopt, which bindInputs reports.
std::optional<BoundInput> inputNamed(const std::string& name) {
    if (auto in = boundInputFromName(name)) return in;
    std::string want = lower(name);
    for (int m = 1; m <= 3; ++m)
        if (want == "mouse" + std::to_string(m)) return boundInputFromName("Mouse" + std::to_string(m));
    // Walks the whole key table and lowers each name, which is fine for reading a file once but
    // not for work done each frame.
    for (int k = 0; k < kKeyCount; ++k)
        if (lower(keyName(static_cast<Key>(k))) == want)
            return BoundInput{BoundInput::Kind::Key, static_cast<Key>(k), 0};
    return std::nullopt;
}

// The virtual input package's names, as the game reads them.
constexpr const char* kButtons[] = {"Fire1", "Fire2", "Pause"};
// knownName returns these spellings, and they become the keys of the bindings. The inner space
// counts: "mouse x" matches, "MouseX" does not.
constexpr const char* kAxes[] = {"Horizontal", "Vertical", "Mouse X", "Mouse Y"};

// The name as the game spells it (any case is taken), or "" when the game has none such.
template <std::size_t N> std::string knownName(const std::string& name, const char* const (&names)[N]) {
    for (const char* n : names)
        if (lower(n) == lower(name)) return n;
    return "";
}

template <std::size_t N> std::string listOf(const char* const (&names)[N]) {
    std::string list;
    for (const char* n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    return list;
}

// Writes `out` only when the whole text is a finite number in range, so a refused setting keeps
// the value it had. `openLow` shuts out `lo` itself: with 0 to 100 and openLow, 0 fails and 100
// passes.
bool readNumber(const std::string& text, float lo, float hi, bool openLow, float& out) {
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    // An empty text needs its own test, as strtof then stops at the start, which is also the end.
    // The end test refuses "0.1x", and isfinite refuses "inf", "nan" and numbers too large for a
    // float.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    if (v > hi || v < lo || (openLow && v == lo)) return false;
    out = v;
    return true;
}

// A [buttons] or [axes] line, NAME = INPUT, INPUT, ...: "" when bound, else what is wrong
// (and nothing is bound).
std::string bindInputs(const std::string& section, const std::string& name, const std::string& value,
                       InputBindings& b) {
    // Gathered apart from the bindings, so an unknown name late in the list leaves the old inputs
    // whole.
    std::vector<BoundInput> inputs;
    std::stringstream items(value);
    std::string item;
    while (std::getline(items, item, ',')) {
        item = trim(item);
        // Skips the gaps in "A,,D". A value with no names at all therefore gives an empty list,
        // and that is what unbinds.
        if (item.empty()) continue;
        auto in = inputNamed(item);
        if (!in) return "unknown input \"" + item + "\" (a key name such as W or Escape, or Mouse1 to Mouse3)";
        inputs.push_back(*in);
    }
    if (section == "buttons") {
        std::string button = knownName(name, kButtons);
        if (button.empty()) return "unknown button \"" + name + "\" (" + listOf(kButtons) + ")";
        // Replaces the list, defaults included, so the last line for a button wins.
        b.buttons[button] = inputs;
        return "";
    }
    // Needs a name that is not empty; parseBindings has turned those away. "Horizontal+" splits
    // into '+' and "Horizontal", and the trim lets "Horizontal +" pass as well.
    char sign = name.back();
    std::string axis = trim(name.substr(0, name.size() - 1));
    if ((sign != '+' && sign != '-') || axis.empty()) return "an axis entry is NAME+ or NAME-, not \"" + name + "\"";
    // Looked up before the bindings are touched. Only the side the sign names is then assigned, so
    // a Horizontal+ line leaves the inputs of Horizontal- as they were.
    std::string known = knownName(axis, kAxes);
    if (known.empty()) return "unknown axis \"" + axis + "\" (" + listOf(kAxes) + ")";
    (sign == '+' ? b.axes[known].positive : b.axes[known].negative) = inputs;
    return "";
}

// A [mouse] or [gamepad] setting: "" when set, else what is wrong (and the setting stays).
std::string readSetting(const std::string& section, const std::string& name, const std::string& value,
                        InputBindings& b) {
    // Only the setting's name is lowered here: the section was lowered by parseBindings.
    const std::string key = lower(name);
    if (section == "mouse" && key == "sensitivity")
        return readNumber(value, 0, 100, true, b.mouseSensitivity)
                   ? ""
                   : "sensitivity must be a number above 0, at most 100";
    if (section == "mouse" && key == "inverty") {
        const std::string v = lower(value);
        if (v != "true" && v != "false") return "invertY must be true or false";
        b.invertMouseY = v == "true";
        return "";
    }
    // The one range that includes its lower end: a dead zone of 0 is allowed, while the other
    // numbers must be above 0.
    if (section == "gamepad" && key == "deadzone")
        return readNumber(value, 0, 0.95f, false, b.stickDeadZone) ? "" : "deadZone must be a number from 0 to 0.95";
    if (section == "gamepad" && key == "triggerthreshold")
        return readNumber(value, 0, 1, true, b.triggerThreshold)
                   ? ""
                   : "triggerThreshold must be a number above 0, at most 1";
    if (section == "gamepad" && key == "aimspeed")
        return readNumber(value, 0, 1000, true, b.stickAimSpeed) ? ""
                                                                 : "aimSpeed must be a number above 0, at most 1000";
    // Also reached by a known setting in the wrong section, such as sensitivity under [gamepad],
    // so the message names both.
    return "unknown setting \"" + name + "\" in [" + section + "]";
}

}  // namespace

std::filesystem::path defaultBindingsPath() {
    namespace fs = std::filesystem;
    // A variable set to an empty text counts as unset. With neither variable, the file is looked
    // for in the working directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return fs::path(xdg) / "treadstorm" / "bindings.ini";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / "treadstorm" / "bindings.ini";
    return fs::path("bindings.ini");
}

BindingsLoad loadBindings(const std::filesystem::path& file) {
    // With an error code exists() does not throw; a path whose state cannot be read counts as
    // absent.
    std::error_code ec;
    // Nothing there: the defaults, with nothing to say.
    if (!std::filesystem::exists(file, ec)) return {};
    std::string problem;
    std::optional<std::string> text = readInputFile(file, kBindingsFile, problem);
    if (!text) {
        // A refusal carries the defaults and leaves fileFound false, so callers tell it from a
        // missing file by `refused` alone.
        BindingsLoad r;
        r.refused = file.string() + ": " + problem;
        return r;
    }
    BindingsLoad r = parseBindings(*text, file.string());
    r.fileFound = true;
    return r;
}

// Starts from the defaults and lets each good line override them. A bad line adds a problem and
// the reading goes on, so one mistake costs one entry.
BindingsLoad parseBindings(const std::string& text, const std::string& source) {
    BindingsLoad r;
    InputBindings& b = r.bindings;
    std::istringstream lines(text);
    std::string raw, section;
    int number = 0;
    // Holds the line counter by reference, so a report names the line being read at the time.
    auto problem = [&](const std::string& what) {
        r.problems.push_back(source + ":" + std::to_string(number) + ": " + what + "; the line is skipped");
    };
    while (std::getline(lines, raw)) {
        ++number;
        // Comments go first, so neither # nor ; can be part of a value. Without one, find_first_of
        // gives npos and the whole line is kept.
        std::string line = trim(raw.substr(0, raw.find_first_of("#;")));
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') {
                problem("a section name must end with ]");
                continue;
            }
            // The line starts with [ and ends with ], so it has at least two characters and size -
            // 2 cannot wrap. "[]" gives an empty name, which is reported as unknown.
            section = lower(trim(line.substr(1, line.size() - 2)));
            if (section != "buttons" && section != "axes" && section != "mouse" && section != "gamepad") {
                problem("unknown section [" + section + "] (buttons, axes, mouse, gamepad)");
                // No real section can have this name. It marks the lines that follow, so an
                // unknown section is reported once and not again for each of its entries.
                section = "?";
            }
            continue;
        }
        // Splits at the first =; a later one stays in the value.
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problem("expected NAME = VALUE");
            continue;
        }
        std::string name = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if (name.empty()) {
            problem("a name is missing before =");
            continue;
        }
        if (section.empty()) {
            problem("\"" + name + "\" is outside any section");
            continue;
        }
        if (section == "?") continue;  // reported with its section

        // Both readers answer "" for success, otherwise the text of the problem.
        const std::string bad = section == "buttons" || section == "axes" ? bindInputs(section, name, value, b)
                                                                          : readSetting(section, name, value, b);
        if (!bad.empty()) problem(bad);
    }
    return r;
}

}  // namespace ts
