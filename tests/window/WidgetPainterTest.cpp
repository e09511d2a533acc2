// Widgets as drawn: where each lands (layout scaled to the screen), image fill, slider fill,
// button looks (hover, pressed, not interactable), text size, alignment and wrapping, the
// order of canvases, and what is not drawn at all.
#include "platform/app/window/WidgetPainter.h"

#include "platform/app/window/SpritePainter.h"

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Widgets.h"

#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ts::test {
namespace {

using Kind = PaintCommand::Kind;

// Every character half as wide as the font size; a line as high as the size.
class FixedMetrics : public TextMetrics {
public:
    // Gives exact widths without a real font: "abcd" at size 20 measures 40 by 20. It counts
    // bytes, so a multi-byte UTF-8 character would come out wider than one letter; the texts here
    // are plain ASCII.
    Vec2 measure(std::string_view text, float size) const override {
        return {0.5f * size * static_cast<float>(text.size()), size};
    }
};

// Gives a test its own world with one canvas in it. Tests change a component and call paint()
// again, since painting reads the world as it stands at that moment.
class WidgetPainterTest : public ::testing::Test {
protected:
    WidgetPainterTest() {
        canvasObject = world.createObject("Canvas");
        canvas = canvasObject->addComponent<Canvas>();
    }

    // A widget object laid out at (x, y) with that size, in canvas units.
    GameObject* widget(const std::string& name, Vec2 at, Vec2 size, GameObject* parent = nullptr) {
        // Without a parent the widget goes under the fixture's canvas. A widget meant for another
        // canvas or panel must name it, since an image outside a canvas is not drawn.
        GameObject* o = world.createObject(name, parent ? parent : canvasObject);
        auto* r = o->addComponent<UiRect>();
        // With both anchors and the pivot at zero, the anchored position is the top-left corner
        // and sizeDelta the full size. Other anchors would make both depend on the parent's size
        // and upset the expected numbers.
        r->anchorMin = r->anchorMax = {0, 0};
        r->pivot = {0, 0};
        r->anchoredPosition = at;
        r->sizeDelta = size;
        return o;
    }

    // At the default 1280 x 720 one canvas unit is one pixel, so expected numbers can be read
    // straight off the widget's position and size. The default pointer touches nothing.
    std::vector<PaintCommand> paint(Vec2 screen = {1280, 720}, PointerState pointer = {}) {
        // A new list for each call keeps commands of an earlier paint out of the counts the tests
        // check.
        PaintList list;
        paintWidgets(world, screen, pointer, metrics, list);
        return list.commands;
    }

    TestWorld world;
    FixedMetrics metrics;
    GameObject* canvasObject;
    Canvas* canvas;
};

// For a rectangle, a is the top-left corner and b the bottom-right one, not a size. The small
// tolerance allows for float rounding when the layout is scaled.
void expectRect(const PaintCommand& c, Vec2 min, Vec2 max) {
    EXPECT_NEAR(c.a.x, min.x, 1e-3f);
    EXPECT_NEAR(c.a.y, min.y, 1e-3f);
    EXPECT_NEAR(c.b.x, max.x, 1e-3f);
    EXPECT_NEAR(c.b.y, max.y, 1e-3f);
}

TEST_F(WidgetPainterTest, ImageFillsItsRectangleScaledToTheScreen) {
    auto* img = widget("Bar", {100, 50}, {200, 20})->addComponent<Image>();
    img->color = {1, 0, 0, 1};
    auto c = paint({2560, 1440});  // twice the reference resolution
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].kind, Kind::Rect);
    // Scale 2 applies to position and size alike: left 100 * 2 = 200, top 50 * 2 = 100, right (100
    // + 200) * 2 = 600, bottom (50 + 20) * 2 = 140.
    expectRect(c[0], {200, 100}, {600, 140});
    EXPECT_EQ(c[0].color, img->color);
}

