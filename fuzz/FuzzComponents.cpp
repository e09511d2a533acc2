// The fuzz scenes' Gadget: its fields and operations.
#include "FuzzComponents.h"

namespace fuzzing {

// Pairs each field with the name it goes by, so a new field needs its own line here; Step
// describes its own members the same way.
void Gadget::describe(ts::Fields& f) {
    f("Count", Count);
    f("Ratio", Ratio);
    f("Flag", Flag);
    f("Title", Title);
    f("Size", Size);
    f("Offset", Offset);
    f("Tint", Tint);
    f("Facing", Facing);
    f("Behaviour", Behaviour);
    f("Target", Target);
    f("Label", Label);
    f("Next", Next);
    f("Prefab", Prefab);
    f("Values", Values);
    f("Names", Names);
    f("Others", Others);
    f("Single", Single);
    f("Steps", Steps);
    // Registered as state, unlike the settable fields above, because update() raises it every time
    // it runs.
    f.state("ticks", ticks);
}

void Gadget::Spawn() {
    // An unset Prefab makes this a no-op; the quaternion, w first, is the identity, so the
    // gadget's own rotation is not passed on.
    if (Prefab) world().instantiate(*Prefab, gameObject().transform().position(), ts::Quat{1, 0, 0, 0});
}

TS_REGISTER(Gadget, ts::Component) {
    ops("Bump", &Gadget::Bump);
    ops("Scale", &Gadget::Scale);
    ops("Say", &Gadget::Say);
    // Later() refers to this operation by the string "Toggle", so rename both together.
    ops("Toggle", &Gadget::Toggle);
    ops("Spawn", &Gadget::Spawn);
    ops("Kill", &Gadget::Kill);
    ops("Later", &Gadget::Later);
    ops("Open", &Gadget::Open);
}

}  // namespace fuzzing
