// DisplayCheck: SDL's video driver judged, and X errors kept while the window opens.
#include "platform/app/window/DisplayCheck.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace ts {

namespace {

// Begins with "; " because it is appended to a finished sentence.
const char* kHeadlessHint = "; to play without a window, run: treadstorm --headless --autoplay 3";

// Makes unset and empty the same, and spares the callers a null that std::string cannot be built
// from.
std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The trap's state: Xlib's handler is one for the whole process.
XErrorHandler previousHandler = nullptr;
// keepError stays installed after a trap ends; this flag decides whether it keeps an error or
// hands it on.
bool trapping = false;
std::string firstErrorText;

// Returning at all is the point: Xlib's default handler ends the process, while after a return the
// failed call can be dealt with by its caller.
int keepError(Display* display, XErrorEvent* event) {
    if (!trapping) return previousHandler ? previousHandler(display, event) : 0;
    // Later errors are often consequences of the first, so only that one is kept.
    if (firstErrorText.empty()) {
        char text[256] = {};
        XGetErrorText(display, event->error_code, text, sizeof text);
        firstErrorText = text;
    }
    return 0;
}

}  // namespace

std::string missingDisplayProblem(const char* driver) {
    const std::string name = driver ? driver : "";
    const bool standIn = name.empty() || name == "offscreen" || name == "dummy";
    if (!standIn || !envOrEmpty("SDL_VIDEODRIVER").empty()) return "";
    const std::string x = envOrEmpty("DISPLAY"), wayland = envOrEmpty("WAYLAND_DISPLAY");
    if (x.empty() && wayland.empty())
        return "no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set (over SSH, connect "
               "with ssh -X to bring your display along)" +
               std::string(kHeadlessHint);
    std::string named;
    if (!x.empty()) named = "DISPLAY=" + x;
    if (!wayland.empty()) named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
    return "cannot reach the display (" + named + "): no display server answers there" + kHeadlessHint;
}

void skipUnreachableWayland() {
    if (!envOrEmpty("SDL_VIDEODRIVER").empty() || !envOrEmpty("XDG_RUNTIME_DIR").empty()) return;
    // rfind from position 0 is a starts-with test: an absolute socket path needs no
    // XDG_RUNTIME_DIR.
    if (envOrEmpty("WAYLAND_DISPLAY").rfind('/', 0) == 0) return;
    // SDL reads this hint when its video starts, so the call has to come before that.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
}

DisplayErrorTrap::DisplayErrorTrap() {
    firstErrorText.clear();
    XErrorHandler before = XSetErrorHandler(keepError);
    // From the second trap on, the handler found may be keepError itself. Storing it as the
    // previous one would make it call itself without end once no trap is set.
    if (before != keepError) previousHandler = before;
    trapping = true;
}

// The handler is not put back, since one installed later may still pass errors to it; without the
// flag it just forwards them.
DisplayErrorTrap::~DisplayErrorTrap() { trapping = false; }

std::string DisplayErrorTrap::firstError() const { return firstErrorText; }

std::string noOpenGlProblem(const std::string& why, const std::string& displayError) {
    return "no usable OpenGL: " + why + (displayError.empty() ? "" : "; the display reported " + displayError) +
           ". The window needs Mesa's OpenGL drivers (the package libgl1-mesa-dri)" + kHeadlessHint;
}

}  // namespace ts
