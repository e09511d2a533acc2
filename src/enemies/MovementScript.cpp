// MovementScript: the per-frame step towards the current waypoint.
#include "enemies/MovementScript.h"

#include "platform/core/World.h"

#include <string>

using namespace ts;

TS_REGISTER(MovementScript, ts::Component) {}

void MovementScript::update() {
    World& w = world();
    const auto& waypoints = Pathtofollow->path_objs;
    if (CurrentWayPointID < 0 || static_cast<std::size_t>(CurrentWayPointID) >= waypoints.size()) {
        // A follower set outside its path stops where it is, with one clear line, instead of
        // an error every frame.
        w.log().write("MovementScript on " + gameObject().path() + ": waypoint " + std::to_string(CurrentWayPointID) +
                      " is outside its path of " + std::to_string(waypoints.size()) + " waypoints; it stops");
        setEnabled(false);
        return;
    }
    Transform& t = transform();
    const Vec3 target = waypoints[static_cast<std::size_t>(CurrentWayPointID)]->transform().position();
    const float before = math::distance(target, t.position());

    const float dt = w.time().deltaTime;
    t.setPosition(math::moveTowards(t.position(), target, dt * speed));
    const Vec3 look = target - t.position();
    // Standing on the target gives no direction to look in: keep the current heading.
    if (glm::dot(look, look) > 1e-12f)
        t.setRotation(math::slerp(t.rotation(), math::lookRotation(look), dt * roatationspeed));

    if (before <= reachDistance) ++CurrentWayPointID;
    if (static_cast<std::size_t>(CurrentWayPointID) >= waypoints.size()) w.destroy(&gameObject());
}
