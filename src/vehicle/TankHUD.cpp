// TankHUD: ammunition, reload percentage and bar, hit points and score, every frame after the
// frame's updates.
#include "vehicle/TankHUD.h"

#include "battle/GameController.h"
#include "platform/core/World.h"
#include "vehicle/TankController.h"
#include "vehicle/TankGame.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace ts;

TS_REGISTER(TankHUD, Component) { ops("ShowMenu", &TankHUD::ShowMenu); }

void TankHUD::describe(Fields& f) {
    f("TankController", TankController);
    f("HPText", HPText);
    f("AmmoText", AmmoText);
    f("ScoreText", ScoreText);
    f("GameMenu", GameMenu);
}

// The leading :: is needed because the member of the same name hides the class inside this scope.
void TankHUD::start() { TankController = world().findObjectOfType<::TankController>(); }

void TankHUD::lateUpdate() {
    if (!TankController || !TankController->TargetTank) return;
    Tank& tank = *TankController->TargetTank;
    if (AmmoText && tank.weapon) {
        if (WeaponLauncher* launcher = tank.weapon->currentWeapon()) {
            if (!launcher->reloading()) {
                AmmoText->text = std::to_string(launcher->Ammo);
            } else {
                // The whole percent of the reload done; the bar keeps it after the reload ends.
                int done = static_cast<int>(std::floor((1 - launcher->reloadProgress()) * 100));
                AmmoText->text = std::to_string(done) + "%";
                GameController::_instance->Reloadslider->setFillAmount(static_cast<float>(done) / 100);
            }
        }
    }
    // Hit points go below 0 with the blow that destroys the vehicle; its armour is then 0.
    if (HPText) HPText->text = std::to_string(std::max(tank.HP, 0));
    if (ScoreText) ScoreText->text = std::to_string(TankGame::PlayerScore);
}

void TankHUD::ShowMenu(bool) {}
