// NavMeshService: the navigation mesh of the running scene and everything that queries it.
// It bakes the mesh from the enabled NavSurface and NavObstacle markers on the first query
// (or navigation phase) after a scene load or a change of the markers; it answers path queries
// (agents chasing one target share the corridors they have in common) and moves every
// enabled NavAgent in the navigation phase of each frame. A crowd's re-plans and moves are
// split over the job system, with the same results whatever its thread count.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/World.h"
#include "platform/nav/NavPath.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ts {

class NavAgent;
class NavObstacle;
class NavSurface;

// Bake and query settings. The defaults suit agents of radius 0.5 to 1.5 on a battlefield
// of a few hundred units across: 0.4-unit cells bake a 200 by 200 ground in about a tenth of
// a second, and the clearance (rounded up to whole cells: 0.8) sits inside that range of radii.
struct NavMeshSettings {
    float cellSize = 0.4f;        // world units across one cell of the bake grid
    float cellHeight = 0.1f;      // world units of height per cell
    float agentRadius = 0.75f;    // clearance the mesh keeps from obstacles and edges
    float agentHeight = 2.0f;     // head room an agent needs
    float agentMaxClimb = 0.5f;   // steps an agent can climb, in world units
    float agentMaxSlope = 45.0f;  // steepest walkable ground, in degrees
    int maxGridCells = 2048;      // per side; a larger ground is baked with coarser cells
    Vec3 queryExtents{2, 4, 2};   // half extents of the box searched for the mesh near a point
    bool separation = true;       // agents push apart when their radii overlap
};

// Corridor searches run and searches saved by sharing, since the service began.
struct NavPathStats {
    std::uint64_t searches = 0;
    std::uint64_t reuses = 0;
};

class NavMeshService : public Service {
public:
    explicit NavMeshService(World& world);
    ~NavMeshService() override;
    NavMeshService(const NavMeshService&) = delete;
    NavMeshService& operator=(const NavMeshService&) = delete;

    void phase(Phase p) override;
    void sceneLoaded() override;
    void shutdown() override;

    const NavMeshSettings& settings() const;
    // New settings take effect with the next bake, which the next query triggers.
    void setSettings(const NavMeshSettings& s);

    // Bakes now from the enabled markers and logs the result. False when there is no
    // walkable surface (no mesh then) or the bake failed (the reason is logged, and the last
    // good mesh, if any, stays in use).
    bool bake();
    // Forces a bake at the next query (for marker changes made mid-frame; changes of
    // transforms and fields are otherwise noticed once per frame).
    void markDirty();
    bool hasMesh() const;
    int polygonCount() const;
    int bakeCount() const;
    float lastBakeMilliseconds() const;

    // A full path query: the mesh near both ends, the polygon corridor, its corners.
    // True when a path exists (complete, or partial up to the point nearest the target).
    // Always searches afresh.
    //
    // The corridor is searched from the middle of the start polygon, so every start in one
    // polygon gets the same corridor to a given end; the corners are pulled from the start
    // itself. Agents' queries (NavAgent::calculatePath) rely on this: while they ask for the
    // same end point, an agent whose polygon was searched already takes that corridor and
    // only pulls its own corners - the same path a fresh search gives, at a fraction of the
    // cost when many chase one target.
    bool findPath(const Vec3& from, const Vec3& to, NavPath& path);
    // The nearest point of the mesh within the query extents of `p`.
    bool samplePosition(const Vec3& p, Vec3& onMesh);

    // Markers and agents register themselves while enabled.
    void addMarker(NavSurface* s);
    void removeMarker(NavSurface* s);
    void addMarker(NavObstacle* o);
    void removeMarker(NavObstacle* o);
    void addAgent(NavAgent* a);
    void removeAgent(NavAgent* a);
    std::size_t agentCount() const;

    // Sharing corridors between agents' queries (on unless switched off): results are the
    // same either way; off, every query searches.
    void setPathReuse(bool on);
    NavPathStats pathStats() const;

private:
    friend class NavAgent;
    bool agentPath(NavAgent& a, const Vec3& target, NavPath& path);
    void queueRepath(NavAgent& a, const Vec3& target, NavPath& path);
    // Runs the queued re-plans now (see NavAgent::repath).
    void settleRepaths();
    bool agentWarp(NavAgent& a, const Vec3& position);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ts
