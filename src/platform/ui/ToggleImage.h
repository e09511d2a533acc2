// ToggleImage: shows whether an object is on. The Image on its own object takes `onSprite`
// while `watched` is active in the scene and `offSprite` while it is not (or is gone), so a
// toggle button can show its state without the code that flips the object knowing of it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

#include <string>

namespace ts {

class ToggleImage : public Component {
    TS_COMPONENT(ToggleImage)
public:
    Ref<GameObject> watched;
    std::string onSprite;
    std::string offSprite;

    // Sets the picture now; also done whenever the image is shown and every frame after the
    // updates (a click, which comes later in the frame, shows in the next one).
    void refresh();

    void onEnable() override { refresh(); }
    void lateUpdate() override { refresh(); }
    void describe(Fields& f) override;
    std::optional<FieldProblem> checkFields() const override;
};

}  // namespace ts
