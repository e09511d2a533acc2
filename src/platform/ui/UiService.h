// UiService: the widgets' share of the frame. Clicks queued during a frame (or between
// frames) are taken up at the start of the next frame and delivered in its user-interface
// phase, together with the clicks the input sources reported for that frame, just as a
// player's clicks arrive. It also holds the screen size, answers hit tests, and runs the
// keyboard and gamepad navigation of the buttons (UiNavigation) after the clicks.
#pragma once

#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UiNavigation.h"

#include <vector>

namespace ts {

class Button;

class UiService : public Service {
public:
    explicit UiService(World& world);

    // Queues a click on that button for the next frame; false at once (nothing queued) when the
    // button cannot be clicked now: its object is not active in the scene, it is disabled, or
    // the world is suspended under an advert. The click runs the button's calls if it is still
    // clickable and interactable when delivered.
    bool click(Button& button);
    // Queues a click at a screen point; the topmost active button there when the click is
    // delivered receives it. Returns whether there is one there now (false, nothing queued,
    // while the world is suspended).
    bool clickAt(Vec2 screenPoint);
    std::size_t queuedClicks() const { return pending_.size() + taken_.size(); }

    // The topmost button active in the scene whose rectangle holds the point: canvases with
    // a higher sortOrder first, then the later one in scene order (drawn last, so on top).
    // A button that is not interactable still takes the click (and does nothing with it).
    Button* buttonAt(Vec2 screenPoint) const;

    // Screen size in pixels (default 1280 x 720). A size that is not positive and finite
    // (a minimised window) is refused and the old one kept; returns whether it was taken.
    bool setScreenSize(Vec2 size);
    Vec2 screenSize() const { return screen_; }
    std::optional<Rect> screenRect(const GameObject& obj) const { return ts::screenRect(obj, screen_); }

    UiNavigation& navigation() { return nav_; }
    const UiNavigation& navigation() const { return nav_; }

    void phase(Phase p) override;
    void shutdown() override;

private:
    struct QueuedClick {
        Ref<Button> button;  // aimed at this button, or
        bool atPoint = false;
        Vec2 point{0, 0};  // at this point, hit-tested on delivery
    };
    void deliver(const QueuedClick& c);

    World& world_;
    Vec2 screen_{1280, 720};
    std::vector<QueuedClick> pending_;  // for the next frame
    std::vector<QueuedClick> taken_;    // this frame's, delivered in its user-interface phase
    UiNavigation nav_;
};

}  // namespace ts
