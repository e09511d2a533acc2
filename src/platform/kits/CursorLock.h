// The weapon kit's cursor lock: on hides and locks the pointer while the player drives and
// aims, off shows and frees it (pause, menus, scene start).
#pragma once

namespace ts {

class World;

void setCursorLock(World& world, bool on);
bool cursorLocked(World& world);

}  // namespace ts
