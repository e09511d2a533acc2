// The screen the game draws on: its size in pixels and the orientation that follows from its
// shape (a window wider than tall is landscape). Headless runs report a 1280x720 landscape
// screen; the window updates it when it is resized. Opening a web address goes through here,
// and what became of it can be asked while the browser's opener is still at work.
#pragma once

#include "platform/core/World.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace ts {

enum class ScreenOrientation : int { Unknown = 0, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

// An address handed to the browser's opener: set once the opener has finished (it may be
// written from another thread; read it with state()).
class UrlLaunch {
public:
    enum class State : int { Opening, Opened, Failed };
    State state() const { return static_cast<State>(state_.load(std::memory_order_acquire)); }
    void finish(bool opened) {
        state_.store(static_cast<int>(opened ? State::Opened : State::Failed), std::memory_order_release);
    }

private:
    std::atomic<int> state_{static_cast<int>(State::Opening)};
};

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

    // Opens a web address in the user's browser, returning what becomes of it; without one
    // (headless, or the opener could not be started) it is logged and nothing comes back.
    std::function<std::shared_ptr<const UrlLaunch>(const std::string& url)> openUrl;
    std::shared_ptr<const UrlLaunch> openURL(const std::string& url) {
        std::shared_ptr<const UrlLaunch> launch = openUrl ? openUrl(url) : nullptr;
        if (!launch) world_.log().write("Open URL: " + url);
        return launch;
    }

private:
    World& world_;
    ScreenOrientation override_ = ScreenOrientation::Unknown;
};

}  // namespace ts
