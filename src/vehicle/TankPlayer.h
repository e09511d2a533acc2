// TankPlayer: marks a vehicle as a player's. TankController takes the one whose IsMine is
// set; the tank camera reads it (through the kit's PlayerVehicleInfo) for a default target.
#pragma once

#include "platform/kits/GameHooks.h"
#include "vehicle/Tank.h"

#include <string>

class TankPlayer : public ts::Component, public ts::PlayerVehicleInfo {
    TS_COMPONENT(TankPlayer)

    std::string Name;     // shown nowhere; set in the scene
    bool IsMine = false;  // the vehicle the local player controls
    ts::Ref<Tank> tank;   // the vehicle on the same object, taken at creation

    void describe(ts::Fields& f) override {
        f("Name", Name);
        f("IsMine", IsMine);
        f("tank", tank);
    }
    void awake() override;
    void onEnable() override;
    void onDisable() override;

    ts::GameObject* vehicleObject() const override;
    ts::GameObject* mainGun() const override;
    ts::GameObject* turret() const override;
};
