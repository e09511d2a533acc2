// AIDriver: drives a vehicle without a player. It patrols random ground points until an
// object with one of its target tags turns up, then drives to points around the nearest
// such target, aims at it with a little scatter and fires in bursts once the aim is within
// 5 degrees, sometimes switching weapons. A Navigator walks the mesh ahead and the vehicle
// follows its heading; a navigator that drifts more than 1 unit away is put back.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

#include <string>
#include <vector>

namespace ts {

class DrivableVehicle;
class NavAgent;

class AIDriver : public Component {
    TS_COMPONENT(AIDriver)

    Ref<GameObject> NavigatorTemplate;  // empty: a plain agent object
    std::vector<std::string> TargetTags{"Enemy"};
    float PatrolRange = 30;     // patrol points lie within this distance of the vehicle
    float StopDistance = 3;     // a point this close counts as reached
    float FireDistance = 40;    // targets are seen and shot up to this far
    float AroundDistance = 10;  // points around a target lie within this distance of it
    float AimOffset = 0.5f;     // the scatter of the aim point, world units
    float AimLimit = 5;         // fires only while the aim error is below this, degrees
    float BurstTimeMin = 0.5f;  // seconds of firing in one burst
    float BurstTimeMax = 2;
    float BurstPauseMin = 0.3f;  // seconds between bursts
    float BurstPauseMax = 1.2f;
    float SwitchChance = 20;   // percent, at each new burst
    float EyeHeight = 1.5f;    // where the driver looks from, above the vehicle's origin
    float PatrolTimeout = 20;  // a patrol point not reached by then is given up

    void describe(Fields& f) override;
    void awake() override;
    void start() override;
    void update() override;

    DrivableVehicle* vehicle() const;
    GameObject* navigator() const { return navigator_.get(); }
    GameObject* target() const { return target_.get(); }
    bool patrolling() const { return !target_; }
    Vec3 patrolPoint() const { return patrolPoint_; }
    bool seesTarget() const { return sees_; }
    int bursts() const { return bursts_; }

private:
    GameObject* findTarget() const;
    bool canSee(GameObject& target) const;
    bool pickGroundPoint(const Vec3& around, float radius, Vec3& out);
    void patrol(float dt);
    void chase(GameObject& target, float dt);
    void fireStep(float dt);
    void driveTowards(const Vec3& point);
    void putBackNavigator();
    NavAgent* agent() const;

    Ref<Component> vehicle_;  // the component that implements DrivableVehicle
    Ref<GameObject> navigator_;
    Ref<GameObject> target_;
    Vec3 patrolPoint_{0, 0, 0};
    bool hasPatrolPoint_ = false;
    float patrolAge_ = 0;
    Vec3 drivePoint_{0, 0, 0};
    bool hasDrivePoint_ = false;
    bool sees_ = false;
    float burstLeft_ = 0;
    float pauseLeft_ = 0;
    int bursts_ = 0;
};

}  // namespace ts
