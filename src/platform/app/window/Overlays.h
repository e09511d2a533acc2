// Overlays: what the window draws over the widgets - the components' screen overlays, the touch
// controls, the ad network's presentation (banners at their position codes, a full-screen
// advert - its creative, its countdown and its close control -, the consent dialog) and the debug overlay
// (F3: frame timings, draw calls, object counts, the input the game sees). Also the hit
// test of the advert controls, whose clicks never reach the game.
#pragma once

#include "platform/adsdk/AdPresentation.h"
#include "platform/app/window/PaintList.h"
#include "platform/input/SdlInputSource.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/ScreenOverlay.h"
#include "platform/ui/Layout.h"

#include <string>

namespace ts {

class Input;
class World;

// ---- adverts
enum class AdHit { None, Banner, FullScreen, FullScreenClose, ConsentAgree, ConsentDecline, ConsentDialog };

// Pixels per advert unit (sizes are given for a 1280 x 720 screen).
float adScale(Vec2 screen);
// Where a banner of that position code (0 top-left .. 6 bottom-right) and size lies.
Rect bannerRect(const BannerView& banner, Vec2 screen);
Rect fullScreenCloseRect(Vec2 screen);
Rect consentAgreeRect(Vec2 screen);
Rect consentDeclineRect(Vec2 screen);
// What of the presentation is under a point (the topmost: dialog, advert, banners).
AdHit adHitAt(const Presentation& p, Vec2 screen, Vec2 point);
void paintAds(const Presentation& p, Vec2 screen, const TextMetrics& metrics, PaintList& out);

// ---- touch controls (drawn once a touch has been seen, while the game is driven)
void paintTouchControls(const TouchControls& touch, Vec2 screen, PaintList& out);

// ---- the shapes of every enabled ScreenOverlay, in the order they were enabled (`scratch`
// holds them on the way, kept from frame to frame so that its room is kept too)
void paintScreenOverlays(const World& world, Vec2 screen, ScreenShapes& scratch, PaintList& out);

// ---- debug overlay
struct DebugInfo {
    float frameMs = 0;    // this frame's work, milliseconds
    float averageMs = 0;  // over the last second or so
    float worstMs = 0;
    float fps = 0;
    RenderStats render;
    int uiDrawCalls = 0;  // of the widget layer, last frame
    std::size_t objects = 0;
    std::size_t components = 0;
    std::string scene;
    float timeScale = 1;
    bool vsync = false;
    int targetFrameRate = -1;
    std::string renderer;
};

namespace debug_overlay {
inline constexpr float kFontSize = 15;
inline constexpr float kLineHeight = 18;
inline constexpr Vec2 kOrigin{10, 8};
// The input panel: the drive axes ("Horizontal", "Vertical") as a dot in a box, the aim
// axes ("Mouse X", "Mouse Y") likewise, and lamps for "Fire1", "Fire2", "Pause" and the Q key.
inline const Rect kDriveBox{{14, 94}, {64, 64}};
inline const Rect kAimBox{{90, 94}, {64, 64}};
inline constexpr float kLampSize = 16;
inline const Vec2 kLampOrigin{170, 98};  // lamps left to right, 60 pixels apart
inline constexpr float kLampSpacing = 60;
inline constexpr Color kDotColor{1, 0.85f, 0.1f, 1};
inline constexpr Color kLampOn{1, 0.3f, 0.2f, 1};
inline constexpr Color kLampOff{0.22f, 0.22f, 0.24f, 1};
inline constexpr const char* kLampNames[] = {"Fire1", "Fire2", "Pause", "Q"};
}  // namespace debug_overlay

void paintDebugOverlay(const DebugInfo& info, const Input* input, PaintList& out);

}  // namespace ts
