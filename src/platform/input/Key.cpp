// Names of the keys, for scripts, tests and diagnostics.
#include "platform/input/Key.h"

#include <array>

namespace ts {

namespace {
// clang-format off
constexpr std::array<const char*, kKeyCount> kNames = {
    "Escape", "Space", "Return", "Tab", "Backspace",
    "Up", "Down", "Left", "Right",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};
// clang-format on
}  // namespace

// The key's number is the index into kNames, so the table must keep the enum's order; a key
// inserted in one only would shift the names after it. Out-of-range values give an empty string,
// never null.
const char* keyName(Key key) {
    int i = static_cast<int>(key);
    return i >= 0 && i < kKeyCount ? kNames[static_cast<std::size_t>(i)] : "";
}

// Tries the names in turn, so the cost grows with the number of keys. Unknown and empty names give
// no key.
std::optional<Key> keyFromName(const std::string& name) {
    for (int i = 0; i < kKeyCount; ++i)
        if (name == kNames[static_cast<std::size_t>(i)]) return static_cast<Key>(i);
    return std::nullopt;
}

}  // namespace ts
