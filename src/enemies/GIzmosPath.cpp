// GIzmosPath: the marker step, which also refreshes the stored waypoint list.
#include "enemies/GIzmosPath.h"

using namespace ts;

TS_REGISTER(GIzmosPath, ts::Component) {}

void GIzmosPath::drawGizmos(Gizmos& g) {
    g.color = raycolor;
    theArray = &gameObject();
    // Emptied first, because every draw appends the current children again and the list would
    // otherwise keep growing.
    path_objs.clear();
    for (const auto& child : gameObject().children()) path_objs.emplace_back(child.get());
    for (std::size_t i = 1; i < path_objs.size(); ++i) {
        const Vec3 from = path_objs[i - 1]->transform().position();
        const Vec3 to = path_objs[i]->transform().position();
        g.drawLine(from, to);
        g.drawWireSphere(to, kWaypointRadius);
    }
}
