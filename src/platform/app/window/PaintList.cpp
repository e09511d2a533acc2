// PaintList shapes and the word wrapping shared by every painter.
#include "platform/app/window/PaintList.h"

namespace ts {

// Records shapes and text in call order, one command each, and breaks text into lines. Each shape
// method fills only the fields its kind uses and leaves the rest at their defaults, so whoever
// draws a command must choose fields by kind; a radius travels in b.x and an arc's angles in c.
// Line breaking is shared, but it relies on the virtual measure, so breaks follow the fonts of the
// implementation in use.
void PaintList::rect(Vec2 min, Vec2 max, Color c, float rounding) {
    PaintCommand p;
    p.kind = PaintCommand::Kind::Rect;
    p.a = min;
    p.b = max;
    p.color = c;
    p.rounding = rounding;
    commands.push_back(std::move(p));
}

void PaintList::rectOutline(Vec2 min, Vec2 max, Color c, float thickness, float rounding) {
    PaintCommand p;
    p.kind = PaintCommand::Kind::RectOutline;
    p.a = min;
    p.b = max;
    p.color = c;
    p.thickness = thickness;
    p.rounding = rounding;
    commands.push_back(std::move(p));
}

void PaintList::gradient(Vec2 min, Vec2 max, Color topLeft, Color topRight, Color bottomRight, Color bottomLeft) {
    PaintCommand p;
    p.kind = PaintCommand::Kind::Gradient;
    p.a = min;
    p.b = max;
    // The corners run clockwise from the top left, the order in which ImGuiPainter passes them on.
    p.colors[0] = topLeft;
    p.colors[1] = topRight;
    p.colors[2] = bottomRight;
    p.colors[3] = bottomLeft;
    commands.push_back(std::move(p));
}

void PaintList::circle(Vec2 centre, float radius, Color c) {
    PaintCommand p;
    p.kind = PaintCommand::Kind::Circle;
    p.a = centre;
    p.b = {radius, 0};
    p.color = c;
    commands.push_back(std::move(p));
}

void PaintList::ring(Vec2 centre, float radius, Color c, float thickness) {
    PaintCommand p;
    p.kind = PaintCommand::Kind::Ring;
    p.a = centre;
    p.b = {radius, 0};
    p.color = c;
    p.thickness = thickness;
    commands.push_back(std::move(p));
}

void PaintList::arc(Vec2 centre, float radius, float from, float to, Color c, float thickness) {
    PaintCommand p;
    p.kind = PaintCommand::Kind::Arc;
    p.a = centre;
    p.b = {radius, 0};
    p.c = {from, to};
    p.color = c;
    p.thickness = thickness;
    commands.push_back(std::move(p));
}

void PaintList::triangle(Vec2 p0, Vec2 p1, Vec2 p2, Color c) {
    PaintCommand p;
    p.kind = PaintCommand::Kind::Triangle;
    p.a = p0;
    p.b = p1;
    p.c = p2;
    p.color = c;
    commands.push_back(std::move(p));
}

void PaintList::line(Vec2 from, Vec2 to, Color c, float thickness) {
    PaintCommand p;
    p.kind = PaintCommand::Kind::Line;
    p.a = from;
    p.b = to;
    p.color = c;
    p.thickness = thickness;
    commands.push_back(std::move(p));
}

void PaintList::text(Vec2 topLeft, float size, Color c, std::string s) {
    PaintCommand p;
    p.kind = PaintCommand::Kind::Text;
    p.a = topLeft;
    p.color = c;
    p.fontSize = size;
    // The command owns its text, so strings built on the fly may be gone by the time the list is
    // drawn.
    p.text = std::move(s);
    commands.push_back(std::move(p));
}

// Fills lines greedily: with room for five equal characters, "aa bb cc" gives "aa bb" and "cc".
// There is always at least one line, so empty text gives one empty line and "a\n" gives "a" and an
// empty line.
std::vector<std::string> TextMetrics::wrap(std::string_view text, float size, float width) const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string_view para =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::string line;
        std::size_t i = 0;
        // The test includes the end so that an empty paragraph or a trailing space still yields a
        // last, empty word. Leading spaces vanish, since an empty line takes the next word without
        // a separator.
        while (i <= para.size()) {
            std::size_t sp = para.find(' ', i);
            std::string_view word = para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
            std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            // An empty line accepts any word, so an overlong word causes no blank line before it.
            // A width of 0 or less turns wrapping off, leaving only the line breaks.
            if (!line.empty() && width > 0 && measure(candidate, size).x > width) {
                lines.push_back(line);
                line = std::string(word);
            } else {
                line = candidate;
            }
            if (sp == std::string_view::npos) break;
            i = sp + 1;
        }
        // The loop stores a line only when the next word overflows it, so the paragraph's last
        // line is added here.
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace ts
