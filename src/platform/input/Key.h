// Keyboard keys as the virtual input package names them. Window sources map their own key
// codes onto these; scripts and tests name them by text ("Q", "Escape", "Space", "F1").
#pragma once

#include <optional>
#include <string>

namespace ts {

// clang-format off
enum class Key : int {
    Escape, Space, Return, Tab, Backspace,
    Up, Down, Left, Right,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count  // not a key: the number of keys
};
// clang-format on

inline constexpr int kKeyCount = static_cast<int>(Key::Count);

// "Escape", "Q", "Alpha1", ...; "" for Key::Count.
const char* keyName(Key key);
// The key with exactly this name (case matters), if any.
std::optional<Key> keyFromName(const std::string& name);

}  // namespace ts
