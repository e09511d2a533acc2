// Text: a line or block of text drawn in its widget rectangle.
#pragma once

#include "platform/ui/Widget.h"

#include <string>

namespace ts {

// Where the text sits inside its rectangle.
// clang-format off
enum class TextAlignment : int {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
// clang-format on

class Text : public Widget {
    TS_COMPONENT(Text)
public:
    std::string text;
    int fontSize = 14;  // pixels at the canvas's reference resolution
    Color color{0.196f, 0.196f, 0.196f, 1};
    TextAlignment alignment = TextAlignment::UpperLeft;

    void describe(Fields& f) override;
};

}  // namespace ts
