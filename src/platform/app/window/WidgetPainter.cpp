// WidgetPainter: the walk over canvases and the look of each widget. On one object its
// images and sliders are drawn first, then its button's look, then its texts (a label on the
// button itself stays readable over the hover veil), then its children.
#include "platform/app/window/WidgetPainter.h"

#include "platform/app/window/SpritePainter.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Widgets.h"

#include <algorithm>
#include <cctype>

namespace ts {

namespace {

using namespace widget_look;

// Takes its own copy to change. The cast to unsigned char matters because std::tolower is
// undefined for negative values, which bytes above 127 become where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The rectangle comes by value, so narrowing it for the fill leaves the caller's copy whole for
// the button, texts and children. With a width of 200 and a fill of 0.25, the sprite is drawn into
// the leftmost 50 units rather than cropped from the full picture.
void paintImage(const Image& img, Rect r, PaintList& out) {
    if (img.color.a <= 0) return;
    if (img.filled) {
        r.size.x *= img.fillAmount();
        if (r.size.x <= 0) return;
    }
    paintSprite(img.sprite, r, img.color, out);
}

// Corners follow the shorter side: a 200 by 20 slider rounds by 6, and at a normalized value of
// 0.25 its fill ends 50 from the left edge. The outline goes last so that the fill does not cover
// it.
void paintSlider(const Slider& s, const Rect& r, PaintList& out) {
    float round = 0.3f * std::min(r.size.x, r.size.y);
    out.rect(r.min, r.max(), kSliderTrack, round);
    float fill = s.normalizedValue();
    if (fill > 0) out.rect(r.min, {r.min.x + r.size.x * fill, r.max().y}, kSliderFill, round);
    out.rectOutline(r.min, r.max(), {1, 1, 1, 0.35f}, 1, round);
}

void paintButtonLook(const Button& b, const Rect& r, bool hasImage, const PointerState& pointer, PaintList& out) {
    float round = 0.2f * std::min(r.size.x, r.size.y);
    if (!hasImage) out.rect(r.min, r.max(), kButtonFace, round);
    // Returning here keeps a disabled button from also getting the hover or pressed veil.
    if (!b.interactable) {
        out.rect(r.min, r.max(), kDisabledVeil, round);
        return;
    }
    if (pointer.position && r.contains(*pointer.position))
        out.rect(r.min, r.max(), pointer.held ? kPressedVeil : kHoverVeil, round);
}

// A blank line emits no command, yet its height still counts in the layout, so the gap between
// paragraphs survives.
void paintText(const Text& t, const Rect& r, float scale, const TextMetrics& metrics, PaintList& out) {
    if (t.color.a <= 0) return;
    for (const TextLine& line : layoutText(t, r, scale, metrics))
        if (!line.text.empty()) out.text(line.box.min, line.size, t.color, line.text);
}

struct CanvasPass {
    const GameObject* object;
    int sortOrder;
};

// An inactive object hides its whole subtree, but a disabled canvas only drops itself: canvases
// nested below it are still collected. Parents are listed before children, which gives the scene
// order that the later stable sort keeps on ties.
void collectCanvases(const GameObject& obj, std::vector<CanvasPass>& out) {
    if (!obj.activeSelf()) return;
    if (const Canvas* c = obj.getComponent<Canvas>(); c && c->enabled()) out.push_back({&obj, c->sortOrder});
    for (auto& ch : obj.children()) collectCanvases(*ch, out);
}

struct Painter {
    Vec2 screen;
    const PointerState& pointer;
    const TextMetrics& metrics;
    PaintList& out;
    float scale = 1;

