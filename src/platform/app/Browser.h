// Browser: opens a web address in the user's browser through the desktop's opener,
// `xdg-open`, started directly with the address as its only argument, so no shell ever reads
// the address. Without a display or an opener it declines, and the caller (Screen::openURL)
// logs the address instead. The opener's exit says whether a browser took the address.
#pragma once

#include "platform/core/Screen.h"

#include <memory>
#include <string>

namespace ts {

class Browser {
public:
    // The program started for an address; it is looked up on PATH.
    static constexpr const char* kOpener = "xdg-open";

    // A graphical session to show a browser in: DISPLAY or WAYLAND_DISPLAY is set.
    static bool displayAvailable();
    // Starts the opener on the address and returns at once, without waiting for the browser;
    // the launch turns Opened when the opener exits with 0 and Failed for any other end (no
    // browser to hand the address to). Null when there is no display, no opener on PATH, or
    // the opener cannot be started, and for an address that is empty, holds a NUL (it would
    // arrive cut short) or starts with '-' (the opener would take it for an option).
    static std::shared_ptr<UrlLaunch> open(const std::string& url);
};

}  // namespace ts
