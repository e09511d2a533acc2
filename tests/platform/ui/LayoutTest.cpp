// Layout and hit testing: rectangles from anchors, pivot, position and size, canvas scaling
// to the screen, and the topmost active button at a point.
#include "UiFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ts::test {
namespace {

// The ASSERT leaves only this helper, before the empty optional would be dereferenced; the calling
// test goes on with its next line. The tolerance is a thousandth of a pixel, since the scaled
// expectations come from float products and square roots.
void expectRect(const std::optional<Rect>& r, Rect expected) {
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(r->min.x, expected.min.x, 1e-3f);
    EXPECT_NEAR(r->min.y, expected.min.y, 1e-3f);
    EXPECT_NEAR(r->size.x, expected.size.x, 1e-3f);
    EXPECT_NEAR(r->size.y, expected.size.y, 1e-3f);
}

TEST(CanvasScale, BlendsWidthAndHeightRatios) {
    struct Case {
        Vec2 reference, screen;
        float match, expected;
    };
    // The blend is geometric, not a plain average. For 1920 x 720 the width ratio is 1.5 and the
    // height ratio 1, and half-way between them gives sqrt(1.5), about 1.2247, where an average
    // would give 1.25. For 2560 x 360 the ratios 2 and 0.5 cancel to 1.
    const Case cases[] = {
        {{1280, 720}, {1280, 720}, 0.5f, 1},
        {{1280, 720}, {2560, 1440}, 0.5f, 2},
        {{1280, 720}, {640, 360}, 0.5f, 0.5f},
        {{1280, 720}, {1920, 720}, 0, 1.5f},  // follow the width
        {{1280, 720}, {1920, 720}, 1, 1},     // follow the height
        {{1280, 720}, {1920, 720}, 0.5f, std::sqrt(1.5f)},
        {{1280, 720}, {2560, 360}, 0.5f, 1},  // twice as wide, half as high
        {{1280, 720}, {1920, 720}, 7, 1},     // the blend is held to 0..1
        {{0, 720}, {1280, 720}, 0.5f, 1},     // unusable sizes leave the scale at 1
        {{1280, 720}, {0, 0}, 0.5f, 1},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.referenceResolution = c.reference;
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.scaleFactor(c.screen), c.expected, 1e-5f)
            << "reference " << c.reference.x << "x" << c.reference.y << ", screen " << c.screen.x << "x" << c.screen.y
            << ", match " << c.match;
    }
}

TEST(CanvasScale, ByTheShorterSideKeepsALayoutsSizeOnAnyShape) {
    struct Case {
        Vec2 screen;
        float expected;
    };
    // Each expected value is the screen's shorter side over the reference's shorter side, 720. So
    // 1680 x 720 and 960 x 720 both give 1, and the upright 540 x 960 gives 540 / 720 = 0.75.
    const Case cases[] = {
        {{1280, 720}, 1},          {{1680, 720}, 1},    {{960, 720}, 1},      {{1024, 768}, 768.f / 720},
        {{800, 600}, 600.f / 720}, {{540, 960}, 0.75f}, {{1080, 1920}, 1.5f},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.matchShorterSide = true;
        // Zero would mean following the width, which for 1680 x 720 gives 1680 / 1280 = 1.3125.
        // The expected 1 therefore shows that the shorter-side mode takes precedence over the
        // blend.
        canvas.matchWidthOrHeight = 0;  // not used then
        EXPECT_NEAR(canvas.scaleFactor(c.screen), c.expected, 1e-5f) << c.screen.x << "x" << c.screen.y;
    }
}

