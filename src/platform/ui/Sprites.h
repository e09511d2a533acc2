// The sprite names an Image can show. Every name here has a drawing in each painter; a name
// that is not here is refused when a scene is loaded, so no image ever falls back to a blank
// box for a picture that does not exist. The empty name is a flat box of the image's colour.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ts::sprites {

// Every known name, the empty one first.
std::span<const std::string_view> names();
// Whether an Image may show this sprite (names are compared ignoring case).
bool known(std::string_view name);
// The problem with a name for a load error ("" when it is known).
std::string problem(std::string_view name);

}  // namespace ts::sprites
