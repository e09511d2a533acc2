// NavAgent: an object that walks the navigation mesh. Given a destination or a path it
// moves along the path's corners in the navigation phase of each frame, by the frame's game
// time: it accelerates up to its speed, turns towards where it goes, brakes and stops within
// its stopping distance of the end, and stays on the mesh at the mesh's height.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/nav/NavPath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ts {

class NavMeshService;

// Laid out for a crowd's frame: what an enemy's own step touches of its agent (the service,
// the queued mark, the speed) comes right after the component's own fields; the re-plan's
// mesh lookups are the service's, on the job system.
class NavAgent : public Component {
    TS_COMPONENT(NavAgent)

private:
    mutable NavMeshService* nav_ = nullptr;
    bool repathPending_ = false;  // queued by repath, not yet run
    float speed_ = 3.5f;

public:
    float acceleration = 8;      // units per second squared
    float angularSpeed = 120;    // degrees per second
    float stoppingDistance = 0;  // world units short of the end where the agent stops
    float radius = 0.5f;         // world units, for keeping agents apart
    float height = 2;            // world units
    bool autoBraking = true;     // slow down before the end instead of stopping dead
    bool isStopped = false;      // hold still (braking) while keeping the path

    void describe(Fields& f) override;
    void onEnable() override;
    void onDisable() override;

    // Plans a path from the agent to `target` and follows it. True when a path exists.
    bool setDestination(const Vec3& target);
    // Plans a path from the agent to `target` into `path` without following it. True when a
    // path exists; a partial one (to the reachable point nearest the target) counts.
    bool calculatePath(const Vec3& target, NavPath& path);
    // Follows `path` from where the agent stands. False (and no path) for an invalid one.
    bool setPath(const NavPath& path);
    // calculatePath(target, path) then setPath(path), for a crowd that re-plans every frame:
    // inside a frame the work joins the frame's other re-plans, which the service runs
    // together on the job system before anything reads an agent's path (any accessor here,
    // any query of the service, the navigation phase, the end of the frame). The result is
    // the same as the two calls made here and now; `path` must live until then.
    void repath(const Vec3& target, NavPath& path);
    void resetPath();
    // Moves the agent to the mesh point nearest `position` at once, dropping its path.
    bool warp(const Vec3& position);

    void setSpeed(float unitsPerSecond) { speed_ = unitsPerSecond; }
    float speed() const { return speed_; }
    // World units per second, as moved in the last frame.
    Vec3 velocity() const { return velocity_; }
    // Distance along the path from the agent to its end; 0 without a path.
    float remainingDistance() const;
    bool hasPath() const {
        settle();
        return following();
    }
    NavPathStatus pathStatus() const {
        settle();
        return status_;
    }
    Vec3 destination() const {
        settle();
        return destination_;
    }

private:
    friend class NavMeshService;

    // Completes this agent's pending re-plan (and the others queued with it).
    void settle() const;
    // The world's navigation service, looked up once (services live as long as the world).
    NavMeshService& nav() const;
    bool following() const { return next_ < corners_.size(); }
    // setPath and resetPath without settling first: what a completed re-plan applies.
    bool followPath(const NavPath& path);
    void dropPath();

    // Advances speed and path progress by `dt` seconds from `pos`; returns where the agent
    // means to be, before the mesh constrains it. Sets `heading` to the travel direction.
    Vec3 steer(const Vec3& pos, float dt, Vec3& heading);
    void followCorners(const std::vector<Vec3>& corners, NavPathStatus status);

    std::vector<Vec3> corners_;
    std::size_t next_ = 0;  // index of the corner being walked to; == size: no path
    NavPathStatus status_ = NavPathStatus::Invalid;
    Vec3 destination_{0, 0, 0};
    float currentSpeed_ = 0;
    Vec3 velocity_{0, 0, 0};
    Vec3 heading_{0, 0, 0};  // unit direction of the last travel on the ground
    NavPath planned_;        // scratch for setDestination

    // Kept by the service: the polygon under the agent, valid for one bake generation and
    // for as long as nobody else moved the object.
    std::uint64_t polyRef_ = 0;
    std::uint64_t meshGeneration_ = 0;
    Vec3 lastPosition_{0, 0, 0};  // the transform's position when the polygon was found
    Vec3 meshPoint_{0, 0, 0};     // that position on the mesh
    std::size_t serviceIndex_ = static_cast<std::size_t>(-1);
};

}  // namespace ts