TEST_F(WidgetPainterTest, FilledImageShowsItsLeftPart) {
    struct Case {
        float fill;
        std::size_t commands;
        // The right edge in pixels, 100 + 200 * fill: 300 for a full image, 150 for a quarter. It
        // is not looked at when no command is expected.
        float right;
    };
    for (Case k : {Case{1, 1, 300}, Case{0.25f, 1, 150}, Case{0, 0, 0}}) {
        // A world for each case, so the image of the case before does not add to the count. Only
        // the metrics come from the fixture.
        TestWorld w;
        GameObject* cv = w.createObject("Canvas");
        cv->addComponent<Canvas>();
        GameObject* o = w.createObject("Reload", cv);
        auto* r = o->addComponent<UiRect>();
        r->anchorMin = r->anchorMax = r->pivot = {0, 0};
        r->anchoredPosition = {100, 10};
        r->sizeDelta = {200, 10};
        auto* img = o->addComponent<Image>();
        img->filled = true;
        img->setFillAmount(k.fill);
        PaintList list;
        paintWidgets(w, {1280, 720}, {}, metrics, list);
        ASSERT_EQ(list.commands.size(), k.commands) << k.fill;
        // An empty fill must give no command at all, not one of zero width, so there is no first
        // command to look at.
        if (k.commands) {
            EXPECT_NEAR(list.commands[0].b.x, k.right, 1e-3f) << k.fill;
        }
    }
}

TEST_F(WidgetPainterTest, SpritesDrawTheirShapes) {
    struct Case {
        const char* sprite;
        // The kind of the first command only; the rest of a drawing is checked by its count alone.
        Kind first;
        std::size_t count;
    };
    const Case cases[] = {{"bar", Kind::Rect, 1},      {"button", Kind::Rect, 1},
                          {"panel", Kind::Rect, 2},    {"blood", Kind::Gradient, 4},
                          {"circle", Kind::Circle, 1}, {"Ring", Kind::Ring, 1},
                          {"pause", Kind::Rect, 2},    {"play", Kind::Triangle, 1},
                          {"close", Kind::Line, 2},    {"backdrop", Kind::Rect, 1},
                          {"", Kind::Rect, 1},         {"whatever", Kind::Rect, 3},
                          {"reticle", Kind::Ring, 12}, {"wedge-up", Kind::Triangle, 1},
                          {"hitmark", Kind::Line, 8},  {"brackets", Kind::Line, 16}};
    // A 100 x 100 square at the origin puts the middle of each edge at 50, which the wedge tips
    // below rely on.
    GameObject* o = widget("Icon", {0, 0}, {100, 100});
    auto* img = o->addComponent<Image>();
    for (const Case& k : cases) {
        img->sprite = k.sprite;
        auto c = paint();
        // Stops the test on a wrong count, as an empty list would make the c[0] below read out of
        // bounds.
        ASSERT_EQ(c.size(), k.count) << k.sprite;
        EXPECT_EQ(c[0].kind, k.first) << k.sprite;
    }
    // A wedge points off the screen the way its name says: its tip is the first corner.
    struct Wedge {
        const char* sprite;
        Vec2 tip;
    };
    // y grows downwards, so the tip of "wedge-up" is at (50, 0), the middle of the top edge, and
    // that of "wedge-down" at (50, 100).
    for (Wedge k : {Wedge{"wedge-up", {50, 0}}, Wedge{"wedge-down", {50, 100}}, Wedge{"wedge-left", {0, 50}},
                    Wedge{"wedge-right", {100, 50}}}) {
        img->sprite = k.sprite;
        auto c = paint();
        ASSERT_EQ(c.size(), 1u) << k.sprite;
        EXPECT_NEAR(c[0].a.x, k.tip.x, 1e-3f) << k.sprite;
        EXPECT_NEAR(c[0].a.y, k.tip.y, 1e-3f) << k.sprite;
    }
    img->sprite = "button";
    EXPECT_GT(paint()[0].rounding, 0);
    img->sprite = "panel";
    EXPECT_GT(paint()[0].rounding, 0);
    img->sprite = "backdrop";
    auto backdrop = paint();
    ASSERT_EQ(backdrop.size(), 1u);
    EXPECT_EQ(backdrop[0].rounding, 0);  // no corners showing the scene behind a full-screen panel
}

// Compares colours exactly, over the whole drawing and not just its first command, so a marker
// colour is found wherever it is painted.
bool usesColour(const std::vector<PaintCommand>& c, Color colour) {
    return std::any_of(c.begin(), c.end(), [&](const PaintCommand& p) { return p.color == colour; });
}

