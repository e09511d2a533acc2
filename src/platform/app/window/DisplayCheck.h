// DisplayCheck: whether the window can be had, said in plain words when it cannot - no display
// to open it on (SDL would carry on unseen on its offscreen stand-in), or no OpenGL driver
// (where the X server's refusal would otherwise end the program with Xlib's raw report).
#pragma once

#include <string>

namespace ts {

// "" when SDL's video driver `driver` shows a window to someone; else what is missing and how
// to play without a window. SDL's offscreen and dummy drivers count only when SDL_VIDEODRIVER
// asks for them; null is none (SDL's video did not start).
std::string missingDisplayProblem(const char* driver);

// Tells SDL to try X11 and the console's KMS/DRM alone when no Wayland display can be reached
// by name (no XDG_RUNTIME_DIR, and WAYLAND_DISPLAY not a path): trying it would only print the
// Wayland library's complaint. SDL_VIDEODRIVER, when set, is left to choose.
void skipUnreachableWayland();

// While one lives, X errors are kept (the first one's text) instead of ending the program, so
// that a context the display refuses comes back as a failure to explain. Outside it errors
// take their usual course. One at a time, made before SDL's video starts
// (SDL passes the errors its own handler sees on to the one it found), on the thread that
// opens the window.
class DisplayErrorTrap {
public:
    DisplayErrorTrap();
    ~DisplayErrorTrap();
    DisplayErrorTrap(const DisplayErrorTrap&) = delete;
    DisplayErrorTrap& operator=(const DisplayErrorTrap&) = delete;

    // The first X error since the trap was set ("" for none), as the display names it.
    std::string firstError() const;
};

// What to say when neither an OpenGL 3.3 core nor an OpenGL ES 3.0 context could be had:
// `why` (the contexts' failures), what the display reported, and the package of the drivers.
std::string noOpenGlProblem(const std::string& why, const std::string& displayError);

}  // namespace ts
