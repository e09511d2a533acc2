// The screen the game draws on: its size in pixels and the orientation that follows from its
// shape (a window wider than tall is landscape). Headless runs report a 1280x720 landscape
// screen; the window updates it when it is resized. Opening a web address goes through here.
#pragma once

#include "platform/core/World.h"

#include <functional>
#include <string>

namespace ts {

enum class ScreenOrientation : int { Unknown = 0, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

class Screen : public Service {
public:
    explicit Screen(World& w) : world_(w) {}
    int width = 1280;
    int height = 720;
    ScreenOrientation orientation() const {
        if (override_ != ScreenOrientation::Unknown) return override_;
        return width >= height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
    }
    // Tests and devices that know better than the window's shape.
    void setOrientation(ScreenOrientation o) { override_ = o; }

    // Opens a web address in the user's browser; without one (headless) it is logged.
    std::function<bool(const std::string& url)> openUrl;
    void openURL(const std::string& url) {
        if (!openUrl || !openUrl(url)) world_.log().write("Open URL: " + url);
    }

private:
    World& world_;
    ScreenOrientation override_ = ScreenOrientation::Unknown;
};

}  // namespace ts