    void object(const GameObject& obj, const Rect& rect) {
        // An enabled image counts even when its alpha is 0 and nothing was drawn, so a button
        // under an invisible image gets no plain face.
        bool hasImage = false, backdrop = false;
        for (auto& c : obj.components()) {
            if (!c->enabled()) continue;
            if (auto* img = dynamic_cast<const Image*>(c.get())) {
                paintImage(*img, rect, out);
                hasImage = true;
                backdrop = backdrop || lower(img->sprite) == "backdrop";
            } else if (auto* s = dynamic_cast<const Slider*>(c.get())) {
                paintSlider(*s, rect, out);
            }
        }
        // A backdrop's button only stops clicks reaching what lies behind: it is not a control
        // and gets no disabled or hover veil.
        for (auto& c : obj.components())
            if (auto* b = dynamic_cast<const Button*>(c.get()); b && b->enabled() && !backdrop)
                paintButtonLook(*b, rect, hasImage, pointer, out);
        for (auto& c : obj.components())
            if (auto* t = dynamic_cast<const Text*>(c.get()); t && t->enabled())
                paintText(*t, rect, scale, metrics, out);
        for (auto& ch : obj.children()) {
            if (!ch->activeSelf() || ch->getComponent<Canvas>()) continue;  // a nested canvas is its own pass
            // The child is placed within its parent's rectangle, so moving or resizing a parent
            // carries its descendants along.
            object(*ch, layoutRect(rect, layoutOf(*ch, screen), scale));
        }
    }
};

}  // namespace

std::vector<TextLine> layoutText(const Text& t, const Rect& r, float scale, const TextMetrics& metrics) {
    std::vector<TextLine> out;
    if (t.text.empty()) return out;
    float size = static_cast<float>(t.fontSize) * scale;
    // Written as a negation so that a NaN size is refused along with zero and negative ones.
    if (!(size > 0)) return out;
    std::vector<std::string> lines = metrics.wrap(t.text, size, r.size.x);
    // One sample with a capital and a descender sets the height of every line, so spacing does not
    // depend on the letters in it.
    float lineHeight = metrics.measure("Ag", size).y;
    float block = lineHeight * static_cast<float>(lines.size());
    int a = static_cast<int>(t.alignment);
    // Alignment counts row by row through a three by three grid: 5 gives row 1, column 2, which is
    // middle right. The clamps keep a value outside 0 to 8 within the grid.
    int row = std::clamp(a / 3, 0, 2), col = std::clamp(a % 3, 0, 2);
    // In a rectangle from 100 to 160, a 40 high block starts at 110 when centred. A block taller
    // than the rectangle spills over both edges when centred, and over the top when aligned to the
    // bottom.
    float top = row == 0 ? r.min.y : row == 1 ? r.center().y - block / 2 : r.max().y - block;
    for (std::string& line : lines) {
        // The width must be measured before the string is moved into the result below.
        float w = metrics.measure(line, size).x;
        float left = col == 0 ? r.min.x : col == 1 ? r.center().x - w / 2 : r.max().x - w;
        out.push_back({Rect{{left, top}, {w, lineHeight}}, size, std::move(line)});
        top += lineHeight;
    }
    return out;
}

std::optional<Rect> textBounds(const Text& t, const Rect& r, float scale, const TextMetrics& metrics) {
    std::optional<Rect> bounds;
    for (const TextLine& line : layoutText(t, r, scale, metrics)) {
        // Blank lines are left out, so text made only of them has no bounds.
        if (line.text.empty()) continue;
        if (!bounds) {
            bounds = line.box;
            continue;
        }
        Vec2 lo = glm::min(bounds->min, line.box.min), hi = glm::max(bounds->max(), line.box.max());
        bounds = Rect{lo, hi - lo};
    }
    return bounds;
}

void paintWidgets(const World& world, Vec2 screen, const PointerState& pointer, const TextMetrics& metrics,
                  PaintList& out) {
    std::vector<CanvasPass> passes;
    for (auto& root : world.roots()) collectCanvases(*root, passes);
    // Nested canvases are sorted along with their parents, so a nested one with a lower order is
    // painted before the canvas that holds it.
    std::stable_sort(passes.begin(), passes.end(),
                     [](const CanvasPass& a, const CanvasPass& b) { return a.sortOrder < b.sortOrder; });
    for (const CanvasPass& pass : passes) {
        if (!pass.object->activeInHierarchy()) continue;
        const Canvas* canvas = pass.object->getComponent<Canvas>();
        Painter p{screen, pointer, metrics, out, canvas->scaleFactor(screen)};
        p.object(*pass.object, canvas->rootRect(screen));
    }
    // The keyboard's and gamepad's focus, over everything, on the button it would press.
    if (const UiService* ui = world.findService<UiService>())
        if (const Button* f = ui->navigation().focused())
            if (std::optional<Rect> r = screenRect(f->gameObject(), screen)) {
                // The ring sits 5 outside the button, so its radius grows by 5 as well: a 200 by
                // 60 button gives 12 + 5 = 17. From a shorter side of 90 upwards it stays at 23.
                float round = std::min(0.2f * std::min(r->size.x, r->size.y), 18.f) + 5;
                Vec2 grow(5, 5);
                out.rectOutline(r->min - grow, r->max() + grow, kFocusRing, 4, round);
            }
}

}  // namespace ts
