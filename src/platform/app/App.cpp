#include "platform/app/App.h"

#include "platform/core/World.h"

namespace ts {
int runApp(int, char**) {
    World w;
    w.runFrames(600);
    return 0;
}
}  // namespace ts
