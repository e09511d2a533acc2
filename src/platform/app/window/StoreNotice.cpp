// The not-saved notice and the store dialog as paint commands; sizes are given for a
// 1280 x 720 screen and scaled to the real one, as the advert overlays are.
#include "platform/app/window/StoreNotice.h"

#include "platform/app/window/Overlays.h"
#include "platform/core/SettingsStore.h"

#include <algorithm>

namespace ts {

namespace {

// Paints the two messages about the stored settings. notSavedNotice turns the store's problem into
// a line of text, which paintStoreNotice wraps into a red box at the top; paintStoreDialog covers
// the whole screen and puts a panel with title, message and button on it. Nothing is kept between
// calls: every size is worked out again from the screen, so the same screen gives the same
// rectangles.
void centredText(PaintList& out, const TextMetrics& m, Vec2 centre, float size, Color c, const std::string& s) {
    Vec2 ext = m.measure(s, size);
    out.text(centre - ext * 0.5f, size, c, s);
}

Rect dialogPanel(Vec2 screen) {
    float s = adScale(screen);
    // At scale 1 the panel is 760 x 360; a smaller screen limits it to 94% of the width and 90% of
    // the height.
    Vec2 size = Vec2(std::min(760 * s, screen.x * 0.94f), std::min(360 * s, screen.y * 0.9f));
    return {screen * 0.5f - size * 0.5f, size};
}

}  // namespace

std::string notSavedNotice(const SettingsStore& store) {
    std::string problem = store.saveProblem();
    // An empty problem must give an empty notice, without the prefix, because paintStoreNotice
    // draws nothing only for an empty string.
    return problem.empty() ? "" : kNotSavedPrefix + problem;
}

void paintStoreNotice(const std::string& notice, Vec2 screen, const TextMetrics& metrics, PaintList& out) {
    if (notice.empty()) return;
    float s = adScale(screen);
    float size = 18 * s, pad = 10 * s;
    float width = std::min(900 * s, screen.x * 0.92f);
    std::vector<std::string> lines = metrics.wrap(notice, size, width - 2 * pad);
    float lineHeight = metrics.measure("Ag", size).y * 1.15f;
    Vec2 min{(screen.x - width) / 2, 8 * s};
    // The box is sized after wrapping, so it grows with the number of lines.
    Vec2 max = min + Vec2(width, 2 * pad + lineHeight * static_cast<float>(lines.size()));
    out.rect(min, max, {0.55f, 0.07f, 0.07f, 0.93f}, 8 * s);
    out.rectOutline(min, max, {1, 0.75f, 0.7f, 0.9f}, 2, 8 * s);
    // centredText takes a line's centre, so the first one lies half a line below the padding.
    float y = min.y + pad + lineHeight / 2;
    for (const std::string& line : lines) {
        centredText(out, metrics, {screen.x / 2, y}, size, {1, 1, 1, 1}, line);
        y += lineHeight;
    }
}

Rect storeDialogButtonRect(Vec2 screen) {
    Rect p = dialogPanel(screen);
    float s = adScale(screen);
    Vec2 size = Vec2(200, 56) * s;
    return {{p.center().x - size.x / 2, p.max().y - 30 * s - size.y}, size};
}

void paintStoreDialog(const std::string& title, const std::string& message, Vec2 screen, const TextMetrics& metrics,
                      PaintList& out) {
    float s = adScale(screen);
    out.rect({0, 0}, screen, {0.08f, 0.09f, 0.11f, 1});
    Rect panel = dialogPanel(screen);
    out.rect(panel.min, panel.max(), {0.95f, 0.95f, 0.97f, 1}, 14 * s);
    centredText(out, metrics, {panel.center().x, panel.min.y + 42 * s}, 30 * s, {0.1f, 0.1f, 0.12f, 1}, title);
    float size = 19 * s;
    float lineHeight = metrics.measure("Ag", size).y * 1.2f;
    float y = panel.min.y + 90 * s;
    for (const std::string& line : metrics.wrap(message, size, panel.size.x - 60 * s)) {
        centredText(out, metrics, {panel.center().x, y}, size, {0.2f, 0.2f, 0.24f, 1}, line);
        y += lineHeight;
    }
    // Taken from the same function callers can use for clicks, so the drawn button and its
    // clickable area agree.
    Rect button = storeDialogButtonRect(screen);
    out.rect(button.min, button.max(), {0.2f, 0.45f, 0.75f, 1}, 10 * s);
    centredText(out, metrics, button.center(), 22 * s, {1, 1, 1, 1}, "Quit");
}

}  // namespace ts
