// AdCreativePainter: each picture drawn from a few shapes in the rectangle's own units (0..1
// across and down), so it keeps its look at any size; then the creative's words under it.
#include "platform/app/window/AdCreativePainter.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

// A point of the rectangle from its share across and down.
struct Frame {
    // Every picture places its shapes as shares of this rectangle, so moving or resizing it moves
    // the whole scene. Nothing clamps the shares or clips the shapes, so the pictures keep their
    // own numbers within 0 to 1.
    Rect r;
    // For a rectangle at (100, 50) sized 400 x 200, at(0.5, 0.25) gives (300, 100).
    Vec2 at(float x, float y) const { return {r.min.x + r.size.x * x, r.min.y + r.size.y * y}; }
    // Radii and line widths scale by the shorter side alone, so circles stay round while positions
    // stretch with both axes.
    float unit() const { return std::min(r.size.x, r.size.y); }
};

// Shapes paint over one another in call order, so the scene goes from back to front: sky, sea,
// rock, tower, lamp, beams, ship.
void lighthouse(const Frame& f, PaintList& out) {
    out.gradient(f.at(0, 0), f.at(1, 0.62f), {0.99f, 0.7f, 0.42f, 1}, {0.55f, 0.42f, 0.7f, 1}, {0.98f, 0.82f, 0.6f, 1},
                 {0.99f, 0.62f, 0.4f, 1});
    out.rect(f.at(0, 0.62f), f.at(1, 1), {0.12f, 0.3f, 0.48f, 1});
    // Four wave strokes, each 0.08 lower and 0.05 further right than the last: the fourth runs
    // from 0.23 to 0.45 across at 0.94 down. The width never drops below 1, so they still show in
    // a small strip.
    for (int i = 0; i < 4; ++i) {
        float y = 0.7f + 0.08f * static_cast<float>(i);
        out.line(f.at(0.08f + 0.05f * static_cast<float>(i), y), f.at(0.3f + 0.05f * static_cast<float>(i), y),
                 {0.55f, 0.75f, 0.9f, 0.8f}, std::max(1.f, f.unit() * 0.01f));
    }
    // The rock, the tower in red and white bands, the lamp and its beams.
    out.triangle(f.at(0.55f, 0.72f), f.at(0.9f, 0.72f), f.at(0.72f, 0.58f), {0.25f, 0.22f, 0.2f, 1});
    const float left = 0.67f, right = 0.77f;
    for (int band = 0; band < 4; ++band) {
        // The bands run from 0.26 to 0.26 + 4 x 0.085 = 0.6, just below the rock's peak at 0.58,
        // so no gap shows between them. Even bands are red, so the top one is.
        float top = 0.26f + 0.085f * static_cast<float>(band);
        out.rect(f.at(left, top), f.at(right, top + 0.085f),
                 band % 2 ? Color{0.95f, 0.95f, 0.95f, 1} : Color{0.8f, 0.15f, 0.15f, 1});
    }
    out.rect(f.at(left - 0.01f, 0.19f), f.at(right + 0.01f, 0.26f), {0.2f, 0.2f, 0.22f, 1});
    out.circle(f.at(0.72f, 0.225f), f.unit() * 0.035f, {1, 0.93f, 0.45f, 1});
    // Both beams start at the lamp's centre and are translucent, so what was painted before them
    // shows through.
    out.triangle(f.at(0.72f, 0.225f), f.at(0.3f, 0.12f), f.at(0.3f, 0.3f), {1, 0.95f, 0.6f, 0.35f});
    out.triangle(f.at(0.72f, 0.225f), f.at(0.98f, 0.16f), f.at(0.98f, 0.28f), {1, 0.95f, 0.6f, 0.25f});
    // A ship on its way home.
    out.triangle(f.at(0.2f, 0.63f), f.at(0.34f, 0.63f), f.at(0.31f, 0.67f), {0.15f, 0.12f, 0.1f, 1});
    out.triangle(f.at(0.26f, 0.48f), f.at(0.26f, 0.62f), f.at(0.33f, 0.62f), {0.96f, 0.94f, 0.88f, 1});
}

