// WindowIcon: the game's own icon on its window (the desktop's title bar, task switcher and
// dock), from the PNG that the build draws from the same SVG as the installed icons.
#pragma once

#include <string>

struct SDL_Window;

namespace ts {

// Sets the icon; "" when it was set, else why not (the window keeps the desktop's default).
std::string setWindowIcon(SDL_Window* window);

}  // namespace ts
