// What the window draws over the widgets: adverts where their position codes put them, the
// full-screen advert's countdown and close control, the consent dialog, which of them takes
// a click, the touch controls, the screen overlays (the radar's among them) and the debug
// overlay's input panel.
#include "platform/app/window/AdCreativePainter.h"
#include "platform/app/window/Overlays.h"

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/kits/RadarDisplay.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace windowtest {

using namespace ts;

// Draws the shapes it is given.
class ShapesOverlay : public ScreenOverlay {
    TS_COMPONENT(ShapesOverlay)
public:
    // Filled by a test before painting and only read by drawOverlay, so the same shapes are handed
    // out again at each frame.
    std::vector<ScreenShape> shapes;
    void drawOverlay(Vec2, ScreenShapes& out) const override {
        // Adds at the end and never clears, so shapes that are already in out stay and these
        // follow in the order the test gave them.
        out.shapes.insert(out.shapes.end(), shapes.begin(), shapes.end());
    }
};

TS_REGISTER(ShapesOverlay, ScreenOverlay) {}

}  // namespace windowtest

namespace ts::test {
namespace {

// Text measures that need no font: the width is half the size for each byte and the height is the
// size, so "Agree" at size 20 measures 50 x 20 on any machine.
class FixedMetrics : public TextMetrics {
public:
    Vec2 measure(std::string_view text, float size) const override {
        return {0.5f * size * static_cast<float>(text.size()), size};
    }
};

// At this size banners are expected at their own pixel size. Larger and smaller screens are
// compared with it further down.
const Vec2 kScreen{1280, 720};

// A banner view with the given position code and size. A width of 0 asks for the full width of the
// screen. The creative is the second in the list, whose title the drawing test looks for, and at()
// throws if the list is shorter.
BannerView banner(int position, int w = 320, int h = 50) { return {"unit", position, 2, {w, h}, adCreatives().at(1)}; }

TEST(AdOverlay, BannersSitAtTheirPositionCodes) {
    struct Case {
        int position;
        Vec2 min;
    };
    // The corners follow from a 320 x 50 banner on 1280 x 720: centred is (1280 - 320) / 2 = 480,
    // right is 1280 - 320 = 960, the middle row is (720 - 50) / 2 = 335 and the bottom row is 720
    // - 50 = 670.
    const Case cases[] = {
        {0, {0, 0}},   {1, {480, 0}},   {2, {960, 0}},   {3, {480, 335}},
        {4, {0, 670}}, {5, {480, 670}}, {6, {960, 670}}, {42, {480, 0}},  // unknown: top centre
    };
    for (const Case& c : cases) {
        Rect r = bannerRect(banner(c.position), kScreen);
        EXPECT_EQ(r.min, c.min) << c.position;
        EXPECT_EQ(r.size, Vec2(320, 50)) << c.position;
    }
    EXPECT_EQ(bannerRect(banner(5, 0, 90), kScreen).size, Vec2(1280, 90));  // full width
    // Twice the screen in each direction doubles the banner to 640 x 100, and the bottom right
    // corner then gives 2560 - 640 = 1920 and 1440 - 100 = 1340.
    EXPECT_EQ(bannerRect(banner(6), {2560, 1440}).size, Vec2(640, 100));    // scaled with the screen
    EXPECT_EQ(bannerRect(banner(6), {2560, 1440}).min, Vec2(1920, 1340));
}

TEST(AdOverlay, WhatTakesAClick) {
    Presentation p;
    // The same point is asked before and after the banner is added. It lies inside the top centre
    // banner, which spans x 480 to 800 and y 0 to 50, so only the banner can change the answer.
    EXPECT_EQ(adHitAt(p, kScreen, {640, 10}), AdHit::None);
    p.banners.push_back(banner(1));
    EXPECT_EQ(adHitAt(p, kScreen, {640, 10}), AdHit::Banner);
    EXPECT_EQ(adHitAt(p, kScreen, {640, 400}), AdHit::None);

    // Before its close control shows, the corner is advert like the rest.
    p.fullScreen = FullScreenAdvert{FullScreenKind::Interstitial, "inter", 8, 6, false, 1, {}};
    EXPECT_EQ(adHitAt(p, kScreen, {640, 400}), AdHit::FullScreen);  // the advert covers everything
    EXPECT_EQ(adHitAt(p, kScreen, fullScreenCloseRect(kScreen).center()), AdHit::FullScreen);
    // Nothing but this flag changes between the two checks of the corner, so the close control
    // takes clicks because of the flag and not because of its place.
    p.fullScreen->closable = true;
    EXPECT_EQ(adHitAt(p, kScreen, fullScreenCloseRect(kScreen).center()), AdHit::FullScreenClose);

    // The closable advert and the banner are still set. The dialog wins over both: even a click on
    // the advert's close control is answered with ConsentDialog, so it does not reach what lies
    // below.
    p.consentDialog = true;  // the dialog comes first
    EXPECT_EQ(adHitAt(p, kScreen, consentAgreeRect(kScreen).center()), AdHit::ConsentAgree);
    EXPECT_EQ(adHitAt(p, kScreen, consentDeclineRect(kScreen).center()), AdHit::ConsentDecline);
    EXPECT_EQ(adHitAt(p, kScreen, fullScreenCloseRect(kScreen).center()), AdHit::ConsentDialog);
}

// Reduces a paint list to its strings in painting order, so the tests check the words and do not
// depend on positions, sizes or colours.
std::vector<std::string> texts(const PaintList& l) {
    std::vector<std::string> out;
    for (auto& c : l.commands)
        if (c.kind == PaintCommand::Kind::Text) out.push_back(c.text);
    return out;
}

// Matches a whole string and not a part of one: "Closes in 3 s" is not found inside a longer line.
bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(AdOverlay, FullScreenAdvertCountsDown) {
    struct Case {
        FullScreenKind kind;
        // Seconds the advert still runs. The count shows it for a rewarded video and for an
        // interstitial that can already be closed.
        float left;
        bool closable;
        // Seconds until the advert may be closed. An interstitial that is not closable yet counts
        // this down instead of the time left.
        float closeIn;
        const char* title;
        const char* count;
    };
    // Counts are rounded up and stop at zero: 2.2 reads as 3, 11.5 as 12 and -1 as 0. The second
    // case has 6 s left but shows 3, because the 2.5 s until it can be closed are what is counted
    // there.
    const Case cases[] = {
        {FullScreenKind::Interstitial, 2.2f, true, 0, "Advertisement", "Closes in 3 s"},
        {FullScreenKind::Interstitial, 6, false, 2.5f, "Advertisement", "You can close this advert in 3 s"},
        {FullScreenKind::RewardedVideo, 11.5f, false, 11.5f, "Rewarded video", "Reward in 12 s"},
        {FullScreenKind::RewardedVideo, 0, false, 0, "Rewarded video", "Reward in 0 s"},
        {FullScreenKind::Interstitial, -1, true, 0, "Advertisement", "Closes in 0 s"},
    };
    FixedMetrics m;
    for (const Case& c : cases) {
        Presentation p;
        p.fullScreen = FullScreenAdvert{c.kind, "unit-7", 15, c.left, c.closable, c.closeIn, adCreatives().at(2)};
        PaintList l;
        paintAds(p, kScreen, m, l);
        auto t = texts(l);
        EXPECT_TRUE(has(t, c.title)) << c.count;
        EXPECT_TRUE(has(t, c.count)) << c.count;
        // The advert itself, as a person reads it: the creative's words, never the unit's id.
        EXPECT_TRUE(has(t, "Orbit Gardens"));
        // The expected words are read from the same table the advert was built from, so a change
        // to the creative's wording does not break the test.
        EXPECT_TRUE(has(t, adCreatives().at(2).line));
        EXPECT_TRUE(has(t, adCreatives().at(2).action));
        // Searches for a part of each line, so the unit's id is also noticed inside a longer
        // sentence.
        for (const std::string& line : t) EXPECT_EQ(line.find("unit-7"), std::string::npos) << line;
        // The close control (its key hint beside it) only once it may be used.
        EXPECT_EQ(has(t, "Esc"), c.closable) << c.count;
        // Comparing two booleans checks both directions: the sentence must be there for a rewarded
        // video and must be absent for an interstitial.
        EXPECT_EQ(has(t, "The game waits until the video ends"), c.kind == FullScreenKind::RewardedVideo) << c.count;
    }
}

// Each of the network's pictures stays inside the rectangle it is given, at any size, so a
// banner's thumbnail and the advert's picture never spill onto what is around them.
TEST(AdOverlay, EveryCreativePictureStaysInsideItsRectangle) {
    // All three are twice as wide as high but differ in size, and two of them start away from the
    // origin, so a picture that ignores the rectangle's corner or its scale falls outside.
    const std::vector<Rect> rects = {{{300, 80}, {640, 320}}, {{10, 5}, {80, 40}}, {{0, 0}, {96, 48}}};
    for (const AdCreative& c : adCreatives())
        for (const Rect& r : rects) {
            SCOPED_TRACE(c.title + " in " + formatFloat(r.size.x) + " x " + formatFloat(r.size.y));
            PaintList l;
            paintCreativePicture(c.picture, r, l);
            // Without this a picture that paints nothing would pass, since the loop below would
            // have no command to look at.
            ASSERT_FALSE(l.commands.empty());
            // True when a point with pad around it lies in the rectangle. For the one from (10, 5)
            // to (90, 45), a circle at x 20 with radius 10 reaches 10 and passes; with radius 11
            // it reaches 9, below the 9.5 that the slack allows, and fails.
            auto inside = [&](Vec2 p, float pad) {
                // Half a pixel of tolerance, so rounding at an edge is not counted as a spill.
                const float slack = 0.5f;
                return p.x - pad >= r.min.x - slack && p.y - pad >= r.min.y - slack && p.x + pad <= r.max().x + slack &&
                       p.y + pad <= r.max().y + slack;
            };
            for (const PaintCommand& cmd : l.commands) {
                switch (cmd.kind) {
                    case PaintCommand::Kind::Circle:
                    case PaintCommand::Kind::Ring:
                    case PaintCommand::Kind::Arc:
                        // These kinds keep the centre in a and the radius in b.x. An arc is held
                        // to its whole circle, which is stricter than the part that is drawn.
                        EXPECT_TRUE(inside(cmd.a, cmd.b.x)) << "a circle at " << cmd.a.x << ", " << cmd.a.y;
                        break;
                    case PaintCommand::Kind::Triangle:
                        // A rectangle is convex, so if the three corners are inside then the whole
                        // triangle is.
                        EXPECT_TRUE(inside(cmd.a, 0) && inside(cmd.b, 0) && inside(cmd.c, 0)) << "a triangle";
                        break;
                    // Text is passed over: its extent depends on text measures, and
                    // paintCreativePicture is called without any.
                    case PaintCommand::Kind::Text: break;
                    default:
                        // The other kinds are taken as spanning from a to b, so these two points
                        // being inside is what is asked of them.
                        EXPECT_TRUE(inside(cmd.a, 0) && inside(cmd.b, 0))
                            << "a shape from " << cmd.a.x << ", " << cmd.a.y;
                        break;
                }
            }
        }
}

TEST(AdOverlay, BannersAndTheConsentDialogAreDrawn) {
    FixedMetrics m;
    Presentation p;
    p.banners = {banner(1), banner(5)};
    PaintList l;
    paintAds(p, kScreen, m, l);
    ASSERT_FALSE(l.commands.empty());
    // The first command must belong to the first banner and start at its top left corner, so a
    // painter that draws something else before it, or takes the banners in another order, fails
    // here.
    EXPECT_EQ(l.commands[0].a, bannerRect(banner(1), kScreen).min);
    EXPECT_TRUE(has(texts(l), "Skyline Kitchen")) << "the creative's title, not the unit's id";
    p.banners.clear();
    p.consentDialog = true;
    PaintList d;
    paintAds(p, kScreen, m, d);
    auto t = texts(d);
    EXPECT_TRUE(has(t, "Your privacy"));
    EXPECT_TRUE(has(t, "Agree"));
    EXPECT_TRUE(has(t, "No thanks"));
    // With no banner, no advert and no dialog, nothing at all may be added to the list.
    PaintList none;
    paintAds(Presentation{}, kScreen, m, none);
    EXPECT_TRUE(none.commands.empty());
}

TEST(TouchOverlay, DrawnOnlyOnceATouchWasSeen) {
    TouchControls t;
    // The layout is filled in before the first call, so the empty list can only come from shown
    // being false.
    t.layout = touchLayout(kScreen);
    PaintList hidden;
    paintTouchControls(t, kScreen, hidden);
    EXPECT_TRUE(hidden.commands.empty());
    t.shown = true;
    t.drive = {true, {200, 500}, {240, 500}, {0.5f, 0}};
    PaintList shown;
    paintTouchControls(t, kScreen, shown);
    bool knob = false, fire = false;
    for (auto& c : shown.commands) {
        // The knob is looked for at the second of the two points, (240, 500), and not at (200,
        // 500).
        if (c.kind == PaintCommand::Kind::Circle && c.a == Vec2(240, 500)) knob = true;
        if (c.kind == PaintCommand::Kind::Circle && c.a == t.layout.fireCentre) fire = true;
    }
    EXPECT_TRUE(knob);
    EXPECT_TRUE(fire);
}

TEST(RadarOverlay, BlipsWhereTheRadarPutsThem) {
    TestWorld w;
    GameObject* player = w.createObject("Player");
    auto* radar = player->addComponent<RadarDisplay>();
    radar->setCentre(player);
    GameObject* enemy = w.createObject("Enemy");
    enemy->tag = "Enemy";
    enemy->transform().setPosition({0, 0, 30});  // straight ahead, half the range
    // No frame is run in this test, so the blips have to be brought up to date by hand before they
    // are read.
    radar->refresh();
    ASSERT_EQ(radar->blips().size(), 1u);
    // One scratch buffer serves all three calls below. The last of them must still give an empty
    // list, so no shapes may be carried over from one call to the next.
    ScreenShapes scratch;
    PaintList l;
    paintScreenOverlays(w, {1280, 720}, scratch, l);
    // The place is asked from the radar itself, so the test fails when the painter and the radar
    // disagree, and not when the radar's layout is changed.
    Vec2 expected = radar->blipScreenPosition(radar->blips()[0]);
    bool found = false;
    for (auto& c : l.commands)
        found |= c.kind == PaintCommand::Kind::Circle && c.a == expected && c.color == kRadarBlip;
    EXPECT_TRUE(found);
    // Screen y grows downwards, so a smaller y is higher up.
    EXPECT_LT(expected.y, radar->screenPosition.y);  // ahead is up

    // On a portrait screen 540 pixels wide the radar shrinks with the shorter side.
    PaintList small;
    paintScreenOverlays(w, {540, 960}, scratch, small);
    ASSERT_FALSE(small.commands.empty());
    // The scale is the shorter side against 720: 540 / 720 = 0.75. The first command has to be a
    // round shape at the radar's centre, with its radius in b.x.
    EXPECT_EQ(small.commands[0].a, radar->screenPosition * 0.75f);
    EXPECT_FLOAT_EQ(small.commands[0].b.x, radar->screenRadius * 0.75f);
    found = false;
    for (auto& c : small.commands) found |= c.kind == PaintCommand::Kind::Circle && c.a == expected * 0.75f;
    EXPECT_TRUE(found) << "the blips move with it";

    radar->setEnabled(false);
    PaintList off;
    paintScreenOverlays(w, {1280, 720}, scratch, off);
    EXPECT_TRUE(off.commands.empty());
}

// Each kind of shape becomes the paint command of its kind, as the painter's own call makes
// it; the overlays paint in the order they were enabled, each frame afresh.
TEST(ScreenOverlays, EachShapeIsPaintedAsItsKindInTheOrderTheOverlaysWereEnabled) {
    // Four different channel values, so two that were swapped on the way would be noticed.
    const Color c{0.1f, 0.2f, 0.3f, 0.4f};
    ScreenShapes first;
    first.disc({10, 20}, 5, c);
    first.ring({30, 40}, 6, c, 2.5f);
    ScreenShapes second;
    second.line({1, 2}, {3, 4}, c, 3);
    second.triangle({5, 6}, {7, 8}, {9, 10}, c);
    // Built with the painter's own calls in the order disc, ring, line, triangle, which is what
    // overlay A followed by overlay B should give.
    PaintList expected;
    expected.circle({10, 20}, 5, c);
    expected.ring({30, 40}, 6, c, 2.5f);
    expected.line({1, 2}, {3, 4}, c, 3);
    expected.triangle({5, 6}, {7, 8}, {9, 10}, c);

    TestWorld w;
    auto* a = w.add<windowtest::ShapesOverlay>("A");
    a->shapes = first.shapes;
    auto* b = w.add<windowtest::ShapesOverlay>("B");
    b->shapes = second.shapes;
    ScreenShapes scratch;
    // The second frame uses the same scratch buffer. If shapes were left over from the first, the
    // list would hold more than the four expected commands.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        PaintList l;
        paintScreenOverlays(w, kScreen, scratch, l);
        // Has to stop the test on a mismatch, because the loop indexes expected by the length of
        // l.
        ASSERT_EQ(l.commands.size(), expected.commands.size());
        for (std::size_t i = 0; i < l.commands.size(); ++i) {
            const PaintCommand &got = l.commands[i], &want = expected.commands[i];
            EXPECT_EQ(got.kind, want.kind) << i;
            EXPECT_EQ(got.a, want.a) << i;
            EXPECT_EQ(got.b, want.b) << i;
            EXPECT_EQ(got.c, want.c) << i;
            EXPECT_EQ(got.color, want.color) << i;
            EXPECT_EQ(got.thickness, want.thickness) << i;
        }
    }
}

TEST(DebugOverlay, InputPanelShowsWhatTheGameSees) {
    using namespace debug_overlay;
    TestWorld w;
    Input& input = w.service<Input>();
    input.scripted().holdButton("Fire1");
    input.scripted().setAxis("Horizontal", 1);
    // The panel is painted after a full frame, so that Input has taken in the scripted button and
    // axis.
    w.frame();
    PaintList l;
    paintDebugOverlay(DebugInfo{}, &input, l);
    std::vector<Color> lamps;
    // Stands for "no dot found" until the loop meets one.
    Vec2 dot{-1, -1};
    for (auto& c : l.commands) {
        // Lamps are recognised by their exact size, since a rectangle keeps its corners in a and
        // b. They are collected in painting order, which the checks by index below rely on.
        if (c.kind == PaintCommand::Kind::Rect && c.b - c.a == Vec2(kLampSize)) lamps.push_back(c.color);
        // The colour alone is not enough; the dot must also lie inside the drive box to be taken
        // for the one that shows the movement axes.
        if (c.kind == PaintCommand::Kind::Circle && c.color == kDotColor && kDriveBox.contains(c.a)) dot = c.a;
    }
    ASSERT_EQ(lamps.size(), 4u);
    EXPECT_EQ(lamps[0], kLampOn);   // Fire1
    EXPECT_EQ(lamps[1], kLampOff);  // Fire2
    EXPECT_EQ(lamps[2], kLampOff);  // Pause
    // The horizontal axis is held at 1, so the dot must be clearly to the right of the centre. The
    // vertical axis was left alone, so its height stays at the centre.
    EXPECT_GT(dot.x, kDriveBox.center().x + 20);
    EXPECT_FLOAT_EQ(dot.y, kDriveBox.center().y);
}

}  // namespace
}  // namespace ts::test
