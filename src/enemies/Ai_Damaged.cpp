// Ai_Damaged: one hit, and the death inside the hit that empties the health.
#include "enemies/Ai_Damaged.h"

#include "battle/GameController.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/World.h"

using namespace ts;

TS_REGISTER(Ai_Damaged, ts::Component) { ops("Get_Damage", &Ai_Damaged::Get_Damage); }

void Ai_Damaged::Get_Damage() {
    World& w = world();
    w.log().write(" 1");
    Im_Hit = true;
    // Already dead: a second hit in the frame of the death finds the object still there (it
    // goes at the end of the frame) and must not count the kill again.
    if (!(My_Health > 0)) return;
    w.log().write(" 2");
    My_Health -= Damage;
    if (My_Health > 0) return;
    w.log().write(" 3");

    GameObject& self = gameObject();
    Dead_Dear->setActive(true);
    // Upright, whatever way the enemy faced.
    w.instantiate(*Dead_Dear, self.transform().position(), math::identity());

    GameController& gc = *GameController::_instance;
    gc.Enemieskilled = addSaturating(gc.Enemieskilled, 1);
    gc.Enemytextfield->text = gc.counterText();
    w.destroy(&self);
}