void skyline(const Frame& f, PaintList& out) {
    out.gradient(f.at(0, 0), f.at(1, 1), {0.2f, 0.12f, 0.35f, 1}, {0.2f, 0.12f, 0.35f, 1}, {0.98f, 0.55f, 0.3f, 1},
                 {0.98f, 0.55f, 0.3f, 1});
    out.circle(f.at(0.62f, 0.3f), f.unit() * 0.13f, {1, 0.8f, 0.4f, 1});
    // Each roof's share down, so a smaller number is a taller tower. The loop below counts to 8 by
    // hand: change both together.
    const float tops[] = {0.45f, 0.3f, 0.55f, 0.2f, 0.4f, 0.5f, 0.28f, 0.6f};
    for (int i = 0; i < 8; ++i) {
        // Towers 0.11 wide every 0.12 leave a 0.01 gap; the last one spans 0.86 to 0.97.
        float x0 = 0.02f + 0.12f * static_cast<float>(i), x1 = x0 + 0.11f;
        out.rect(f.at(x0, tops[i]), f.at(x1, 1), {0.1f, 0.08f, 0.16f, 1});
        // Which windows are lit comes from their position, not from chance, so each repaint shows
        // the same ones at any size. At x 0.04, y 0.51 the sum times 53 is 29.15; 29 % 3 is 2, so
        // it is lit, while multiples of 3 stay dark.
        for (float y = tops[i] + 0.06f; y < 0.92f; y += 0.1f)
            for (float x = x0 + 0.02f; x + 0.02f < x1; x += 0.035f)
                if (static_cast<int>((x + y) * 53) % 3 != 0)
                    out.rect(f.at(x, y), f.at(x + 0.016f, y + 0.035f), {1, 0.85f, 0.45f, 0.9f});
    }
}

void planet(const Frame& f, PaintList& out) {
    out.rect(f.r.min, f.r.max(), {0.04f, 0.05f, 0.14f, 1});
    const Vec2 stars[] = {{0.1f, 0.15f}, {0.25f, 0.8f}, {0.85f, 0.2f}, {0.9f, 0.7f},
                          {0.6f, 0.1f},  {0.15f, 0.5f}, {0.75f, 0.88f}};
    for (Vec2 s : stars) out.circle(f.at(s.x, s.y), f.unit() * 0.012f, {1, 1, 0.9f, 0.9f});
    Vec2 c = f.at(0.5f, 0.55f);
    // From here on all is measured in radii from the centre, so the planet keeps its shape in a
    // wide rectangle. The ring reaches 0.3 x 1.45 = 0.435 of the shorter side: with the height the
    // shorter, its foot is at 0.55 + 0.435 = 0.985 down.
    float r = f.unit() * 0.3f;
    out.ring(c, r * 1.45f, {0.85f, 0.75f, 0.5f, 0.8f}, std::max(2.f, r * 0.08f));
    out.circle(c, r, {0.25f, 0.62f, 0.35f, 1});
    out.circle({c.x - r * 0.35f, c.y - r * 0.3f}, r * 0.35f, {0.35f, 0.72f, 0.42f, 1});
    // Trees and a flower on the top of the world.
    for (float dx : {-0.45f, 0.f, 0.4f}) {
        // The root gives the rim's height above the centre at dx, and the 0.05 sinks the trunk
        // slightly into the planet: for dx = -0.45 the base is about 0.893 - 0.05 = 0.843 radii
        // up. The max keeps the root from a negative number if a dx beyond 1 is added.
        Vec2 base{c.x + r * dx, c.y - r * std::sqrt(std::max(0.f, 1 - dx * dx)) + r * 0.05f};
        out.triangle({base.x - r * 0.12f, base.y}, {base.x + r * 0.12f, base.y}, {base.x, base.y - r * 0.35f},
                     {0.1f, 0.4f, 0.2f, 1});
    }
    // 0.2 and 0.98 make a distance of almost exactly 1 radius, so the flower sits on the rim.
    out.circle({c.x + r * 0.2f, c.y - r * 0.98f}, r * 0.06f, {0.95f, 0.4f, 0.55f, 1});
}

