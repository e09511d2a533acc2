// The sprite catalogue and its case-insensitive look-up.
#include "platform/ui/Sprites.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ts::sprites {

namespace {

// Keeps the fixed list of sprite names and checks names against it, whatever their case. The empty
// name is an entry, so it counts as known, and problem returns an empty string for it as for other
// good names. The array size must follow the list: too small does not compile, too large adds
// empty names.
constexpr std::array<std::string_view, 33> kNames = {
    "",  // a flat box
    "button",     "panel",       "backdrop", "bar",       "tile",     "badge",     "key",      "blood",
    "circle",     "ring",        "pause",    "play",      "close",    "reticle",   "wedge-up", "wedge-down",
    "wedge-left", "wedge-right", "sound_on", "sound_off", "music_on", "music_off", "music",    "sight",
    "mouse",      "gamepad",     "touch",    "stick",     "coin",     "lock",      "hitmark",  "brackets",
};

// Sizes are compared first because std::equal gets no end for b; the casts keep tolower defined
// for negative chars.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::span<const std::string_view> names() { return kNames; }

bool known(std::string_view name) {
    return std::any_of(kNames.begin(), kNames.end(), [&](std::string_view n) { return sameIgnoringCase(n, name); });
}

std::string problem(std::string_view name) {
    if (known(name)) return {};
    std::string list;
    for (std::string_view n : kNames) {
        // Left out here because the message ends by naming it as "".
        if (n.empty()) continue;
        if (!list.empty()) list += ", ";
        list += n;
    }
    return "no sprite is named \"" + std::string(name) + "\" (known: " + list + ", or \"\" for a flat box)";
}

}  // namespace ts::sprites
