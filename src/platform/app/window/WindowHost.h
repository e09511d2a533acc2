// The game in a window: an SDL2 window with an OpenGL 3.3 core context (through libepoxy)
// that runs a GameHost's World on the real clock. Each frame: SDL events (and a script's)
// into the input package, World::frame (the scene, widgets and overlays), screenshots, swap,
// and the frame-rate cap when vsync is off. F11 and Alt+Enter toggle fullscreen, F3 the debug
// overlay; the game's state can be dumped to a file when the window closes.
#pragma once

#include "platform/app/GameHost.h"
#include "platform/app/window/WindowOptions.h"

namespace ts {

// Runs until the window is closed, the game quits, the script says quit or the frame limit
// is reached: 0. A script step that fails (a wait in vain, a click on a widget that is not
// there) or a frame limit reached before the script's steps are done: a message on stderr
// and 1. A window or context that cannot be made, or a bad option or script: a message on
// stderr and 2. Errors loading the game's data are thrown (SceneLoadError), as
// the headless run throws them.
int runWindow(HostConfig config, WindowOptions options);

}  // namespace ts
