// SpritePainter: one small drawing function per sprite, found by name.
#include "platform/app/window/SpritePainter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace ts {

namespace {

using namespace sprite_look;

struct Canvas2 {
    const Rect& r;
    Color c;
    PaintList& out;
    float side() const { return std::min(r.size.x, r.size.y); }
    Vec2 centre() const { return r.center(); }
    // A point of the sprite's square, (0, 0) top-left to (1, 1) bottom-right of the centred
    // square of the shorter side, so icons keep their shape in any rectangle.
    Vec2 at(float x, float y) const {
        float s = side();
        return centre() + Vec2((x - 0.5f) * s, (y - 0.5f) * s);
    }
};

Color scaled(Color c, float k, float alpha = 1) { return {c.r * k, c.g * k, c.b * k, c.a * alpha}; }

void tile(const Canvas2& k) {
    float round = std::min(0.18f * k.side(), 16.f);
    k.out.rect(k.r.min, k.r.max(), {kTile.r, kTile.g, kTile.b, kTile.a * k.c.a}, round);
    k.out.rectOutline(k.r.min, k.r.max(), scaled(k.c, 1, 0.35f), 1.5f, round);
}

void crossOut(const Canvas2& k) {
    Color m{kOffMark.r, kOffMark.g, kOffMark.b, kOffMark.a * k.c.a};
    k.out.line(k.at(0.2f, 0.2f), k.at(0.8f, 0.8f), m, 0.08f * k.side());
}

void speaker(const Canvas2& k, Color c, bool waves) {
    PaintList& o = k.out;
    o.rect(k.at(0.2f, 0.4f), k.at(0.34f, 0.6f), c);
    o.triangle(k.at(0.3f, 0.5f), k.at(0.52f, 0.24f), k.at(0.52f, 0.76f), c);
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
    o.line(k.at(0.41f, 0.28f), k.at(0.75f, 0.2f), c, 0.09f * s);
}

void paintNamed(const std::string& name, const Canvas2& k) {
    const Rect& r = k.r;
    PaintList& out = k.out;
    const Color c = k.c;
    const float side = k.side();
    const Vec2 centre = k.centre();
    if (name.empty() || name == "backdrop" || name == "bar") {
        // A flat box; a backdrop is square to the screen's edges, covering everything behind it.
        out.rect(r.min, r.max(), c);
    } else if (name == "button") {
        out.rect(r.min, r.max(), c, std::min(0.2f * side, 18.f));
    } else if (name == "panel") {
        float round = std::min(0.04f * side + 2, 12.f);
        out.rect(r.min, r.max(), c, round);
        out.rectOutline(r.min, r.max(), {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, std::min(1.f, c.a * 0.8f)}, 1.5f, round);
    } else if (name == "tile") {
        tile(k);
    } else if (name == "badge") {
        out.rect(r.min, r.max(), c, r.size.y / 2);
    } else if (name == "key") {
        float round = std::min(0.2f * side, 8.f);
        out.rect(r.min, r.max(), scaled(c, 0.25f, 0.85f), round);
        out.rectOutline(r.min, r.max(), c, std::max(1.5f, 0.06f * side), round);
    } else if (name == "blood") {
        // Red at the edges fading to nothing inside, as if the screen itself were hurt.
        float t = 0.22f * side;
        Color clear{c.r, c.g, c.b, 0};
        Vec2 min = r.min, max = r.max();
        out.gradient(min, {max.x, min.y + t}, c, c, clear, clear);
        out.gradient({min.x, max.y - t}, max, clear, clear, c, c);
        out.gradient(min, {min.x + t, max.y}, c, clear, clear, c);
        out.gradient({max.x - t, min.y}, max, clear, c, c, clear);
    } else if (name == "circle") {
        out.circle(centre, side / 2, c);
    } else if (name == "ring") {
        out.ring(centre, side / 2 - 0.06f * side, c, 0.12f * side);
    } else if (name == "pause") {
        float w = 0.22f * side, h = 0.7f * side;
        out.rect({centre.x - 1.6f * w, centre.y - h / 2}, {centre.x - 0.6f * w, centre.y + h / 2}, c);
        out.rect({centre.x + 0.6f * w, centre.y - h / 2}, {centre.x + 1.6f * w, centre.y + h / 2}, c);
    } else if (name == "play") {
        float h = 0.7f * side;
        out.triangle({centre.x - 0.3f * h, centre.y - h / 2}, {centre.x + 0.5f * h, centre.y},
                     {centre.x - 0.3f * h, centre.y + h / 2}, c);
    } else if (name == "close") {
        float h = 0.32f * side;
        out.line(centre - Vec2(h, h), centre + Vec2(h, h), c, 0.14f * side);
        out.line(centre + Vec2(-h, h), centre + Vec2(h, -h), c, 0.14f * side);
    } else if (name == "reticle") {
        // A thin ring with four ticks and a dot: where the shot lands.
        float rr = side / 2 - 0.08f * side, w = std::max(1.5f, 0.07f * side);
        out.ring(centre, rr, c, w);
        for (Vec2 d : {Vec2(1, 0), Vec2(-1, 0), Vec2(0, 1), Vec2(0, -1)})
            out.line(centre + d * (rr * 0.55f), centre + d * (rr * 1.25f), c, w);
        out.circle(centre, std::max(1.5f, 0.06f * side), c);
    } else if (name == "wedge-up" || name == "wedge-down" || name == "wedge-left" || name == "wedge-right") {
        // A solid arrowhead pointing off the screen.
        Vec2 d = name == "wedge-up" ? Vec2(0, -1) : name == "wedge-down" ? Vec2(0, 1) : name == "wedge-left" ? Vec2(-1, 0) : Vec2(1, 0);
        Vec2 n(-d.y, d.x);
        float h = side / 2;
        out.triangle(centre + d * h, centre - d * (h * 0.5f) + n * h, centre - d * (h * 0.5f) - n * h, c);
    } else if (name == "sound_on" || name == "sound_off") {
        bool on = name == "sound_on";
        tile(k);
        speaker(k, on ? c : scaled(c, 0.5f), on);
        if (!on) crossOut(k);
    } else if (name == "music_on" || name == "music_off") {
        bool on = name == "music_on";
        tile(k);
        note(k, on ? c : scaled(c, 0.5f));
        if (!on) crossOut(k);
    } else if (name == "sight") {
        float t = std::max(1.5f, 0.07f * side);
        out.ring(centre, 0.36f * side, c, t);
        out.line(k.at(0.5f, 0.06f), k.at(0.5f, 0.34f), c, t);
        out.line(k.at(0.5f, 0.66f), k.at(0.5f, 0.94f), c, t);
        out.line(k.at(0.06f, 0.5f), k.at(0.34f, 0.5f), c, t);
        out.line(k.at(0.66f, 0.5f), k.at(0.94f, 0.5f), c, t);
        out.circle(centre, 0.05f * side, c);
    } else if (name == "mouse") {
        float t = std::max(1.5f, 0.06f * side);
        Vec2 min = k.at(0.28f, 0.1f), max = k.at(0.72f, 0.9f);
        out.rectOutline(min, max, c, t, 0.2f * side);
        out.line(k.at(0.28f, 0.42f), k.at(0.72f, 0.42f), c, t);
        out.line(k.at(0.5f, 0.1f), k.at(0.5f, 0.42f), c, t);
    } else if (name == "gamepad") {
        float t = std::max(1.5f, 0.05f * side);
        out.rectOutline(k.at(0.06f, 0.28f), k.at(0.94f, 0.74f), c, t, 0.2f * side);
        out.rect(k.at(0.18f, 0.47f), k.at(0.36f, 0.53f), c);
        out.rect(k.at(0.24f, 0.41f), k.at(0.30f, 0.59f), c);
        out.circle(k.at(0.7f, 0.43f), 0.045f * side, c);
        out.circle(k.at(0.8f, 0.53f), 0.045f * side, c);
        out.circle(k.at(0.6f, 0.53f), 0.045f * side, c);
        out.circle(k.at(0.7f, 0.63f), 0.045f * side, c);
    } else if (name == "touch") {
        out.circle(centre, 0.14f * side, c);
        out.ring(centre, 0.28f * side, scaled(c, 1, 0.7f), std::max(1.5f, 0.05f * side));
        out.ring(centre, 0.42f * side, scaled(c, 1, 0.4f), std::max(1.5f, 0.04f * side));
    } else if (name == "stick") {
        out.ring(centre, 0.44f * side, c, std::max(1.5f, 0.05f * side));
        out.circle(centre, 0.2f * side, c);
    } else if (name == "coin") {
        out.circle(centre, 0.46f * side, c);
        out.ring(centre, 0.34f * side, scaled(c, 0.7f), std::max(1.f, 0.06f * side));
    } else if (name == "lock") {
        float t = std::max(1.5f, 0.08f * side);
        out.arc(k.at(0.5f, 0.42f), 0.2f * side, 3.1416f, 2 * 3.1416f, c, t);
        out.line(k.at(0.3f, 0.42f), k.at(0.3f, 0.5f), c, t);
        out.line(k.at(0.7f, 0.42f), k.at(0.7f, 0.5f), c, t);
        out.rect(k.at(0.2f, 0.5f), k.at(0.8f, 0.88f), c, 0.06f * side);
    } else {
        // Not in the catalogue: loud, so a typo in code shows at once.
        out.rect(r.min, r.max(), kMissing);
        out.line(r.min, r.max(), {0, 0, 0, 1}, 3);
        out.line({r.min.x, r.max().y}, {r.max().x, r.min.y}, {0, 0, 0, 1}, 3);
    }
}

}  // namespace

void paintSprite(std::string_view sprite, const Rect& r, Color tint, PaintList& out) {
    std::string name(sprite);
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    paintNamed(name, Canvas2{r, tint, out});
}

}  // namespace ts
