// ToggleImage: the picture follows the watched object's state.
#include "platform/ui/ToggleImage.h"

#include "platform/ui/Image.h"
#include "platform/ui/Sprites.h"

namespace ts {

// Checks both sprite names against the catalogue and, on each refresh, copies one of them into the
// Image on the same object.
TS_REGISTER(ToggleImage, Component) {}

void ToggleImage::describe(Fields& f) {
    f("watched", watched);
    f("onSprite", onSprite);
    f("offSprite", offSprite);
}

std::optional<FieldProblem> ToggleImage::checkFields() const {
    if (std::string bad = sprites::problem(onSprite); !bad.empty()) return FieldProblem{"onSprite", bad};
    if (std::string bad = sprites::problem(offSprite); !bad.empty()) return FieldProblem{"offSprite", bad};
    return std::nullopt;
}

void ToggleImage::refresh() {
    Image* img = getComponent<Image>();
    if (!img) return;
    // A watched object that is gone reads as null and counts as off. An inactive parent also makes
    // it off.
    GameObject* w = watched.get();
    img->sprite = w && w->activeInHierarchy() ? onSprite : offSprite;
}

}  // namespace ts
