// NavAgent: its fields, its path bookkeeping and its steering along the path's corners.
// The mesh work (planning, keeping to the surface, height) is the service's.
#include "platform/nav/NavAgent.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/nav/NavMeshService.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {
// Closer than this to the stopping point counts as arrived, in world units.
constexpr float kArrived = 1e-3f;
}  // namespace

TS_REGISTER(NavAgent, Component) {
    ops("setSpeed", &NavAgent::setSpeed);
    ops("resetPath", &NavAgent::resetPath);
}

void NavAgent::describe(Fields& f) {
    f("speed", speed_);
    f("acceleration", acceleration);
    f("angularSpeed", angularSpeed);
    f("stoppingDistance", stoppingDistance);
    f("radius", radius);
    f("height", height);
    f("autoBraking", autoBraking);
    f.state("isStopped", isStopped);
}

void NavAgent::onEnable() {
    polyRef_ = 0;  // find the mesh under the agent afresh
    nav().addAgent(this);
}

void NavAgent::onDisable() {
    if (auto* s = world().findService<NavMeshService>()) s->removeAgent(this);  // settles first
    currentSpeed_ = 0;
    velocity_ = Vec3(0);
}

NavMeshService& NavAgent::nav() const {
    if (!nav_) nav_ = &world().service<NavMeshService>();
    return *nav_;
}

void NavAgent::settle() const {
    if (repathPending_) nav().settleRepaths();
}

bool NavAgent::setDestination(const Vec3& target) {
    settle();
    destination_ = target;
    if (!calculatePath(target, planned_)) {
        resetPath();
        return false;
    }
    followCorners(planned_.corners, planned_.status);
    return true;
}

bool NavAgent::calculatePath(const Vec3& target, NavPath& path) { return nav().agentPath(*this, target, path); }

bool NavAgent::setPath(const NavPath& path) {
    settle();
    return followPath(path);
}

void NavAgent::repath(const Vec3& target, NavPath& path) { nav().queueRepath(*this, target, path); }

bool NavAgent::followPath(const NavPath& path) {
    if (!path.valid()) {
        dropPath();
        return false;
    }
    destination_ = path.corners.back();
    followCorners(path.corners, path.status);
    return true;
}

void NavAgent::resetPath() {
    settle();
    dropPath();
}

void NavAgent::dropPath() {
    corners_.clear();
    next_ = 0;
    status_ = NavPathStatus::Invalid;
}

bool NavAgent::warp(const Vec3& position) {
    resetPath();  // settles first
    currentSpeed_ = 0;
    velocity_ = Vec3(0);
    return nav().agentWarp(*this, position);
}

void NavAgent::followCorners(const std::vector<Vec3>& corners, NavPathStatus status) {
    if (corners_.capacity() < 16) corners_.reserve(16);
    corners_.assign(corners.begin(), corners.end());  // reuses the capacity
    status_ = status;
    // The first corner is where the path starts, normally the agent itself.
    next_ = corners_.size() >= 2 ? 1 : 0;
}

float NavAgent::remainingDistance() const {
    settle();
    if (!following()) return 0;
    Vec3 from = transform().position();
    float sum = 0;
    for (std::size_t i = next_; i < corners_.size(); ++i) {
        sum += math::flatDistance(from, corners_[i]);
        from = corners_[i];
    }
    return sum;
}

Vec3 NavAgent::steer(const Vec3& pos, float dt, Vec3& heading) {
    heading = Vec3(0);
    float desired = (isStopped || !following()) ? 0.f : std::max(speed_, 0.f);
    float toStop = 0;
    if (following()) {
        float remaining = 0;
        Vec3 from = pos;
        for (std::size_t i = next_; i < corners_.size(); ++i) {
            remaining += math::flatDistance(from, corners_[i]);
            from = corners_[i];
        }
        toStop = remaining - std::max(stoppingDistance, 0.f);
        if (toStop <= kArrived) {
            // Arrived: the path is done and the agent stands.
            dropPath();
            currentSpeed_ = 0;
            return pos;
        }
        if (autoBraking && acceleration > 0) desired = std::min(desired, std::sqrt(2 * acceleration * toStop));
    }
    // A non-positive acceleration changes speed at once.
    if (acceleration > 0) {
        float maxDelta = acceleration * dt;
        currentSpeed_ = currentSpeed_ < desired ? std::min(desired, currentSpeed_ + maxDelta)
                                                : std::max(desired, currentSpeed_ - maxDelta);
    } else {
        currentSpeed_ = desired;
    }
    float travel = currentSpeed_ * dt;
    if (travel <= 0) return pos;

    if (!following()) {
        // Braking after the path was dropped: coast on along the last direction.
        heading = heading_;
        return pos + heading_ * travel;
    }

    bool reachesStop = travel >= toStop - kArrived;
    travel = std::min(travel, toStop);
    Vec3 p = pos;
    while (travel > 0 && next_ < corners_.size()) {
        const Vec3& c = corners_[next_];
        float d = math::flatDistance(p, c);
        if (d <= travel) {
            p = Vec3(c.x, p.y, c.z);
            travel -= d;
            ++next_;
        } else {
            float t = travel / d;
            p.x += (c.x - p.x) * t;
            p.z += (c.z - p.z) * t;
            travel = 0;
        }
    }
    Vec3 d(p.x - pos.x, 0, p.z - pos.z);
    float len = glm::length(d);
    if (len > 1e-6f) heading = d / len;
    if (reachesStop) {
        // Without braking, the agent stops dead at the stopping point.
        dropPath();
        currentSpeed_ = 0;
    }
    return p;
}

}  // namespace ts
