// MovementScript: moves and turns its object along a GIzmosPath, waypoint after waypoint,
// and destroys the object after the last one. A waypoint counts as reached when a frame
// begins within reachDistance of it.
#pragma once

#include "enemies/GIzmosPath.h"
#include "platform/core/Component.h"

#include <string>

class MovementScript : public ts::Component {
    TS_COMPONENT(MovementScript)

    ts::Ref<GIzmosPath> Pathtofollow;
    int CurrentWayPointID = 0;    // index in the path's waypoints of the one headed for
    float speed = 0;              // units per second
    float roatationspeed = 5.0f;  // turning: fraction of the way per second
    std::string pathName;         // a label; nothing reads it

    void describe(ts::Fields& f) override {
        f("Pathtofollow", Pathtofollow);
        f("CurrentWayPointID", CurrentWayPointID);
        f("speed", speed);
        f.state("reachDistance", reachDistance);
        f("roatationspeed", roatationspeed);
        f("pathName", pathName);
    }

    void update() override;

private:
    float reachDistance = 3.0f;  // units
};