TEST_F(WidgetPainterTest, EverySpriteOfTheCatalogueHasADrawing) {
    auto* img = widget("Icon", {0, 0}, {100, 100})->addComponent<Image>();
    // Walks the catalogue itself, so a name added there without a drawing fails here with no
    // change to the test.
    for (std::string_view name : sprites::names()) {
        img->sprite = std::string(name);
        auto c = paint();
        EXPECT_FALSE(c.empty()) << name;
        // A non-empty list is not proof enough: a name without a drawing still paints something,
        // in the kMissing colour.
        EXPECT_FALSE(usesColour(c, sprite_look::kMissing)) << "\"" << name << "\" has no drawing";
    }
    // Only code can set a name the files would refuse: it shows loudly, never as a blank box.
    img->sprite = "speaker";
    EXPECT_TRUE(usesColour(paint(), sprite_look::kMissing));
}

TEST_F(WidgetPainterTest, TogglePicturesShowOnAndOffApart) {
    auto* img = widget("Toggle", {0, 0}, {160, 160})->addComponent<Image>();
    // Leaves the sprite set on the shared image, so each call paints afresh and its result must be
    // kept to compare two pictures.
    auto drawing = [&](const char* sprite) {
        img->sprite = sprite;
        return paint();
    };
    for (auto [on, off] : {std::pair{"sound_on", "sound_off"}, std::pair{"music_on", "music_off"}}) {
        auto a = drawing(on), b = drawing(off);
        EXPECT_FALSE(usesColour(a, sprite_look::kOffMark)) << on;
        EXPECT_TRUE(usesColour(b, sprite_look::kOffMark)) << off << " is crossed out";
        // Both sit on the same tile, inside the image's rectangle.
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        // The first command of both drawings is the tile; equal corners keep the button from
        // jumping when it is toggled.
        EXPECT_EQ(a[0].a, b[0].a);
        EXPECT_EQ(a[0].b, b[0].b);
        // The image covers 0 to 160 both ways, with half a pixel allowed beyond. Only kinds listed
        // below are checked, by their points a and b; min and max are needed because a line may
        // run in either direction.
        for (const auto* list : {&a, &b})
            for (const PaintCommand& p : *list)
                if (p.kind == Kind::Rect || p.kind == Kind::Line || p.kind == Kind::Triangle) {
                    EXPECT_GE(std::min(p.a.x, p.b.x), -0.5f) << on;
                    EXPECT_LE(std::max(p.a.x, p.b.x), 160.5f) << on;
                    EXPECT_GE(std::min(p.a.y, p.b.y), -0.5f) << on;
                    EXPECT_LE(std::max(p.a.y, p.b.y), 160.5f) << on;
                }
    }
    // The speaker sends out waves; the note has round heads.
    auto kinds = [](const std::vector<PaintCommand>& c) {
        std::vector<Kind> k;
        for (const PaintCommand& p : c) k.push_back(p.kind);
        return k;
    };
    auto has = [&](const char* sprite, Kind kind) {
        auto k = kinds(drawing(sprite));
        return std::find(k.begin(), k.end(), kind) != k.end();
    };
    EXPECT_TRUE(has("sound_on", Kind::Arc));
    EXPECT_FALSE(has("sound_off", Kind::Arc)) << "a silent speaker sends no waves";
    EXPECT_TRUE(has("music_on", Kind::Circle));
    EXPECT_FALSE(has("sound_on", Kind::Circle));
}

TEST_F(WidgetPainterTest, TheKeyboardFocusIsARingAroundItsButtonOverEverything) {
    GameObject* b = widget("Play", {100, 100}, {200, 80});
    b->addComponent<Button>();
    GameObject* other = widget("Other", {400, 100}, {200, 80});
    other->addComponent<Button>();
    // Filters by kind and colour together, so another outline or another use of the colour is not
    // taken for the focus ring.
    auto rings = [&] {
        std::vector<PaintCommand> out;
        for (const PaintCommand& c : paint())
            if (c.kind == Kind::RectOutline && c.color == widget_look::kFocusRing) out.push_back(c);
        return out;
    };
    EXPECT_TRUE(rings().empty()) << "no focus, no ring";
    // The tap is only queued input until a frame runs. Painting does not move the focus, so
    // frame() must come between the tap and the next paint.
    world.service<Input>().scripted().tapKey(Key::Right);
    world.frame();
    auto r = rings();
    ASSERT_EQ(r.size(), 1u);
    // The button spans (100, 100) to (300, 180). The ring must lie outside it on all four sides,
    // which also shows that "Play" has the focus and not "Other".
    EXPECT_LT(r[0].a.x, 100);
    EXPECT_LT(r[0].a.y, 100);
    EXPECT_GT(r[0].b.x, 300);
    EXPECT_GT(r[0].b.y, 180);
    EXPECT_EQ(paint().back().kind, Kind::RectOutline) << "drawn last";
}