TEST(Layout, AnUprightScreenUsesThePortraitRectWhereThereIsOne) {
    TestWorld w;
    Canvas* canvas = makeCanvas(w);
    canvas->matchShorterSide = true;
    GameObject* o = makeRectObject(w, "Timer", w.roots()[0].get(), {100, 10}, {200, 60});
    auto* button = o->addComponent<Button>();
    auto* up = o->addComponent<PortraitRect>();
    // Hung from the parent's top-right corner, unlike the landscape rect, which hangs from the
    // top-left. The two forms then land in different places and a mix-up shows in the numbers.
    up->anchorMin = up->anchorMax = up->pivot = {1, 0};
    up->anchoredPosition = {-10, 100};
    up->sizeDelta = {200, 60};
    UiService& ui = w.service<UiService>();
    expectRect(ui.screenRect(*o), {{100, 10}, {200, 60}});
    EXPECT_EQ(layoutOf(*o, {1280, 720}), o->getComponent<UiRect>()) << "the first UiRect, not its portrait form";
    ASSERT_TRUE(ui.setScreenSize({540, 960}));
    // The scale is 540 / 720 = 0.75, so the canvas is 720 units wide. The right edge lies at 720 -
    // 10 = 710 units and the left at 510, which is 382.5 pixels, the same as 540 - 0.75 * 210. The
    // top is 100 * 0.75 = 75.
    expectRect(ui.screenRect(*o), {{540 - 0.75f * 210, 75}, {150, 45}});
    EXPECT_EQ(layoutOf(*o, {540, 960}), up);
    EXPECT_EQ(ui.buttonAt({540 - 0.75f * 110, 90}), button) << "clicks follow the portrait layout";
    // The pixel (112.5, 20) lies inside the landscape rect scaled by 0.75, which would span
    // 75..225 by 7.5..52.5. A hit here would mean that hit testing still used the landscape form.
    EXPECT_EQ(ui.buttonAt({0.75f * 150, 20}), nullptr);
    GameObject* plain = makeRectObject(w, "Plain", w.roots()[0].get(), {0, 0}, {100, 100});
    expectRect(ui.screenRect(*plain), {{0, 0}, {75, 75}});  // no portrait form: the same layout, scaled
}

