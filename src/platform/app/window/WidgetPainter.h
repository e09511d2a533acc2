// WidgetPainter: the scene's widgets as paint commands. Canvases are drawn in sortOrder
// (scene order on a tie), each widget in its rectangle from the ui module's layout, scaled to
// the screen: Image (its sprite tinted with its colour, SpritePainter.h; a filled image shows
// the left part given by its fill),
// Slider (track and fill), Button (hover and pressed looks over its image, or a plain button
// face when it has none; greyed while not interactable) and Text (size scaled with the
// canvas, colour, alignment, word-wrapped to the rectangle's width). The keyboard's and
// gamepad's focus (UiNavigation) is a bright ring around its button, over everything.
#pragma once

#include "platform/app/window/PaintList.h"
#include "platform/core/World.h"
#include "platform/ui/Layout.h"

#include <optional>

namespace ts {

class Text;

struct PointerState {
    std::optional<Vec2> position;  // none: no pointer over the window (or the cursor is locked)
    bool held = false;
};

void paintWidgets(const World& world, Vec2 screen, const PointerState& pointer, const TextMetrics& metrics,
                  PaintList& out);

// A Text's lines as they are drawn in the rectangle `r` (canvas scale `scale`): each line's
// box (its width, the font's line height) and size; and the box around all of them, none for
// an empty text. What the window draws is exactly this.
struct TextLine {
    Rect box;
    float size = 0;
    std::string text;
};
std::vector<TextLine> layoutText(const Text& t, const Rect& r, float scale, const TextMetrics& metrics);
std::optional<Rect> textBounds(const Text& t, const Rect& r, float scale, const TextMetrics& metrics);

// The looks the painter gives a button, for tests and for other painters.
namespace widget_look {
inline constexpr Color kHoverVeil{1, 1, 1, 0.14f};
inline constexpr Color kPressedVeil{0, 0, 0, 0.28f};
inline constexpr Color kDisabledVeil{0.5f, 0.5f, 0.5f, 0.5f};
inline constexpr Color kButtonFace{0.28f, 0.32f, 0.38f, 0.95f};
inline constexpr Color kSliderTrack{0.05f, 0.05f, 0.07f, 0.6f};
inline constexpr Color kSliderFill{0.35f, 0.85f, 0.4f, 1};
inline constexpr Color kFocusRing{1, 0.86f, 0.25f, 1};
}  // namespace widget_look

}  // namespace ts
