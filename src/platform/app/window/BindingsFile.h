// The key bindings file, $XDG_CONFIG_HOME/treadstorm/bindings.ini (~/.config/... without
// it). Every entry is optional; what the file leaves out keeps its default. For example:
//
//     [buttons]               # NAME = INPUT, INPUT ...   (an empty list unbinds)
//     Fire1 = Mouse1, LeftControl
//     Pause = Escape, P
//     [axes]                  # NAME+ and NAME- list the inputs that push the axis each way
//     Horizontal+ = D, Right
//     Horizontal- = A, Left
//     [mouse]
//     sensitivity = 0.1       # axis units per pixel in a 60th of a second
//     invertY = false
//     [gamepad]
//     deadZone = 0.2
//     triggerThreshold = 0.5
//     aimSpeed = 40           # full aim-stick tilt; 40 turns at the vehicle's own rate
//
// Buttons are the game's Fire1, Fire2 and Pause; axes Horizontal, Vertical, Mouse X and
// Mouse Y (any case). Inputs are key names ("W", "Escape", "LeftShift", "Alpha1", "F5"; any
// case) and Mouse1 (left), Mouse2 (right), Mouse3 (middle). A line that cannot be read, or
// names a button or axis the game does not have, is reported with its line and skipped; the
// rest of the file still applies.
#pragma once

#include "platform/input/SdlInputSource.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ts {

struct BindingsLoad {
    InputBindings bindings = InputBindings::defaults();
    std::vector<std::string> problems;  // "FILE:LINE: what; the line is skipped"
    bool fileFound = false;
    // "FILE: why" when the path is no file to read (a folder, a device, a FIFO, too large,
    // unreadable): the window does not start on it.
    std::string refused;
};

std::filesystem::path defaultBindingsPath();
// Defaults when the file does not exist (no problem reported then).
BindingsLoad loadBindings(const std::filesystem::path& file);
// `source` names the text in the problems.
BindingsLoad parseBindings(const std::string& text, const std::string& source);

}  // namespace ts