TEST(Layout, RectangleFromAnchorsPivotPositionAndSizeScaledToTheScreen) {
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        Vec2 screen;
        Rect expected;
    };
    // The anchors mark a span of the parent, sizeDelta is added to that span, and the pivot point
    // of the result sits at the anchor plus the position. Bottom-right corner: 1280 - 10 = 1270 is
    // the right edge, so min.x is 1270 - 100 = 1170. Stretched: 1280 - 20 = 1260 wide and centred,
    // which leaves 10 on either side. Offsets and sizes are in canvas units, so a screen of twice
    // the reference doubles them; y grows downwards.
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 100},
         {1280, 720},
         {{590, 310}, {100, 100}}},
        {"centred, screen twice the reference",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 100},
         {2560, 1440},
         {{1180, 620}, {200, 200}}},
        {"top-left corner with an offset",
         {0, 0},
         {0, 0},
         {0, 0},
         {10, 20},
         {50, 30},
         {2560, 1440},
         {{20, 40}, {100, 60}}},
        {"bottom-right corner, pivot at its own corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {100, 50},
         {1280, 720},
         {{1170, 660}, {100, 50}}},
        {"stretched with a margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -20},
         {1280, 720},
         {{10, 10}, {1260, 700}}},
        {"stretched, margin scaled",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -20},
         {2560, 1440},
         {{20, 20}, {2520, 1400}}},
        {"top bar across the width", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 40}, {1280, 720}, {{0, 5}, {1280, 40}}},
        {"wider screen, height followed half-way",
         {1, 0},
         {1, 0},
         {1, 0},
         {0, 0},
         {100, 100},
         {1920, 720},
         {{1920 - 100 * std::sqrt(1.5f), 0}, {100 * std::sqrt(1.5f), 100 * std::sqrt(1.5f)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps the canvas as the first root, which the parent lookup by
        // roots()[0] relies on.
        TestWorld w;
        makeCanvas(w);
        GameObject* o = w.createObject("Widget", w.roots()[0].get());
        auto* r = o->addComponent<UiRect>();
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->pivot = c.pivot;
        r->anchoredPosition = c.position;
        r->sizeDelta = c.size;
        // The screen size is passed straight to the component, so the service's own size plays no
        // part in these cases.
        expectRect(r->screenRect(c.screen), c.expected);
    }
}

TEST(Layout, ChildrenLayOutInsideTheirParentAndObjectsWithoutARectFillIt) {
    TestWorld w;
    makeCanvas(w);
    // A 400 x 200 panel at (100, 50), a bare group inside it, and a stretched button below.
    GameObject* panel = makeRectObject(w, "Panel", w.roots()[0].get(), {100, 50}, {400, 200});
    GameObject* group = w.createObject("Group", panel);
    GameObject* fill = w.createObject("Fill", group);
    auto* r = fill->addComponent<UiRect>();
    // The anchors cover the right half of the parent's width and its full height. With a zero
    // sizeDelta the button is exactly that half: x from 100 + 200 = 300, 200 wide and 200 high.
    r->anchorMin = {0.5f, 0};
    r->anchorMax = {1, 1};
    r->pivot = {0, 0};
    r->anchoredPosition = {0, 0};
    r->sizeDelta = {0, 0};
    auto* text = fill->addComponent<Text>();

    UiService& ui = w.service<UiService>();
    // The group has no UiRect of its own, so it reports the panel's rectangle. Its child "Fill"
    // depends on this, because its anchors are measured against the group.
    expectRect(ui.screenRect(*group), {{100, 50}, {400, 200}});
    expectRect(text->screenRect({1280, 720}), {{300, 50}, {200, 200}});
    expectRect(text->screenRect({2560, 1440}), {{600, 100}, {400, 400}});
}

// The object is made with a null parent, so no canvas stands above it to give a scale. The answer
// is an empty optional, not a rectangle of size zero, and the button cannot be hit at (10, 10)
// although its own 100 x 100 units would contain that point.
TEST(Layout, ObjectsBelowNoCanvasAreNotOnScreen) {
    TestWorld w;
    GameObject* o = makeRectObject(w, "Loose", nullptr, {0, 0}, {100, 100});
    auto* b = o->addComponent<Button>();
    EXPECT_FALSE(b->screenRect({1280, 720}).has_value());
    EXPECT_EQ(w.service<UiService>().buttonAt({10, 10}), nullptr);
}

TEST(Layout, ScreenSizeRefusesUnusableSizes) {
    TestWorld w;
    UiService& ui = w.service<UiService>();
    EXPECT_EQ(ui.screenSize(), Vec2(1280, 720));
    // A size other than the default is set first. The checks below can then tell keeping the last
    // accepted size from falling back to 1280 x 720.
    EXPECT_TRUE(ui.setScreenSize({1920, 1080}));
    // Every comparison with NaN is false, so a check written only as "x <= 0" would let it
    // through. Infinity is positive and needs a finiteness check as well.
    for (Vec2 bad : {Vec2(0, 0), Vec2(-5, 100), Vec2(std::nanf(""), 100), Vec2(100, INFINITY)}) {
        EXPECT_FALSE(ui.setScreenSize(bad));
        EXPECT_EQ(ui.screenSize(), Vec2(1920, 1080));
    }
}

// Two overlapping buttons on one canvas, and a third on a second canvas placed earlier in
// the scene. Screen 2560 x 1440, so every canvas unit is two pixels.
struct HitScene {
    // Members are initialised in the order they are declared: the world first, then the recorder
    // and the canvases, then the buttons that use them. Overlay must also be made before Hud,
    // since both have sort order 0 and the scene order then decides which is on top.
    TestWorld w;
    Recorder* rec = w.add<Recorder>("Game");
    Canvas* overlay = makeCanvas(w, "Overlay", 0);
    Canvas* hud = makeCanvas(w, "Hud", 0);
    Button* under = makeButton(w, "Under", &hud->gameObject(), {100, 100}, {200, 100}, rec, "TakeInt");
    Button* over = makeButton(w, "Over", &hud->gameObject(), {150, 120}, {200, 100}, rec, "TakeInt");
    Button* top = makeButton(w, "Top", &overlay->gameObject(), {0, 0}, {120, 120}, rec, "TakeInt");
    UiService& ui = w.service<UiService>();

    HitScene() {
        // Each button already has its onClick[0], because makeButton adds one call when it is
        // given a recorder. The different arguments let a test read from the recorded "int N"
        // which button ran.
        under->onClick[0].argKind = over->onClick[0].argKind = top->onClick[0].argKind = "int";
        under->onClick[0].argument = "1";
        over->onClick[0].argument = "2";
        top->onClick[0].argument = "3";
        ui.setScreenSize({2560, 1440});
        w.frame();
    }
    // The factor 2 holds only while the screen is 2560 x 1440; a test that changes the screen size
    // has to give raw pixels.
    static Vec2 px(float x, float y) { return {2 * x, 2 * y}; }  // canvas units to pixels
};

TEST(HitTest, PicksTheTopmostActiveButton) {
    struct Case {
        const char* name;
        void (*prepare)(HitScene&);
        Vec2 point;            // canvas units
        const char* expected;  // button name, or "" for none
    };
    // In canvas units Under spans 100..300 by 100..200, Over 150..350 by 120..220 and Top 0..120
    // by 0..120. So (200, 150) lies in both Under and Over, and (110, 110) in both Under and Top.
    // Rectangles include their left and top edges but not the right one: x = 350 already misses
    // Over.
    const Case cases[] = {
        {"only the first", [](HitScene&) {}, {110, 110}, "Under"},
        {"overlap: the later sibling is drawn on top", [](HitScene&) {}, {200, 150}, "Over"},
        {"only the second", [](HitScene&) {}, {340, 210}, "Over"},
        {"outside every button", [](HitScene&) {}, {600, 600}, ""},
        {"right edge is outside", [](HitScene&) {}, {350, 150}, ""},
        {"left edge is inside", [](HitScene&) {}, {100, 100}, "Under"},
        {"the later one hidden", [](HitScene& s) { s.over->gameObject().setActive(false); }, {200, 150}, "Under"},
        {"the later one disabled", [](HitScene& s) { s.over->setEnabled(false); }, {200, 150}, "Under"},
        {"not interactable still lies on top", [](HitScene& s) { s.over->interactable = false; }, {200, 150}, "Over"},
        {"the earlier canvas is below the later", [](HitScene&) {}, {110, 110}, "Under"},
        {"a higher sort order lies on top", [](HitScene& s) { s.overlay->sortOrder = 1; }, {110, 110}, "Top"},
        {"its canvas hidden", [](HitScene& s) { s.hud->gameObject().setActive(false); }, {110, 110}, "Top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitScene s;
        // No frame runs between the change and the hit test, so buttonAt has to see hidden
        // objects, disabled buttons and new sort orders at once.
        c.prepare(s);
        Button* hit = s.ui.buttonAt(HitScene::px(c.point.x, c.point.y));
        EXPECT_EQ(hit ? hit->gameObject().name : std::string(), c.expected);
    }
}

TEST(HitTest, ScalingDecidesWhatAPixelHits) {
    HitScene s;
    // "Under" spans 100..300 by 100..200 canvas units: 200..600 by 200..400 pixels here.
    EXPECT_EQ(s.ui.buttonAt({210, 210}), s.under);
    EXPECT_EQ(s.ui.buttonAt({250, 250}), s.under);
    s.ui.setScreenSize({1280, 720});  // one pixel a unit now
    // At one pixel a unit, (210, 210) is past Under's bottom edge at 200 but inside Over, which
    // reaches 220. The point (250, 250) is below both.
    EXPECT_EQ(s.ui.buttonAt({210, 210}), s.over);
    EXPECT_EQ(s.ui.buttonAt({250, 250}), nullptr);
}

TEST(HitTest, ClickAtRunsTheTopmostButtonInTheNextFrame) {
    HitScene s;
    EXPECT_TRUE(s.ui.clickAt(HitScene::px(200, 150)));
    // clickAt only queues the click: it reports that a button is there, and the button's calls run
    // in the next frame.
    EXPECT_TRUE(s.rec->calls.empty());
    s.w.frame();
    EXPECT_EQ(s.rec->names(), (std::vector<std::string>{"int 2"}));

    // A button that is not interactable swallows the click: the one below it does not run.
    s.rec->calls.clear();
    s.over->interactable = false;
    // Still true, because the result tells whether a button lies at the point, not whether its
    // calls will run.
    EXPECT_TRUE(s.ui.clickAt(HitScene::px(200, 150)));
    s.w.frame();
    EXPECT_TRUE(s.rec->calls.empty());

    EXPECT_FALSE(s.ui.clickAt(HitScene::px(900, 600))) << "nothing there";
    s.w.frame();
    EXPECT_TRUE(s.rec->calls.empty());
}

// Over is on top when the click is queued, but the button is looked up again on delivery. With
// Over hidden by then, Under gets the click and records "int 1".
TEST(HitTest, ClickAtHitTestsWhenDelivered) {
    HitScene s;
    ASSERT_TRUE(s.ui.clickAt(HitScene::px(200, 150)));
    s.over->gameObject().setActive(false);  // gone before the click arrives
    s.w.frame();
    EXPECT_EQ(s.rec->names(), (std::vector<std::string>{"int 1"}));
}

TEST(HitTest, PointerClicksFromTheInputSourcesReachButtons) {
    HitScene s;
    s.w.service<Input>().scripted().clickAt(HitScene::px(110, 110));
    s.w.frame();
    EXPECT_EQ(s.rec->names(), (std::vector<std::string>{"int 1"}));
    // The recorder compares the frame of the call with the frame of its last lateUpdate. True
    // means the button ran later in the same frame, after the game's components had finished their
    // updates.
    EXPECT_TRUE(s.rec->calls[0].afterLateUpdate);
}

}  // namespace
}  // namespace ts::test
