// TankController: the player's controls. Finds the player's vehicle (a TankPlayer whose
// IsMine is set) unless the scene names one, hands it to the tank camera and the radar, and
// turns the virtual input into driving, aiming, firing, weapon and camera switching and pause.
// The aim input passes through the aim help (AimAssist) on the same object, when there is one.
#pragma once

#include "platform/kits/RadarDisplay.h"
#include "platform/kits/TankCamera.h"
#include "vehicle/AimAssist.h"
#include "vehicle/Tank.h"

class TankController : public ts::Component {
    TS_COMPONENT(TankController)

    ts::Ref<Tank> TargetTank;  // the vehicle under control; found at run time when empty

    void describe(ts::Fields& f) override {
        f.state("tankCamera", tankCamera);
        f.state("radar", radar);
        f("TargetTank", TargetTank);
    }
    void start() override;
    void update() override;

    ts::TankCamera* camera() const { return tankCamera.get(); }

private:
    void findPlayer();
    void readInput();

    ts::Ref<ts::TankCamera> tankCamera;
    ts::Ref<ts::RadarDisplay> radar;
    ts::Ref<AimAssist> assist;  // the aim help beside it, if the scene gives one
};
