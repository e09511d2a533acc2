// Overlays: the screen overlays' shapes, touch controls, adverts and debug overlay as paint commands, and the
// advert hit test. Sizes are given for a 1280 x 720 screen and scaled to the real one.
#include "platform/app/window/Overlays.h"

#include "platform/app/window/AdCreativePainter.h"

#include "platform/core/World.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ts {

namespace {

// Builds the layers above the widgets by appending commands to a PaintList, where later commands
// cover earlier ones. The advert rectangles are computed by functions that both the painting and
// adHitAt call, so a control is clicked where it is seen; change its place or size there. paintAds
// goes from banners to full-screen advert to consent dialog, and adHitAt tests in the reverse
// order, topmost first. Advert sizes are mostly multiplied by adScale, touch controls follow the
// TouchLayout they are given, and the debug overlay uses fixed pixels.
std::string format(const char* fmt, double a) {
    char buf[64];
    // Each format string must hold exactly one floating-point conversion, as one double is passed.
    // Results longer than 63 characters are cut short.
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

void centredText(PaintList& out, const TextMetrics& m, Vec2 centre, float size, Color c, const std::string& s) {
    // Text is placed by its top-left corner, so half the measured extent is taken off the centre.
    Vec2 ext = m.measure(s, size);
    out.text(centre - ext * 0.5f, size, c, s);
}

Rect centredRect(Vec2 centre, Vec2 size) { return {centre - size * 0.5f, size}; }

}  // namespace

// ---- adverts

float adScale(Vec2 screen) {
    // The smaller ratio wins so that the layout fits both ways: 1920 x 720 gives min(1.5, 1) = 1,
    // and 2560 x 1440 gives 2.
    float s = std::min(screen.x / 1280.f, screen.y / 720.f);
    // The floor of 0.5 keeps adverts legible on tiny screens, where they may then outgrow the
    // screen: 320 x 180 has a ratio of 0.25 but gets 0.5. A ratio that is not finite gives 1.
    return std::isfinite(s) ? std::clamp(s, 0.5f, 4.f) : 1.f;
}

Rect bannerRect(const BannerView& banner, Vec2 screen) {
    float s = adScale(screen);
    // A width of 0 or less means the full screen width. A 320 x 50 banner on 1920 x 1080 has scale
    // 1.5 and becomes 480 x 75; position 5 then puts its corner at (720, 1005).
    Vec2 size{banner.size.width > 0 ? static_cast<float>(banner.size.width) * s : screen.x,
              static_cast<float>(banner.size.height) * s};
    // Capped before the positions are worked out, otherwise a wide banner would get a negative
    // left edge when centred or right-aligned. The height has no such cap.
    size.x = std::min(size.x, screen.x);
    float left = 0, centreX = (screen.x - size.x) / 2, right = screen.x - size.x;
    float top = 0, middle = (screen.y - size.y) / 2, bottom = screen.y - size.y;
    switch (banner.position) {
        case 0: return {{left, top}, size};
        case 1: return {{centreX, top}, size};
        case 2: return {{right, top}, size};
        case 3: return {{centreX, middle}, size};
        case 4: return {{left, bottom}, size};
        case 5: return {{centreX, bottom}, size};
        case 6: return {{right, bottom}, size};
        // An unknown position code is treated like code 1, top centre.
        default: return {{centreX, top}, size};
    }
}

Rect fullScreenCloseRect(Vec2 screen) {
    float s = adScale(screen);
    // Measured from the screen's corner, not from the centred advert box. At 1280 x 720 it spans x
    // 1206 to 1258 and y 22 to 74. The whole square takes clicks, although a disc is painted in
    // it.
    return centredRect({screen.x - 48 * s, 48 * s}, Vec2(52 * s));
}

namespace {
// At scale 1 on 1280 x 720 the panel spans (330, 220) to (950, 500). Both buttons are placed from
// it, so they move along when it changes.
Rect consentPanel(Vec2 screen) { return centredRect(screen * 0.5f, Vec2(620, 280) * adScale(screen)); }
}  // namespace

Rect consentAgreeRect(Vec2 screen) {
    Rect p = consentPanel(screen);
    float s = adScale(screen);
    // At 1280 x 720 the button is centred on (760, 450) and spans x 660 to 860. The decline button
    // mirrors it about the panel's centre and ends at x 620, which leaves a gap of 40.
    return centredRect({p.center().x + 120 * s, p.max().y - 50 * s}, Vec2(200, 56) * s);
}

Rect consentDeclineRect(Vec2 screen) {
    Rect p = consentPanel(screen);
    float s = adScale(screen);
    return centredRect({p.center().x - 120 * s, p.max().y - 50 * s}, Vec2(200, 56) * s);
}

AdHit adHitAt(const Presentation& p, Vec2 screen, Vec2 point) {
    if (p.consentDialog) {
        if (consentAgreeRect(screen).contains(point)) return AdHit::ConsentAgree;
        if (consentDeclineRect(screen).contains(point)) return AdHit::ConsentDecline;
        return AdHit::ConsentDialog;  // the dialog is modal
    }
    // A full-screen advert takes every point, even outside its picture, so banners beneath it
    // cannot be hit. The close square counts only while the advert is closable, the same condition
    // under which the control is painted.
    if (p.fullScreen)
        return p.fullScreen->closable && fullScreenCloseRect(screen).contains(point) ? AdHit::FullScreenClose
                                                                                     : AdHit::FullScreen;
    for (const BannerView& b : p.banners)
        if (bannerRect(b, screen).contains(point)) return AdHit::Banner;
    return AdHit::None;
}

namespace {

void paintFullScreen(const FullScreenAdvert& a, Vec2 screen, const TextMetrics& metrics, PaintList& out) {
    const float s = adScale(screen);
    out.rect({0, 0}, screen, {0.03f, 0.03f, 0.05f, 1});  // the advert covers the game entirely
    bool rewarded = a.kind == FullScreenKind::RewardedVideo;
    // Laid out in a 1280 x 720 box in the middle of the screen.
    const Vec2 o = (screen - Vec2(1280, 720) * s) * 0.5f;
    const Vec2 c = screen * 0.5f;
    // Maps a height in the 720-unit box to the screen. On 1280 x 1024 the scale is 1 and the box
    // starts at 152, so at(590) is 742.
    auto at = [&](float y) { return o.y + y * s; };
    // The advert's mark and kind, top left.
    Rect tag{{o.x + 24 * s, at(22)}, Vec2(44, 28) * s};
    out.rect(tag.min, tag.max(), {0.95f, 0.78f, 0.2f, 1}, 4 * s);
    centredText(out, metrics, tag.center(), 18 * s, {0.1f, 0.1f, 0.1f, 1}, "Ad");
    out.text({tag.max().x + 12 * s, tag.min.y + 4 * s}, 18 * s, {0.7f, 0.72f, 0.78f, 1},
             rewarded ? "Rewarded video" : "Advertisement");
    paintCreative(a.creative, {{c.x - 320 * s, at(78)}, Vec2(640, 460) * s}, s, metrics, out);
    // Rounds up so that the count shows 0 only once the time is used up: 2.1 reads 3 and 0.2 reads
    // 1. Negative times read 0.
    auto whole = [](float v) { return std::to_string(static_cast<int>(std::ceil(std::max(0.f, v)))); };
    // A rewarded video counts down to its reward and cannot be closed; an interstitial to its
    // close control, then to the moment it closes by itself.
    std::string count = rewarded     ? "Reward in " + whole(a.secondsLeft) + " s"
                        : a.closable ? "Closes in " + whole(a.secondsLeft) + " s"
                                     : "You can close this advert in " + whole(a.closeIn) + " s";
    centredText(out, metrics, {c.x, at(590)}, 24 * s, {0.95f, 0.78f, 0.2f, 1}, count);
    // The share of the advert already shown: with 12 of 30 seconds left it is 0.6, which fills 360
    // of the bar's 600 units. A length of 0 or less skips the division and shows a full bar.
    float done = a.length > 0 ? std::clamp(1 - a.secondsLeft / a.length, 0.f, 1.f) : 1.f;
    Vec2 barMin{c.x - 300 * s, at(622)}, barMax{c.x + 300 * s, at(632)};
    out.rect(barMin, barMax, {1, 1, 1, 0.15f}, 5 * s);
    out.rect(barMin, {barMin.x + (barMax.x - barMin.x) * done, barMax.y}, {0.95f, 0.78f, 0.2f, 1}, 5 * s);
    centredText(out, metrics, {c.x, at(668)}, 17 * s, {0.6f, 0.62f, 0.68f, 1},
                rewarded ? "The game waits until the video ends" : "The game waits until the advert closes");
    // Everything below belongs to the close control, so leave this return ahead of it and put
    // parts that are always shown above.
    if (!a.closable) return;
    Rect close = fullScreenCloseRect(screen);
    float r = close.size.x / 2;
    out.circle(close.center(), r, {0.2f, 0.2f, 0.24f, 0.95f});
    out.ring(close.center(), r, {1, 1, 1, 0.8f}, 2);
    // Half the cross's width and height. Its corners lie about 0.59 of the radius from the centre,
    // so the strokes stay inside the ring.
    float h = r * 0.42f;
    out.line(close.center() - Vec2(h), close.center() + Vec2(h), {1, 1, 1, 1}, 3 * s);
    out.line(close.center() + Vec2(-h, h), close.center() + Vec2(h, -h), {1, 1, 1, 1}, 3 * s);
    Vec2 hint = metrics.measure("Esc", 15 * s);
    out.text({close.center().x - hint.x / 2, close.max().y + 6 * s}, 15 * s, {0.8f, 0.8f, 0.85f, 1}, "Esc");
}

void paintConsentDialog(Vec2 screen, const TextMetrics& metrics, PaintList& out) {
    const float s = adScale(screen);
    out.rect({0, 0}, screen, {0, 0, 0, 0.55f});
    Rect panel = consentPanel(screen);
    out.rect(panel.min, panel.max(), {0.95f, 0.95f, 0.97f, 1}, 14 * s);
    centredText(out, metrics, {panel.center().x, panel.min.y + 40 * s}, 30 * s, {0.1f, 0.1f, 0.12f, 1}, "Your privacy");
    std::string body =
        "We and our advertising partners use data about this device to show adverts that suit you. "
        "Do you agree?";
    float size = 19 * s;
    float y = panel.min.y + 80 * s;
    // The 60 units taken off leave a margin of 30 on each side, so lines are at most 560 wide at
    // scale 1 unless a single word is wider.
    for (const std::string& line : metrics.wrap(body, size, panel.size.x - 60 * s)) {
        centredText(out, metrics, {panel.center().x, y}, size, {0.2f, 0.2f, 0.24f, 1}, line);
        // The step comes from a fixed sample, not from the line itself, so that lines are evenly
        // spaced whatever they contain.
        y += metrics.measure("Ag", size).y * 1.15f;
    }
    Rect agree = consentAgreeRect(screen), decline = consentDeclineRect(screen);
    out.rect(agree.min, agree.max(), {0.2f, 0.62f, 0.3f, 1}, 10 * s);
    centredText(out, metrics, agree.center(), 22 * s, {1, 1, 1, 1}, "Agree");
    out.rect(decline.min, decline.max(), {0.75f, 0.75f, 0.78f, 1}, 10 * s);
    centredText(out, metrics, decline.center(), 22 * s, {0.15f, 0.15f, 0.18f, 1}, "No thanks");
}

}  // namespace

void paintAds(const Presentation& p, Vec2 screen, const TextMetrics& metrics, PaintList& out) {
    const float s = adScale(screen);
    for (const BannerView& b : p.banners) {
        Rect r = bannerRect(b, screen);
        out.rect(r.min, r.max(), {0.12f, 0.13f, 0.17f, 0.97f});
        out.rectOutline(r.min, r.max(), {0.95f, 0.78f, 0.2f, 0.9f}, 1.5f);
        // The text takes 36% of the banner's height: 50 pixels give 18. std::clamp needs its
        // bounds in order, which holds because adScale is at least 0.5, making the upper bound at
        // least 11.
        float size = std::clamp(r.size.y * 0.36f, 10.f, 22.f * s);
        Rect tag{{r.min.x + 6 * s, r.center().y - size * 0.6f}, {size * 1.6f, size * 1.2f}};
        out.rect(tag.min, tag.max(), {0.95f, 0.78f, 0.2f, 1}, 3);
        centredText(out, metrics, tag.center(), size * 0.8f, {0.1f, 0.1f, 0.1f, 1}, "AD");
        // The creative's picture as a thumbnail, its title and, where it fits, its line.
        float thumbHeight = std::max(0.f, r.size.y - 8 * s);
        Rect thumb{{tag.max().x + 8 * s, r.center().y - thumbHeight / 2}, {thumbHeight * 2, thumbHeight}};
        paintCreativePicture(b.creative.picture, thumb, out);
        std::string words = b.creative.title;
        float textLeft = thumb.max().x + 10 * s, room = r.max().x - textLeft - 8 * s;
        // The creative's line is added whole or not at all. The title is drawn even when it is
        // wider than the room, which can be negative in a narrow banner.
        if (metrics.measure(words + "  " + b.creative.line, size).x <= room) words += "  " + b.creative.line;
        out.text({textLeft, r.center().y - size / 2}, size, {0.92f, 0.92f, 0.95f, 1}, words);
    }
    // The advert must follow the banners and the dialog must follow the advert, or the wrong layer
    // would end up on top.
    if (p.fullScreen) paintFullScreen(*p.fullScreen, screen, metrics, out);
    if (p.consentDialog) paintConsentDialog(screen, metrics, out);
}

// ---- touch controls

// Every part of the touch controls sits on a dark, see-through ground with a dark edge round
// its light ring, so that it reads on snow and sand as well as on asphalt.
namespace {
// The stick takes only red, green and blue from this colour and sets its own alpha, which depends
// on whether it is active.
constexpr Color kTouchGround{0.04f, 0.05f, 0.07f, 1};
constexpr Color kTouchEdge{0.03f, 0.035f, 0.05f, 0.7f};

void edgedRing(PaintList& out, Vec2 c, float r, Color light) {
    // Both rings share one radius, so the wider dark one shows about 1.25 pixels on either side of
    // the light one. Drawn second, it would cover the light ring.
    out.ring(c, r, kTouchEdge, 5);
    out.ring(c, r, light, 2.5f);
}
void edgedDisc(PaintList& out, Vec2 c, float r, Color fill) {
    // The dark disc is 2 pixels larger, which leaves a rim; it also shows through when the fill is
    // translucent.
    out.circle(c, r + 2, kTouchEdge);
    out.circle(c, r, fill);
}
}  // namespace

void paintTouchControls(const TouchControls& touch, Vec2 screen, PaintList& out) {
    if (!touch.shown) return;
    const TouchLayout& l = touch.layout;
    auto stick = [&](const TouchStick& s, Vec2 restingPlace) {
        // An active stick is drawn around its own origin with the knob apart from it. An idle one
        // has base and knob together at the resting place.
        Vec2 base = s.active ? s.origin : restingPlace;
        Vec2 knob = s.active ? s.knob : restingPlace;
        out.circle(base, l.stickRadius, {kTouchGround.r, kTouchGround.g, kTouchGround.b, s.active ? 0.3f : 0.18f});
        edgedRing(out, base, l.stickRadius, {1, 1, 1, s.active ? 0.85f : 0.55f});
        edgedDisc(out, knob, l.stickRadius * 0.42f, {1, 1, 1, s.active ? 0.85f : 0.5f});
    };
    // Both resting offsets use the shorter side, so the stick's distance from the corner depends
    // on that side alone. On 1280 x 720 it rests at (144, 561.6).
    float unit = std::min(screen.x, screen.y);
    stick(touch.drive, {0.2f * unit, screen.y - 0.22f * unit});
    // The aim stick has no resting picture. Its origin is passed as the resting place only to fill
    // the parameter, which an active stick does not read.
    if (touch.aim.active) stick(touch.aim, touch.aim.origin);
    edgedDisc(out, l.fireCentre, l.fireRadius, {0.85f, 0.2f, 0.15f, touch.fireHeld ? 0.9f : 0.65f});
    out.ring(l.fireCentre, l.fireRadius, {1, 1, 1, 0.8f}, 2.5f);
    edgedDisc(out, l.fireCentre, l.fireRadius * 0.35f, {1, 1, 1, touch.fireHeld ? 0.95f : 0.75f});
    // The weapon switch: two arrows, one each way.
    Vec2 c = l.switchCentre;
    float r = l.switchRadius;
    edgedDisc(out, c, r, {0.2f, 0.4f, 0.8f, touch.switchHeld ? 0.9f : 0.65f});
    out.ring(c, r, {1, 1, 1, 0.8f}, 2.5f);
    Color arrow{1, 1, 1, touch.switchHeld ? 0.95f : 0.85f};
    // Half the height of an arrow head, and also its length. With r = 100 it is 30: the upper
    // arrow's tip is 55 right of the centre and its head's base 25 right, where the shaft ends.
    // The shaft must not run into the head, as the overlap of two translucent shapes would look
    // brighter. The lower arrow is the upper one turned half round about c.
    float a = r * 0.3f;
    out.triangle({c.x + 0.55f * r, c.y - 0.22f * r}, {c.x + 0.55f * r - a, c.y - 0.22f * r - a},
                 {c.x + 0.55f * r - a, c.y - 0.22f * r + a}, arrow);
    out.rect({c.x - 0.45f * r, c.y - 0.22f * r - 0.07f * r}, {c.x + 0.55f * r - a, c.y - 0.22f * r + 0.07f * r}, arrow);
    out.triangle({c.x - 0.55f * r, c.y + 0.22f * r}, {c.x - 0.55f * r + a, c.y + 0.22f * r + a},
                 {c.x - 0.55f * r + a, c.y + 0.22f * r - a}, arrow);
    out.rect({c.x - 0.55f * r + a, c.y + 0.22f * r - 0.07f * r}, {c.x + 0.45f * r, c.y + 0.22f * r + 0.07f * r}, arrow);
}

// ---- screen overlays

void paintScreenOverlays(const World& world, Vec2 screen, ScreenShapes& scratch, PaintList& out) {
    // Last frame's shapes would be painted again without this, as scratch outlives the call.
    scratch.shapes.clear();
    for (const ScreenOverlay* overlay : world.enabled<ScreenOverlay>()) overlay->drawOverlay(screen, scratch);
    for (const ScreenShape& s : scratch.shapes) {
        // A new shape kind needs a case here; without one its shapes are skipped silently.
        switch (s.kind) {
            case ScreenShape::Kind::Disc: out.circle(s.a, s.radius, s.color); break;
            case ScreenShape::Kind::Ring: out.ring(s.a, s.radius, s.color, s.thickness); break;
            case ScreenShape::Kind::Line: out.line(s.a, s.b, s.color, s.thickness); break;
            case ScreenShape::Kind::Triangle: out.triangle(s.a, s.b, s.c, s.color); break;
        }
    }
}

// ---- debug overlay

void paintDebugOverlay(const DebugInfo& info, const Input* input, PaintList& out) {
    using namespace debug_overlay;
    // The height follows the input boxes: they end at 158, and the 26 added leave room for the
    // labels, which start at 161 and are 13 high.
    out.rect({4, 4}, {640, kDriveBox.max().y + 26}, {0, 0, 0, 0.62f}, 6);
    const Color text{0.9f, 0.95f, 0.9f, 1};
    std::string cap = info.targetFrameRate > 0 ? ", cap " + std::to_string(info.targetFrameRate) : "";
    std::string lines[] = {
        format("%.0f fps", info.fps) + format("   frame %.2f ms", info.frameMs) +
            format("   avg %.2f", info.averageMs) + format("   worst %.2f", info.worstMs) +
            (info.vsync ? "   vsync" : "   no vsync") + cap,
        "draw calls " + std::to_string(info.render.drawCalls) + " (+" + std::to_string(info.uiDrawCalls) +
            " ui)   batches " + std::to_string(info.render.batches) + "   instances " +
            std::to_string(info.render.instances) + "   culled " + std::to_string(info.render.culled) +
            "   triangles " + std::to_string(info.render.triangles),
        "shadows " + std::to_string(info.render.shadows) + "   particles " + std::to_string(info.render.billboards) +
            "   gizmo lines " + std::to_string(info.render.lines) + "   objects " + std::to_string(info.objects) +
            "   components " + std::to_string(info.components),
        "scene " + info.scene + format("   time scale %g", info.timeScale) + "   renderer " + info.renderer,
    };
    // Four lines start at 8, 26, 44 and 62, clear of the boxes at 94. A fifth would run from 80 to
    // 95 and touch them, so adding one means moving the input panel.
    Vec2 at = kOrigin;
    for (const std::string& l : lines) {
        out.text(at, kFontSize, text, l);
        at.y += kLineHeight;
    }

    auto box = [&](const Rect& r, Vec2 value, const char* label) {
        out.rect(r.min, r.max(), {0.1f, 0.1f, 0.12f, 0.9f});
        out.rectOutline(r.min, r.max(), {0.6f, 0.6f, 0.65f, 1});
        out.line({r.center().x, r.min.y}, {r.center().x, r.max().y}, {0.4f, 0.4f, 0.45f, 1});
        out.line({r.min.x, r.center().y}, {r.max().x, r.center().y}, {0.4f, 0.4f, 0.45f, 1});
        // Values beyond 1 either way stay at the edge. In a 64-pixel box the dot moves at most 26
        // pixels from the centre, so with its radius of 5 it stays inside the outline.
        Vec2 v = glm::clamp(value, Vec2(-1), Vec2(1));
        out.circle(r.center() + v * (r.size.x / 2 - 6), 5, kDotColor);
        out.text({r.min.x, r.max().y + 3}, 13, text, label);
    };
    // With no input every axis reads 0 and the lamps below stay off, so the panel is still drawn,
    // with its dots centred.
    float h = input ? input->getAxis("Horizontal") : 0, v = input ? input->getAxis("Vertical") : 0;
    float mx = input ? input->getAxis("Mouse X") : 0, my = input ? input->getAxis("Mouse Y") : 0;
    // The vertical axis is negated because screen y grows downwards, so a positive value moves the
    // dot up.
    box(kDriveBox, {h, -v}, "drive");
    // Dividing by 5 lets a mouse reading of 5 reach the edge; 2.5 moves the dot half way, 13
    // pixels.
    box(kAimBox, {mx / 5, -my / 5}, "aim");
    // The order must match kLampNames, and the loop's count of 4 must match both arrays.
    bool lamps[] = {input && input->getButton("Fire1"), input && input->getButton("Fire2"),
                    input && input->getButton("Pause"), input && input->getKey(Key::Q)};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = kLampOrigin + Vec2(kLampSpacing * static_cast<float>(i), 0);
        out.rect(p, p + Vec2(kLampSize), lamps[i] ? kLampOn : kLampOff, 3);
        out.text({p.x, p.y + kLampSize + 4}, 13, text, kLampNames[i]);
    }
}

}  // namespace ts