TEST_F(WidgetPainterTest, SliderTrackAndFill) {
    auto* s = widget("Health", {0, 0}, {200, 20})->addComponent<Slider>();
    s->setMaxValue(2);
    s->setValue(0.5f);
    auto c = paint();
    ASSERT_EQ(c.size(), 3u);  // track, fill, outline
    EXPECT_EQ(c[0].color, widget_look::kSliderTrack);
    EXPECT_EQ(c[1].color, widget_look::kSliderFill);
    // The fill is the value's share of the maximum, not the value itself: 0.5 of 2 is a quarter,
    // and a quarter of 200 is 50.
    EXPECT_NEAR(c[1].b.x, 50, 1e-3f);
    s->setValue(0);
    EXPECT_EQ(paint().size(), 2u);  // nothing to fill
}

TEST_F(WidgetPainterTest, ButtonLooks) {
    GameObject* o = widget("Start", {100, 100}, {200, 80});
    o->addComponent<Image>()->color = {0, 0, 1, 1};
    auto* b = o->addComponent<Button>();
    // The button spans (100, 100) to (300, 180), so the first point is over it and the second is
    // clear of it.
    const Vec2 inside{150, 120}, outside{10, 10};
    struct Case {
        std::optional<Vec2> pointer;
        bool held, interactable;
        // The colour expected over the image; none means the image is the only command.
        std::optional<Color> veil;
    };
    // Order of precedence: pressed wins over hover, and not interactable wins over both, even with
    // the pointer held down inside.
    const Case cases[] = {
        {std::nullopt, false, true, std::nullopt},           {outside, false, true, std::nullopt},
        {inside, false, true, widget_look::kHoverVeil},      {inside, true, true, widget_look::kPressedVeil},
        {outside, false, false, widget_look::kDisabledVeil}, {inside, true, false, widget_look::kDisabledVeil},
    };
    for (const Case& k : cases) {
        b->interactable = k.interactable;
        auto c = paint({1280, 720}, {k.pointer, k.held});
        ASSERT_EQ(c.size(), k.veil ? 2u : 1u);
        EXPECT_EQ(c[0].color, Color(0, 0, 1, 1));  // the image first
        if (k.veil) {
            EXPECT_EQ(c[1].color, *k.veil);
        }
    }
}

// A full-screen panel's button that only stops clicks is no control: no veil darkens the panel.
TEST_F(WidgetPainterTest, ABackdropsButtonGetsNoLook) {
    GameObject* o = widget("Prompt", {0, 0}, {1280, 720});
    auto* img = o->addComponent<Image>();
    img->sprite = "backdrop";
    img->color = {0, 0, 0, 0.7f};
    // In ButtonLooks a button that is not interactable gets kDisabledVeil. Here the image must
    // stay the only command, in its own colour, with or without a pointer over it.
    o->addComponent<Button>()->interactable = false;
    for (std::optional<Vec2> pointer : {std::optional<Vec2>{}, std::optional<Vec2>{Vec2(640, 360)}}) {
        auto c = paint({1280, 720}, {pointer, false});
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].color, img->color);
    }
}

TEST_F(WidgetPainterTest, AButtonWithoutAnImageGetsAFace) {
    // No pointer is given, so the one command is the face itself and not a veil.
    widget("Plain", {0, 0}, {100, 40})->addComponent<Button>();
    auto c = paint();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].color, widget_look::kButtonFace);
}

TEST_F(WidgetPainterTest, LabelIsDrawnOverTheButtonsLook) {
    GameObject* o = widget("Start", {100, 100}, {200, 80});
    o->addComponent<Text>()->text = "Go";  // before the image in component order
    o->addComponent<Image>();
    o->addComponent<Button>();
    // The pointer is over the button so that a veil is painted too: the label must come after it,
    // or hovering would tint the text.
    auto c = paint({1280, 720}, {Vec2(150, 120), false});
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].kind, Kind::Rect);
    EXPECT_EQ(c[1].color, widget_look::kHoverVeil);
    EXPECT_EQ(c[2].kind, Kind::Text);
}

