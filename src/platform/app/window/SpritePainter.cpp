// SpritePainter: one small drawing function per sprite, found by name in a table.
#include "platform/app/window/SpritePainter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace ts {

namespace {

using namespace sprite_look;

// What each drawing function gets: the rectangle, the tint and the list to append to. The
// rectangle and the list are held by reference, so a Canvas2 is good only for the length of one
// paintSprite call.
struct Canvas2 {
    const Rect& r;
    Color c;
    PaintList& out;
    float side() const { return std::min(r.size.x, r.size.y); }
    Vec2 centre() const { return r.center(); }
    // A point of the sprite's square, (0, 0) top-left to (1, 1) bottom-right of the centred
    // square of the shorter side, so icons keep their shape in any rectangle.
    Vec2 at(float x, float y) const {
        // In a 200 by 100 rectangle at the origin the side is 100 and the centre (100, 50), so (0,
        // 0) lands on (50, 0) and (1, 1) on (150, 100).
        float s = side();
        return centre() + Vec2((x - 0.5f) * s, (y - 0.5f) * s);
    }
};

// `k` changes the brightness alone and `alpha` the opacity alone: scaled(c, 0.5f) is half as
// bright but just as opaque. Nothing is clamped here.
Color scaled(Color c, float k, float alpha = 1) { return {c.r * k, c.g * k, c.b * k, c.a * alpha}; }

// The fill keeps its own colour and takes only the tint's alpha, so a fading icon takes its tile
// along. The corner radius is 9 for a side of 50 and stops growing at 16.
void tile(const Canvas2& k) {
    float round = std::min(0.18f * k.side(), 16.f);
    k.out.rect(k.r.min, k.r.max(), {kTile.r, kTile.g, kTile.b, kTile.a * k.c.a}, round);
    k.out.rectOutline(k.r.min, k.r.max(), scaled(k.c, 1, 0.35f), 1.5f, round);
}

// The mark's colour does not follow the tint, only its alpha does, so it stands out from the
// dimmed icon below it.
void crossOut(const Canvas2& k) {
    Color m{kOffMark.r, kOffMark.g, kOffMark.b, kOffMark.a * k.c.a};
    k.out.line(k.at(0.2f, 0.2f), k.at(0.8f, 0.8f), m, 0.08f * k.side());
}

void speaker(const Canvas2& k, Color c, bool waves) {
    PaintList& o = k.out;
    o.rect(k.at(0.2f, 0.4f), k.at(0.34f, 0.6f), c);
    o.triangle(k.at(0.3f, 0.5f), k.at(0.52f, 0.24f), k.at(0.52f, 0.76f), c);
    // Fills in round the cone's narrow tip, which starts at 0.3, so that the body and the cone
    // join without a notch.
    o.rect(k.at(0.3f, 0.4f), k.at(0.4f, 0.6f), c);
    if (!waves) return;
    float s = k.side();
    o.arc(k.at(0.5f, 0.5f), 0.14f * s, -0.8f, 0.8f, c, 0.05f * s);
    o.arc(k.at(0.5f, 0.5f), 0.26f * s, -0.85f, 0.85f, c, 0.05f * s);
}

void note(const Canvas2& k, Color c) {
    PaintList& o = k.out;
    float s = k.side();
    o.circle(k.at(0.33f, 0.7f), 0.09f * s, c);
    o.circle(k.at(0.67f, 0.62f), 0.09f * s, c);
    o.rect(k.at(0.39f, 0.26f), k.at(0.43f, 0.7f), c);
    o.rect(k.at(0.73f, 0.18f), k.at(0.77f, 0.62f), c);
    // The right note sits 0.08 higher than the left one, and the beam rises by the same 0.08 to
    // meet both stems at their tops.
    o.line(k.at(0.41f, 0.28f), k.at(0.75f, 0.2f), c, 0.09f * s);
}

// A flat box; a backdrop is square to the screen's edges, covering everything behind it.
void box(const Canvas2& k) { k.out.rect(k.r.min, k.r.max(), k.c); }

// A solid arrowhead pointing off the screen, along `d`.
void wedge(const Canvas2& k, Vec2 d) {
    // `n` is `d` turned by a quarter, and `d` must have length 1 for the sizes to hold. With a
    // side of 40 and `d` (0, -1), the tip is 20 above the centre and the base lies 10 below it, 40
    // wide.
    Vec2 n(-d.y, d.x);
    float h = k.side() / 2;
    Vec2 centre = k.centre();
    k.out.triangle(centre + d * h, centre - d * (h * 0.5f) + n * h, centre - d * (h * 0.5f) - n * h, k.c);
}

// An icon on its tile, dimmed and crossed out while off.
void toggle(const Canvas2& k, bool on, void (*icon)(const Canvas2&, Color, bool)) {
    // The order matters, as later shapes cover earlier ones: tile, icon, then the cross. `on` goes
    // to the icon too, so that the speaker also drops its waves while off.
    tile(k);
    icon(k, on ? k.c : scaled(k.c, 0.5f), on);
    if (!on) crossOut(k);
}

// Gives note() the signature toggle() calls. The flag is ignored because the note has no part to
// leave out; dimming and the cross alone tell that it is off.
void noteIcon(const Canvas2& k, Color c, bool) { note(k, c); }

void button(const Canvas2& k) { k.out.rect(k.r.min, k.r.max(), k.c, std::min(0.2f * k.side(), 18.f)); }

void panel(const Canvas2& k) {
    const Color c = k.c;
    // The radius grows slowly with the panel, 6 at a side of 100, and stays at 12 from 250 on.
    float round = std::min(0.04f * k.side() + 2, 12.f);
    k.out.rect(k.r.min, k.r.max(), c, round);
    k.out.rectOutline(k.r.min, k.r.max(), {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, std::min(1.f, c.a * 0.8f)}, 1.5f, round);
}

// A radius of half the height rounds the ends fully: a wide badge is a pill, a square one a disc.
void badge(const Canvas2& k) { k.out.rect(k.r.min, k.r.max(), k.c, k.r.size.y / 2); }

void key(const Canvas2& k) {
    float side = k.side();
    float round = std::min(0.2f * side, 8.f);
    k.out.rect(k.r.min, k.r.max(), scaled(k.c, 0.25f, 0.85f), round);
    k.out.rectOutline(k.r.min, k.r.max(), k.c, std::max(1.5f, 0.06f * side), round);
}

// Red at the edges fading to nothing inside, as if the screen itself were hurt.
void blood(const Canvas2& k) {
    const Color c = k.c;
    float t = 0.22f * k.side();
    // The tint's own colour at zero alpha, so that the strips fade in opacity only and do not
    // shift towards black on the way.
    Color clear{c.r, c.g, c.b, 0};
    Vec2 min = k.r.min, max = k.r.max();
    // The corner colours go clockwise from the top left. The four strips overlap in the corners of
    // the rectangle, which makes the red denser there.
    k.out.gradient(min, {max.x, min.y + t}, c, c, clear, clear);
    k.out.gradient({min.x, max.y - t}, max, clear, clear, c, c);
    k.out.gradient(min, {min.x + t, max.y}, c, clear, clear, c);
    k.out.gradient({max.x - t, min.y}, max, clear, c, c, clear);
}

void circle(const Canvas2& k) { k.out.circle(k.centre(), k.side() / 2, k.c); }

void ring(const Canvas2& k) {
    float side = k.side();
    k.out.ring(k.centre(), side / 2 - 0.06f * side, k.c, 0.12f * side);
}

void pause(const Canvas2& k) {
    float side = k.side();
    Vec2 centre = k.centre();
    // With a side of 100 each bar is 22 wide and 70 tall, and the gap between them is 1.2 bars,
    // 26.4.
    float w = 0.22f * side, h = 0.7f * side;
    k.out.rect({centre.x - 1.6f * w, centre.y - h / 2}, {centre.x - 0.6f * w, centre.y + h / 2}, k.c);
    k.out.rect({centre.x + 0.6f * w, centre.y - h / 2}, {centre.x + 1.6f * w, centre.y + h / 2}, k.c);
}

void play(const Canvas2& k) {
    Vec2 centre = k.centre();
    float h = 0.7f * k.side();
    // The triangle reaches further right of the centre than left, 0.5 against 0.3 of its height,
    // since its weight lies near the base and an even split would look shifted to the left.
    k.out.triangle({centre.x - 0.3f * h, centre.y - h / 2}, {centre.x + 0.5f * h, centre.y},
                   {centre.x - 0.3f * h, centre.y + h / 2}, k.c);
}

void close(const Canvas2& k) {
    float side = k.side();
    Vec2 centre = k.centre();
    float h = 0.32f * side;
    k.out.line(centre - Vec2(h, h), centre + Vec2(h, h), k.c, 0.14f * side);
    k.out.line(centre + Vec2(-h, h), centre + Vec2(h, -h), k.c, 0.14f * side);
}

// A thin ring with four ticks and a dot: where the shot lands. Each stroke lies on a dark edge,
// so that the white reticle reads on snow and sky as well as on asphalt.
void reticle(const Canvas2& k) {
    float side = k.side();
    Vec2 centre = k.centre();
    // The floors of 1.5 pixels keep a small reticle visible. At a side of 100 the ring's radius is
    // 42, the strokes are 7 wide and the dark edge adds 5 on each side.
    float rr = side / 2 - 0.08f * side, w = std::max(1.5f, 0.07f * side), e = std::max(1.5f, 0.05f * side);
    const Color edge{0.04f, 0.04f, 0.05f, 0.55f * k.c.a};
    // All the dark edges go in before any bright stroke; drawn in pairs, the ticks' edges would
    // cut dark bands across the ring they cross.
    k.out.ring(centre, rr, edge, w + 2 * e);
    for (Vec2 d : {Vec2(1, 0), Vec2(-1, 0), Vec2(0, 1), Vec2(0, -1)})
        k.out.line(centre + d * (rr * 0.55f - e), centre + d * (rr * 1.25f + e), edge, w + 2 * e);
    k.out.circle(centre, std::max(1.5f, 0.06f * side) + e, edge);
    k.out.ring(centre, rr, k.c, w);
    for (Vec2 d : {Vec2(1, 0), Vec2(-1, 0), Vec2(0, 1), Vec2(0, -1)})
        k.out.line(centre + d * (rr * 0.55f), centre + d * (rr * 1.25f), k.c, w);
    k.out.circle(centre, std::max(1.5f, 0.06f * side), k.c);
}

// Four short strokes on the diagonals round an empty middle, each on a dark edge so that it
// reads on snow as on asphalt: a shot that landed.
void hitmark(const Canvas2& k) {
    float side = k.side();
    Vec2 centre = k.centre();
    float w = std::max(2.f, 0.1f * side);
    Color edge{0.05f, 0.05f, 0.06f, 0.75f * k.c.a};
    // These strokes do not meet one another, so each can follow its own edge at once. The
    // directions are not of length 1: 0.16 and 0.4 are offsets along each axis.
    for (Vec2 d : {Vec2(1, 1), Vec2(-1, 1), Vec2(1, -1), Vec2(-1, -1)}) {
        Vec2 a = centre + d * (0.16f * side), b = centre + d * (0.4f * side);
        k.out.line(a, b, edge, w + std::max(2.f, 0.06f * side));
        k.out.line(a, b, k.c, w);
    }
}

// Four corner brackets round an empty middle, on dark edges: a sight on its target.
void brackets(const Canvas2& k) {
    float side = k.side();
    float w = std::max(2.f, 0.06f * side), arm = 0.22f * side, e = std::max(2.f, 0.04f * side);
    Color edge{0.05f, 0.05f, 0.06f, 0.7f * k.c.a};
    for (Vec2 d : {Vec2(1, 1), Vec2(-1, 1), Vec2(1, -1), Vec2(-1, -1)}) {
        Vec2 corner = k.centre() + d * (0.46f * side);
        // Both edges of a corner come before both strokes, or the second edge would darken the
        // first stroke where they meet. They start half of `e` beyond the corner, so that its
        // outside is dark too.
        k.out.line(corner + Vec2(d.x * e / 2, 0), corner - Vec2(d.x * arm, 0), edge, w + e);
        k.out.line(corner + Vec2(0, d.y * e / 2), corner - Vec2(0, d.y * arm), edge, w + e);
        k.out.line(corner, corner - Vec2(d.x * arm, 0), k.c, w);
        k.out.line(corner, corner - Vec2(0, d.y * arm), k.c, w);
    }
}

void sight(const Canvas2& k) {
    const Color c = k.c;
    float side = k.side();
    float t = std::max(1.5f, 0.07f * side);
    // The four lines run from 0.44 of the side to 0.16 from the centre, crossing the ring at 0.36
    // and leaving a gap round the dot.
    k.out.ring(k.centre(), 0.36f * side, c, t);
    k.out.line(k.at(0.5f, 0.06f), k.at(0.5f, 0.34f), c, t);
    k.out.line(k.at(0.5f, 0.66f), k.at(0.5f, 0.94f), c, t);
    k.out.line(k.at(0.06f, 0.5f), k.at(0.34f, 0.5f), c, t);
    k.out.line(k.at(0.66f, 0.5f), k.at(0.94f, 0.5f), c, t);
    k.out.circle(k.centre(), 0.05f * side, c);
}

void mouse(const Canvas2& k) {
    const Color c = k.c;
    float side = k.side();
    float t = std::max(1.5f, 0.06f * side);
    // The body is 0.44 of the side wide, so the corner radius of 0.2 makes its ends almost half
    // circles.
    Vec2 min = k.at(0.28f, 0.1f), max = k.at(0.72f, 0.9f);
    k.out.rectOutline(min, max, c, t, 0.2f * side);
    k.out.line(k.at(0.28f, 0.42f), k.at(0.72f, 0.42f), c, t);
    k.out.line(k.at(0.5f, 0.1f), k.at(0.5f, 0.42f), c, t);
}

void gamepad(const Canvas2& k) {
    const Color c = k.c;
    float side = k.side();
    float t = std::max(1.5f, 0.05f * side);
    k.out.rectOutline(k.at(0.06f, 0.28f), k.at(0.94f, 0.74f), c, t, 0.2f * side);
    // Two crossing bars, both centred on (0.27, 0.5), make the pad; the four discs lie 0.1 from
    // (0.7, 0.53).
    k.out.rect(k.at(0.18f, 0.47f), k.at(0.36f, 0.53f), c);
    k.out.rect(k.at(0.24f, 0.41f), k.at(0.30f, 0.59f), c);
    k.out.circle(k.at(0.7f, 0.43f), 0.045f * side, c);
    k.out.circle(k.at(0.8f, 0.53f), 0.045f * side, c);
    k.out.circle(k.at(0.6f, 0.53f), 0.045f * side, c);
    k.out.circle(k.at(0.7f, 0.63f), 0.045f * side, c);
}

void touch(const Canvas2& k) {
    const Color c = k.c;
    float side = k.side();
    Vec2 centre = k.centre();
    k.out.circle(centre, 0.14f * side, c);
    // The rings lose opacity outwards, 0.7 and then 0.4 of the tint's, like a ripple from the
    // disc.
    k.out.ring(centre, 0.28f * side, scaled(c, 1, 0.7f), std::max(1.5f, 0.05f * side));
    k.out.ring(centre, 0.42f * side, scaled(c, 1, 0.4f), std::max(1.5f, 0.04f * side));
}

void stick(const Canvas2& k) {
    float side = k.side();
    k.out.ring(k.centre(), 0.44f * side, k.c, std::max(1.5f, 0.05f * side));
    k.out.circle(k.centre(), 0.2f * side, k.c);
}

void coin(const Canvas2& k) {
    float side = k.side();
    k.out.circle(k.centre(), 0.46f * side, k.c);
    // The rim is darker rather than more transparent, as a translucent ring of the same colour
    // would not show on the disc.
    k.out.ring(k.centre(), 0.34f * side, scaled(k.c, 0.7f), std::max(1.f, 0.06f * side));
}

void lock(const Canvas2& k) {
    const Color c = k.c;
    float side = k.side();
    float t = std::max(1.5f, 0.08f * side);
    // The half circle ends at 0.3 and 0.7 across, where the two short legs carry it down to the
    // body at 0.5.
    k.out.arc(k.at(0.5f, 0.42f), 0.2f * side, 3.1416f, 2 * 3.1416f, c, t);
    k.out.line(k.at(0.3f, 0.42f), k.at(0.3f, 0.5f), c, t);
    k.out.line(k.at(0.7f, 0.42f), k.at(0.7f, 0.5f), c, t);
    k.out.rect(k.at(0.2f, 0.5f), k.at(0.8f, 0.88f), c, 0.06f * side);
}

// Not in the catalogue: loud, so a typo in code shows at once.
void missing(const Canvas2& k) {
    // The tint is ignored, alpha included, so a wrong name shows even when drawn with a
    // transparent tint. It fills the whole rectangle, not just the centred square.
    const Rect& r = k.r;
    k.out.rect(r.min, r.max(), kMissing);
    k.out.line(r.min, r.max(), {0, 0, 0, 1}, 3);
    k.out.line({r.min.x, r.max().y}, {r.max().x, r.min.y}, {0, 0, 0, 1}, 3);
}

// Plain function pointers and views of string literals let the table be constexpr; a lambda in it
// must therefore capture nothing.
struct Drawing {
    std::string_view name;
    void (*draw)(const Canvas2& k);
};

// Every sprite's drawing, by its name in lower case ("" is a plain box).
constexpr Drawing kDrawings[] = {
    {"", box},
    {"backdrop", box},
    {"bar", box},
    {"button", button},
    {"panel", panel},
    {"tile", tile},
    {"badge", badge},
    {"key", key},
    {"blood", blood},
    {"circle", circle},
    {"ring", ring},
    {"pause", pause},
    {"play", play},
    {"close", close},
    {"reticle", reticle},
    {"wedge-up",
     [](const Canvas2& k) {
         // Up is negative, as y grows down the screen.
         wedge(k, {0, -1});
     }},
    {"wedge-down",
     [](const Canvas2& k) {
         wedge(k, {0, 1});
     }},
    {"wedge-left",
     [](const Canvas2& k) {
         wedge(k, {-1, 0});
     }},
    {"wedge-right",
     [](const Canvas2& k) {
         wedge(k, {1, 0});
     }},
    {"sound_on", [](const Canvas2& k) { toggle(k, true, speaker); }},
    {"sound_off", [](const Canvas2& k) { toggle(k, false, speaker); }},
    {"music_on", [](const Canvas2& k) { toggle(k, true, noteIcon); }},
    {"music_off", [](const Canvas2& k) { toggle(k, false, noteIcon); }},
    // The music button's one picture: the note alone, saying neither on nor off.
    {"music", [](const Canvas2& k) { toggle(k, true, noteIcon); }},
    {"sight", sight},
    {"mouse", mouse},
    {"gamepad", gamepad},
    {"touch", touch},
    {"stick", stick},
    {"coin", coin},
    {"lock", lock},
    {"hitmark", hitmark},
    {"brackets", brackets},
};

// Compares exactly and takes the first match, so `name` must already be in lower case and a
// repeated name in the table would never be reached.
void paintNamed(const std::string& name, const Canvas2& k) {
    for (const Drawing& d : kDrawings)
        if (d.name == name) return d.draw(k);
    missing(k);
}

}  // namespace

void paintSprite(std::string_view sprite, const Rect& r, Color tint, PaintList& out) {
    std::string name(sprite);
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast to unsigned first. "Sound_ON" becomes "sound_on".
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    paintNamed(name, Canvas2{r, tint, out});
}

}  // namespace ts
