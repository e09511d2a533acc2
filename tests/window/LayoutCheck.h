// The layout check shared by the window-shape tests: read from a state dump (with the text
// boxes the window's own font gives), every shown text must lie inside the window, inside its
// own rectangle and inside the box it sits on (the nearest button, panel, tile, badge or key
// image at or above it); no two shown texts of the same layer (everything under one
// backdrop, or the canvas) may overlap, and no two shown buttons of a layer either. Returns
// one line per problem.
#pragma once

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace ts::test::window {

// Edges are derived from x, y, w and h, in the same coordinates as the window, which the check
// takes as {0, 0, width, height}.
struct DumpRect {
    float x = 0, y = 0, w = 0, h = 0;
    float right() const { return x + w; }
    float bottom() const { return y + h; }
    // Expects an array in the order x, y, width, height; a shorter array or a non-number throws
    // from the JSON library instead of passing as an empty rectangle.
    static DumpRect of(const nlohmann::json& j) {
        return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.at(3).get<float>()};
    }
    // For messages only: coordinates are cut to whole numbers, so a text reported for half a pixel
    // can print the same edge as its box.
    std::string str() const {
        return "[" + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " + std::to_string(int(w)) + " " +
               std::to_string(int(h)) + "]";
    }
};

// The tolerances widen the outer rectangle on each side, limits included: with a right edge of 800
// and tx 0.5, an inner edge at 800.5 passes and 800.6 fails.
inline bool insideOf(const DumpRect& in, const DumpRect& out, float tx, float ty) {
    return in.x >= out.x - tx && in.y >= out.y - ty && in.right() <= out.right() + tx &&
           in.bottom() <= out.bottom() + ty;
}

// Slack forgives touching edges: with slack 1, spans 0 to 100 and 99 to 150 do not overlap, but 0
// to 100 and 98 to 150 do. Both axes must overlap.
inline bool overlapping(const DumpRect& a, const DumpRect& b, float slack) {
    return a.x < b.right() - slack && b.x < a.right() - slack && a.y < b.bottom() - slack && b.y < a.bottom() - slack;
}

// The parent paths of a path, nearest first ("A/B/C" -> "A/B", "A").
inline std::vector<std::string> ancestors(const std::string& path) {
    std::vector<std::string> out;
    // The i > 0 test ends the walk at a leading slash, where i - 1 would wrap round. A path
    // without a slash has no ancestors.
    for (std::size_t i = path.rfind('/'); i != std::string::npos && i > 0; i = path.rfind('/', i - 1))
        out.push_back(path.substr(0, i));
    return out;
}

inline std::vector<std::string> checkTextLayout(const nlohmann::json& dump, float width, float height,
                                                const std::string& where) {
    static const std::set<std::string> boxes = {"button", "panel", "tile", "badge", "key", "bar"};
    const nlohmann::json& objects = dump.at("objects");
    // A null kind accepts any sprite in boxes. The result points into dump, and null lets the
    // callers' walks go on to the next ancestor.
    auto shownImage = [&](const std::string& path, const char* kind) -> const nlohmann::json* {
        if (!objects.contains(path)) return nullptr;
        const nlohmann::json& o = objects.at(path);
        if (!o.value("active", false) || !o.contains("image") || !o.contains("rect")) return nullptr;
        std::string sprite = o.at("image").get<std::string>();
        bool match = kind ? sprite == kind : boxes.count(sprite) != 0;
        return match ? &o : nullptr;
    };
    struct Shown {
        std::string path, layer;
        DumpRect bounds;
    };
    std::vector<Shown> texts;
    std::vector<std::string> problems;
    const DumpRect window{0, 0, width, height};
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const nlohmann::json& o = it.value();
        // The presence of textBounds alone makes an object count as shown text; its active flag is
        // not read here, unlike for buttons below.
        if (!o.contains("textBounds")) continue;
        const std::string& path = it.key();
        DumpRect t = DumpRect::of(o.at("textBounds"));
        std::string at = where + ": " + path + " \"" + o.value("text", "") + "\" " + t.str();
        if (!insideOf(t, window, 0.5f, 0.5f)) problems.push_back(at + " is cut off by the window");
        DumpRect own = DumpRect::of(o.at("rect"));
        if (!insideOf(t, own, 1, 4)) problems.push_back(at + " spills out of its own rectangle " + own.str());
        std::vector<std::string> up = ancestors(path);
        // The object itself comes first, so a text on an object with its own box image is held to
        // that box.
        up.insert(up.begin(), path);
        for (const std::string& a : up)
            if (const nlohmann::json* box = shownImage(a, nullptr)) {
                DumpRect b = DumpRect::of(box->at("rect"));
                if (!insideOf(t, b, 1, 1)) problems.push_back(at + " leaves its box " + a + " " + b.str());
                // Only the nearest box counts; a text may leave boxes further out without a
                // report.
                break;
            }
        // Without a backdrop above it, "Canvas/TopBar/Coins" falls in layer "Canvas". Under a
        // shown backdrop the layer is that backdrop's path, so a popup's texts are not compared
        // with those it covers.
        std::string layer = path.substr(0, path.find('/'));
        for (const std::string& a : ancestors(path))
            if (shownImage(a, "backdrop")) {
                layer = a;
                break;
            }
        texts.push_back({path, layer, t});
    }
    // The same grouping as for texts above; change both together.
    auto layerOf = [&](const std::string& path) {
        for (const std::string& a : ancestors(path))
            if (shownImage(a, "backdrop")) return a;
        return path.substr(0, path.find('/'));
    };
    struct ShownButton {
        std::string path, layer;
        DumpRect rect;
    };
    std::vector<ShownButton> buttons;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const nlohmann::json& o = it.value();
        if (!o.value("button", false) || !o.value("active", false) || !o.contains("rect")) continue;
        if (o.value("image", "") == "backdrop") continue;  // it only stops clicks
        buttons.push_back({it.key(), layerOf(it.key()), DumpRect::of(o.at("rect"))});
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (!insideOf(buttons[i].rect, window, 0.5f, 0.5f))
            problems.push_back(where + ": button " + buttons[i].path + " " + buttons[i].rect.str() +
                               " is cut off by the window");
        // Starting at i + 1 reports each pair once. A button nested in another of its layer counts
        // as an overlap too.
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
            if (buttons[i].layer == buttons[j].layer && overlapping(buttons[i].rect, buttons[j].rect, 1))
                problems.push_back(where + ": button " + buttons[i].path + " " + buttons[i].rect.str() + " overlaps " +
                                   buttons[j].path + " " + buttons[j].rect.str());
    }
    // Compares the drawn text bounds, not the widgets' rectangles, which may overlap freely.
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            if (texts[i].layer == texts[j].layer && overlapping(texts[i].bounds, texts[j].bounds, 1))
                problems.push_back(where + ": " + texts[i].path + " " + texts[i].bounds.str() + " overlaps " +
                                   texts[j].path + " " + texts[j].bounds.str());
    // Empty means no problem was found, which is also the result for a dump without texts or
    // buttons.
    return problems;
}

}  // namespace ts::test::window
