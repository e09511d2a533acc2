// SpritePainter: the drawing of every sprite of the catalogue (platform/ui/Sprites.h) as
// paint commands inside a rectangle, tinted with the image's colour. Boxes ("button",
// "panel", "backdrop", "bar", "tile", "badge", "key"), effects ("blood"), the battle's marks
// ("reticle", the off-screen "wedge-up"/"-down"/"-left"/"-right") and icons: the
// sound and music toggles (speaker and note, each crossed out when off), the sight, the
// input devices of the controls card, the coin and the lock. Icons sit on a dark tile of
// their own and are drawn in the tint, so a white image shows a white picture.
#pragma once

#include "platform/app/window/PaintList.h"
#include "platform/ui/Layout.h"

#include <string_view>

namespace ts {

namespace sprite_look {
inline constexpr Color kTile{0.16f, 0.18f, 0.23f, 0.96f};
inline constexpr Color kOffMark{0.92f, 0.26f, 0.2f, 1};
// What a name outside the catalogue shows (only code can set one; files are refused):
// a loud checker, never a blank box.
inline constexpr Color kMissing{1, 0, 1, 1};
}  // namespace sprite_look

// Appends the drawing of `sprite` (any case) in `r`; a name that is not in the catalogue
// draws the missing-picture marker.
void paintSprite(std::string_view sprite, const Rect& r, Color tint, PaintList& out);

}  // namespace ts
