// Text fields.
#include "platform/ui/Text.h"

namespace ts {

// Registers Text under Widget and binds its four fields by name.
TS_REGISTER(Text, Widget) {}

void Text::describe(Fields& f) {
    f("text", text);
    f("fontSize", fontSize);
    f("color", color);
    f("alignment", alignment);
}

}  // namespace ts