TEST_F(WidgetPainterTest, TextAlignsInItsRectangle) {
    auto* t = widget("Label", {100, 100}, {200, 100})->addComponent<Text>();
    t->text = "abcd";  // 40 wide, 20 high at size 20
    t->fontSize = 20;
    struct Case {
        TextAlignment align;
        Vec2 at;
    };
    // The text leaves 200 - 40 = 160 free across and 100 - 20 = 80 down. Left or upper adds none
    // of it, centre or middle half, right or lower all: MiddleCenter is at (100 + 80, 100 + 40).
    const Case cases[] = {
        {TextAlignment::UpperLeft, {100, 100}},    {TextAlignment::UpperCenter, {180, 100}},
        {TextAlignment::UpperRight, {260, 100}},   {TextAlignment::MiddleLeft, {100, 140}},
        {TextAlignment::MiddleCenter, {180, 140}}, {TextAlignment::MiddleRight, {260, 140}},
        {TextAlignment::LowerLeft, {100, 180}},    {TextAlignment::LowerCenter, {180, 180}},
        {TextAlignment::LowerRight, {260, 180}},
    };
    for (const Case& k : cases) {
        t->alignment = k.align;
        auto c = paint();
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].text, "abcd");
        EXPECT_NEAR(c[0].a.x, k.at.x, 1e-3f) << static_cast<int>(k.align);
        EXPECT_NEAR(c[0].a.y, k.at.y, 1e-3f) << static_cast<int>(k.align);
    }
}

TEST_F(WidgetPainterTest, TextScalesWithTheCanvasAndWraps) {
    auto* t = widget("Label", {0, 0}, {100, 100})->addComponent<Text>();
    t->text = "one two three";
    t->fontSize = 10;  // 5 per character at the reference size
    auto c = paint();
    ASSERT_EQ(c.size(), 1u);  // 65 wide: fits in 100
    EXPECT_FLOAT_EQ(c[0].fontSize, 10);
    c = paint({2560, 1440});
    ASSERT_EQ(c.size(), 1u);  // twice the size in twice the room
    EXPECT_FLOAT_EQ(c[0].fontSize, 20);
    // 27 characters are 135 wide, too much for 100. Adding "five" to the first line would make it
    // 115, so the break comes before that word and the space there is dropped.
    t->text = "one two three four five six";
    c = paint();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].text, "one two three four");  // 90 wide
    EXPECT_EQ(c[1].text, "five six");
    // The second line starts one line height below the first, 10 at this size.
    EXPECT_FLOAT_EQ(c[1].a.y, 10);
    // All 12 characters would fit in 60, so this break comes from the newline and not from the
    // width.
    t->text = "first\nsecond";
    c = paint();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].text, "second");
}

TEST_F(WidgetPainterTest, CanvasesDrawInSortOrder) {
    widget("Low", {0, 0}, {10, 10})->addComponent<Image>()->color = {1, 0, 0, 1};
    GameObject* top = world.createObject("Top");
    top->addComponent<Canvas>()->sortOrder = 5;
    widget("High", {0, 0}, {10, 10}, top)->addComponent<Image>()->color = {0, 1, 0, 1};
    // The red image was created first, yet must now be painted last: 9 against 5 decides, not the
    // order of creation.
    canvas->sortOrder = 9;  // now the first canvas lies on top
    auto c = paint();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].color, Color(0, 1, 0, 1));
    EXPECT_EQ(c[1].color, Color(1, 0, 0, 1));
}

TEST_F(WidgetPainterTest, HiddenAndDisabledWidgetsAreNotDrawn) {
    GameObject* panel = widget("Panel", {0, 0}, {100, 100});
    widget("Inside", {0, 0}, {10, 10}, panel)->addComponent<Image>();
    auto* off = widget("Off", {0, 0}, {10, 10})->addComponent<Image>();
    off->setEnabled(false);
    auto* clear = widget("Clear", {0, 0}, {10, 10})->addComponent<Image>();
    clear->color.a = 0;
    world.createObject("Loose")->addComponent<Image>();  // not under a canvas
    // Of the four images only "Inside" is left: "Off" is disabled, "Clear" has zero alpha and
    // "Loose" has no canvas above it. The panel has nothing of its own to draw.
    EXPECT_EQ(paint().size(), 1u);
    // The image inside stays active and enabled itself; switching off an object above it is enough
    // to hide it.
    panel->setActive(false);
    EXPECT_TRUE(paint().empty());
    // Switched on again first, so that the next empty result is due to the canvas alone.
    panel->setActive(true);
    canvasObject->setActive(false);
    EXPECT_TRUE(paint().empty());
}

}  // namespace
}  // namespace ts::test
