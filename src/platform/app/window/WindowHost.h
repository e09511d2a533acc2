// The game in a window: an SDL2 window with an OpenGL 3.3 core context (through libepoxy)
// that runs a GameHost's World on the real clock. Each frame: SDL events (and any scripted
// ones) into the input package, World::frame (which renders the active camera's view and
// draws the widgets and overlays in its render phase), screenshots, swap, and the frame-rate
// cap when vsync is off. F11 and Alt+Enter toggle fullscreen, F3 the debug overlay.
#pragma once

#include "platform/app/GameHost.h"
#include "platform/app/window/WindowOptions.h"

namespace ts {

// Runs until the window is closed, the game quits, the script says quit or the frame limit
// is reached: 0. A window or context that cannot be made, or a bad option or script: a
// message on stderr and 2. Errors loading the game's data are thrown (SceneLoadError), as
// the headless run throws them.
int runWindow(HostConfig config, WindowOptions options);

}  // namespace ts
