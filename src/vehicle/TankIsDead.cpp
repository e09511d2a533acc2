// TankIsDead: the kill credit for a destroyed vehicle.
#include "vehicle/TankIsDead.h"

#include "battle/GameController.h"
#include "vehicle/GameManager.h"
#include "vehicle/Tank.h"
#include "vehicle/TankController.h"
#include "vehicle/TankGame.h"

using namespace ts;

// Compares the owner of the last damage pack this vehicle took with the vehicle now under the
// player's control, and does nothing when a link between them is missing.
TS_REGISTER(TankIsDead, Component) { ops("OnDead", &TankIsDead::OnDead); }

void TankIsDead::OnDead() {
    Tank* self = getComponent<Tank>();
    GameManager* manager = TankGame::TankGameManager.get();
    if (!self || !manager) return;
    ::TankController* control = manager->TankControl.get();
    if (!control || !control->TargetTank) return;
    // Bites leave LatestHit as the last shell set it.
    if (self->LatestHit.get() != &control->TargetTank->gameObject()) return;
    GameController::_instance->creditKill();
}