void mountains(const Frame& f, PaintList& out) {
    out.gradient(f.at(0, 0), f.at(1, 1), {0.3f, 0.55f, 0.9f, 1}, {0.3f, 0.55f, 0.9f, 1}, {0.75f, 0.88f, 1, 1},
                 {0.75f, 0.88f, 1, 1});
    out.circle(f.at(0.82f, 0.2f), f.unit() * 0.08f, {1, 0.95f, 0.7f, 1});
    struct Peak {
        float x, top, half;
        Color c;
    };
    // Wholly inside the picture: each peak's foot from its x - half to its x + half.
    const Peak peaks[] = {{0.3f, 0.22f, 0.3f, {0.38f, 0.42f, 0.55f, 1}}, {0.68f, 0.3f, 0.32f, {0.3f, 0.34f, 0.46f, 1}}};
    for (const Peak& p : peaks) {
        out.triangle(f.at(p.x - p.half, 1), f.at(p.x + p.half, 1), f.at(p.x, p.top), p.c);
        // Snow on the top third.
        float snow = (1 - p.top) * 0.3f, w = p.half * 0.3f;
        // Height and half width shrink by the same 0.3, so the cap's edges run along the peak's
        // own sides. The first peak gets a cap 0.78 x 0.3 = 0.234 high and 0.09 to each side.
        out.triangle(f.at(p.x - w, p.top + snow), f.at(p.x + w, p.top + snow), f.at(p.x, p.top), {0.97f, 0.98f, 1, 1});
    }
    // Painted last, so the snowfield hides the feet of both peaks below 0.86.
    out.rect(f.at(0, 0.86f), f.at(1, 1), {0.95f, 0.97f, 1, 1});
}

void centred(PaintList& out, const TextMetrics& m, Vec2 centre, float size, Color c, const std::string& s) {
    // Measured at the size it is drawn with; a different size here would put the text off centre.
    Vec2 ext = m.measure(s, size);
    out.text(centre - ext * 0.5f, size, c, s);
}

}  // namespace

void paintCreativePicture(int picture, const Rect& r, PaintList& out) {
    Frame f{r};
    switch (picture) {
        case 1: skyline(f, out); break;
        case 2: planet(f, out); break;
        case 3: mountains(f, out); break;
        // Picture 0 has no case of its own and arrives here with negative and too large numbers.
        default: lighthouse(f, out); break;
    }
    out.rectOutline(r.min, r.max(), {1, 1, 1, 0.25f}, 1);
}

void paintCreative(const AdCreative& c, const Rect& r, float s, const TextMetrics& metrics, PaintList& out) {
    // The picture takes the top, at a 2:1 shape that fits; the words share what is left.
    float words = 150 * s;
    // In a 1280 x 720 rectangle at scale 1 this is min(720 - 150, 640) = 570, so the picture is
    // 1140 x 570. A rectangle shorter than the words gets a picture of no height, and the words
    // start at its top.
    float pictureHeight = std::max(0.f, std::min(r.size.y - words, r.size.x / 2));
    Rect picture{{r.center().x - pictureHeight, r.min.y}, {pictureHeight * 2, pictureHeight}};
    paintCreativePicture(c.picture, picture, out);
    // A running centre line, not a top edge: title, line and pill are centred 34, 74 and 120
    // scaled units below the picture, within the 150 kept for them.
    float y = picture.max().y + 34 * s;
    centred(out, metrics, {r.center().x, y}, 38 * s, {1, 1, 1, 1}, c.title);
    y += 40 * s;
    centred(out, metrics, {r.center().x, y}, 21 * s, {0.78f, 0.8f, 0.86f, 1}, c.line);
    y += 46 * s;
    // The pill grows with its text: 24 scaled units of room at each side and 8 above and below.
    // Half its height as the corner radius rounds the ends fully.
    Vec2 pill = metrics.measure(c.action, 22 * s) + Vec2(48 * s, 16 * s);
    out.rect({r.center().x - pill.x / 2, y - pill.y / 2}, {r.center().x + pill.x / 2, y + pill.y / 2},
             {0.2f, 0.62f, 0.3f, 1}, pill.y / 2);
    centred(out, metrics, {r.center().x, y}, 22 * s, {1, 1, 1, 1}, c.action);
}

}  // namespace ts
