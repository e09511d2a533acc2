// The cursor lock, kept by the input service for the window to apply.
#include "platform/kits/CursorLock.h"

#include "platform/input/Input.h"

namespace ts {

void setCursorLock(World& world, bool on) { world.service<Input>().setCursorLocked(on); }

bool cursorLocked(World& world) { return world.service<Input>().cursorLocked(); }

}  // namespace ts
