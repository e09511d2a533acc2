// GIzmosPath: a waypoint path whose waypoints are its direct children, in sibling order.
// Its marker step draws the path and rebuilds the stored waypoint list, which is scene data:
// nothing rebuilds it while the game runs.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Gizmos.h"

#include <vector>

class GIzmosPath : public ts::Component {
    TS_COMPONENT(GIzmosPath)

    static constexpr float kWaypointRadius = 0.3f;

    ts::Color raycolor{0, 0, 1, 1};
    std::vector<ts::Ref<ts::GameObject>> path_objs;  // the waypoints, in order

    void describe(ts::Fields& f) override {
        f("raycolor", raycolor);
        f("path_objs", path_objs);
        f.state("theArray", theArray);
    }

    // Lines between consecutive waypoints and a wire sphere on each but the first.
    void drawGizmos(ts::Gizmos& g) override;

private:
    ts::Ref<ts::GameObject> theArray;  // the path object itself, set by the marker step
};
