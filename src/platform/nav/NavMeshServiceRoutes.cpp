// NavMeshService's paths: nearest polygons, the A* corridor from the middle of the start
// polygon (so that every start in one polygon shares it), the corners pulled from each
// agent's own start, and the queued re-plans of a frame run together on the job system with
// one Detour query per thread.
#include "platform/nav/NavMeshServiceImpl.h"

#include <algorithm>

namespace ts {

using namespace nav;

// One slot per polygon of the (single) tile, and room for every start polygon's corridor
// up to a bound, so that sharing corridors does not allocate from frame to frame.
void NavMeshService::Impl::prepareRoutes() {
    const dtMeshTile* tile = mesh ? static_cast<const dtNavMesh*>(mesh.get())->getTile(0) : nullptr;
    const int n = tile && tile->header ? tile->header->polyCount : 0;
    routeSlots.assign(static_cast<std::size_t>(n), RouteSlot{});
    routeEpoch = 1;
    const std::size_t longest = static_cast<std::size_t>(std::min(n, kMaxPathPolys));
    routePolys.clear();
    routePolys.reserve(std::min<std::size_t>(static_cast<std::size_t>(n) * longest, std::size_t{1} << 18));
}

// The slot for corridors from `startRef` to this goal; null when the polygon has none
// (not on the first tile).
NavMeshService::Impl::RouteSlot* NavMeshService::Impl::routeSlot(dtPolyRef startRef, dtPolyRef goalRef,
                                                                 const Vec3& goal) {
    if (routeGeneration != generation || routeGoalRef != goalRef || routeGoal != goal) {
        routeGeneration = generation;
        routeGoalRef = goalRef;
        routeGoal = goal;
        routePolys.clear();  // keeps the capacity
        if (++routeEpoch == 0) {
            for (RouteSlot& s : routeSlots) s.epoch = 0;
            routeEpoch = 1;
        }
    }
    unsigned int salt = 0, tileIndex = 0, polyIndex = 0;
    mesh->decodePolyId(startRef, salt, tileIndex, polyIndex);
    if (tileIndex != 0 || polyIndex >= routeSlots.size()) return nullptr;
    return &routeSlots[polyIndex];
}

// The A* search for the corridor from `startRef` to `goalRef`. It runs from the middle of
// the start polygon, not from the point asked about, so that the corridor is the same for
// every start within one polygon - which is what lets agents share it. The corners are
// then pulled from each one's own start.
NavMeshService::Impl::Route NavMeshService::Impl::search(dtPolyRef startRef, dtPolyRef goalRef, const Vec3& goal) {
    ++searches;
    return searchWith(*query, polys.data(), startRef, goalRef, goal);
}

// The search itself, on a given query into a given corridor buffer (kMaxPathPolys long).
NavMeshService::Impl::Route NavMeshService::Impl::searchWith(dtNavMeshQuery& q, dtPolyRef* out, dtPolyRef startRef,
                                                             dtPolyRef goalRef, const Vec3& goal) const {
    Route r;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh->getTileAndPolyByRef(startRef, &tile, &poly))) return r;
    Vec3 middle(0);
    for (int i = 0; i < poly->vertCount; ++i) {
        const float* v = &tile->verts[poly->verts[i] * 3];
        middle += Vec3(v[0], v[1], v[2]);
    }
    middle /= static_cast<float>(std::max<int>(poly->vertCount, 1));
    int count = 0;
    dtStatus st = q.findPath(startRef, goalRef, &middle.x, &goal.x, &filter, out, &count, kMaxPathPolys);
    if (dtStatusFailed(st) || count == 0) return r;
    const dtPolyRef last = out[count - 1];
    r.polys = out;
    r.count = count;
    r.partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || last != goalRef;
    r.end = goal;
    if (r.partial) {
        // Short of an unreachable goal: end at the reachable point nearest to it.
        float c[3];
        if (dtStatusSucceed(q.closestPointOnPoly(last, &goal.x, c, nullptr))) r.end = Vec3(c[0], c[1], c[2]);
    }
    return r;
}

// The corridor from `startRef` to the goal: shared when another start in the same
// polygon already searched it for this goal, else searched (and kept, when `share`).
NavMeshService::Impl::Route NavMeshService::Impl::route(dtPolyRef startRef, dtPolyRef goalRef, const Vec3& goal,
                                                        bool share) {
    RouteSlot* slot = share && reuse ? routeSlot(startRef, goalRef, goal) : nullptr;
    if (slot && slot->epoch == routeEpoch) {
        ++reuses;
        Route r;
        r.polys = routePolys.data() + slot->offset;
        r.count = slot->count;
        r.partial = slot->partial;
        r.end = slot->end;
        return r;
    }
    Route r = search(startRef, goalRef, goal);
    if (slot) {
        slot->epoch = routeEpoch;
        slot->offset = static_cast<std::uint32_t>(routePolys.size());
        slot->count = r.count;
        slot->partial = r.partial;
        slot->end = r.end;
        routePolys.insert(routePolys.end(), r.polys, r.polys + r.count);
    }
    return r;
}

bool NavMeshService::Impl::nearestWith(const dtNavMeshQuery& q, const Vec3& p, dtPolyRef& ref, Vec3& onMesh) const {
    ref = 0;
    if (!mesh) return false;
    const float ext[3] = {settings.queryExtents.x, settings.queryExtents.y, settings.queryExtents.z};
    float pt[3];
    if (dtStatusFailed(q.findNearestPoly(&p.x, ext, &filter, &ref, pt)) || !ref) return false;
    onMesh = Vec3(pt[0], pt[1], pt[2]);
    return true;
}

bool NavMeshService::Impl::endOf(const Vec3& target, dtPolyRef& ref, Vec3& onMesh) {
    if (!endCached || endGeneration != generation || endTarget != target) {
        endCached = true;
        endGeneration = generation;
        endTarget = target;
        if (!nearest(target, endRef, endPoint)) endRef = 0;
    }
    ref = endRef;
    onMesh = endPoint;
    return ref != 0;
}

bool NavMeshService::Impl::agentPolygonAt(const dtNavMeshQuery& q, NavAgent& a, Vec3& pos, dtPolyRef& ref) const {
    if (a.polyRef_ && a.meshGeneration_ == generation && math::sqrDistance(pos, a.lastPosition_) < 1e-8f) {
        ref = static_cast<dtPolyRef>(a.polyRef_);
        pos = a.meshPoint_;
        return true;
    }
    Vec3 onMesh;
    if (!nearestWith(q, pos, ref, onMesh)) {
        a.polyRef_ = 0;
        return false;
    }
    a.polyRef_ = ref;
    a.meshGeneration_ = generation;
    a.lastPosition_ = pos;
    a.meshPoint_ = onMesh;
    pos = onMesh;
    return true;
}

// The path from `start` (on polygon `startRef`) to `goal`: the corridor, then its corners
// pulled tight from `start`.
bool NavMeshService::Impl::corridor(dtPolyRef startRef, const Vec3& start, dtPolyRef goalRef, const Vec3& goal,
                                    NavPath& path, bool share) {
    const Route r = route(startRef, goalRef, goal, share);
    return pull(*query, corners.data(), start, r, path);
}

// The corners of `r` pulled tight from `start` into `path`, on a given query with a
// given corner buffer (kMaxCorners points). False, leaving `path` as it is, without them.
bool NavMeshService::Impl::pull(const dtNavMeshQuery& q, float* cornerBuf, const Vec3& start, const Route& r,
                                NavPath& path) const {
    if (r.count == 0) return false;
    bool partial = r.partial;
    int n = 0;
    dtStatus st =
        q.findStraightPath(&start.x, &r.end.x, r.polys, r.count, cornerBuf, nullptr, nullptr, &n, kMaxCorners, 0);
    if (dtStatusFailed(st) || n == 0) return false;
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) partial = true;
    // Room for a typical path at once, so re-planning rarely has to grow the list.
    if (path.corners.capacity() < 16) path.corners.reserve(16);
    path.corners.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        path.corners[static_cast<std::size_t>(i)] =
            toWorld(Vec3(cornerBuf[3 * i], cornerBuf[3 * i + 1], cornerBuf[3 * i + 2]));
    path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return true;
}

// Sets up a query per thread for this mesh; on failure the crowd loops run on one thread.
void NavMeshService::Impl::prepareThreads() {
    threads = JobSystem::instance().threadCount();
    if (threads <= 1 || !mesh) {
        threads = 1;
        return;
    }
    const std::size_t extra = static_cast<std::size_t>(threads - 1);
    if (extraQueries.size() < extra) {
        extraQueries.resize(extra);
        extraGeneration.resize(extra, 0);
        extraCorners.resize(extra);
    }
    for (std::size_t i = 0; i < extra; ++i) {
        if (!extraQueries[i]) extraQueries[i].reset(dtAllocNavMeshQuery());
        if (extraCorners[i].size() < kMaxCorners * 3) extraCorners[i].resize(kMaxCorners * 3);
        if (extraGeneration[i] == generation) continue;
        if (!extraQueries[i] || dtStatusFailed(extraQueries[i]->init(mesh.get(), kMaxNodes))) {
            threads = 1;
            return;
        }
        extraGeneration[i] = generation;
    }
}

void NavMeshService::Impl::queueRepath(NavAgent& a, const Vec3& target, NavPath& path) {
    // One target per batch, one entry per agent and per path: otherwise the earlier ones
    // run first.
    if (!repaths.empty() && (a.repathPending_ || path.repathBatch == repathBatch || target != repathTarget))
        settleRepaths();
    ensureMesh();
    path.clear();
    if (!mesh) {
        a.dropPath();  // no path: what setPath does with an invalid one
        return;
    }
    // The agent's polygon is looked up when the batch runs, on the job system, from where
    // the agent stands now.
    Repath r{&a, &path, a.transform().position(), 0, Vec3(0), -1, -1};
    dtPolyRef endRef = 0;
    Vec3 end(0);
    if (!endOf(target, endRef, end)) {
        Vec3 p = r.at;
        agentPolygonAt(*query, a, p, r.startRef);  // keeps the agent's polygon as a lookup now would
        a.dropPath();
        return;
    }
    if (repaths.empty()) {
        repathTarget = target;
        repathGoalRef = endRef;
        repathGoal = end;
    }
    a.repathPending_ = true;
    path.repathBatch = repathBatch;
    repaths.push_back(r);
    // Outside a frame nothing would settle it before the caller's path goes away.
    if (!world.inFrame()) settleRepaths();
}

void NavMeshService::Impl::settleRepaths() {
    if (repaths.empty()) return;
    prepareThreads();
    locateRepathStarts();
    planRepathSearches();
    runRepathSearches();
    keepRepathRoutes();
    pullRepathCorners();
    repaths.clear();
    ++repathBatch;
}

// Each re-plan's start polygon, from where its agent stood when it asked; one off the mesh
// gets no path.
void NavMeshService::Impl::locateRepathStarts() {
    crowdLoop(repaths.size(), kAgentGrain, [&](std::size_t b, std::size_t e, int w) {
        const dtNavMeshQuery& q = queryOf(w);
        for (std::size_t i = b; i < e; ++i) {
            Repath& r = repaths[i];
            r.start = r.at;
            if (!agentPolygonAt(q, *r.agent, r.start, r.startRef)) r.startRef = 0;
        }
    });
}

// The corridors, in queue order: shared where a start polygon already has one for this
// goal, else searched once per polygon (counted as a single pass would).
void NavMeshService::Impl::planRepathSearches() {
    searchJobs.clear();
    for (Repath& r : repaths) {
        if (!r.startRef) {
            r.slot = r.search = -1;
            continue;
        }
        RouteSlot* slot = reuse ? routeSlot(r.startRef, repathGoalRef, repathGoal) : nullptr;
        r.slot = slot ? static_cast<int>(slot - routeSlots.data()) : -1;
        r.search = -1;
        if (slot && slot->epoch == routeEpoch) {
            ++reuses;
            if (slot->count < 0) r.search = -1 - slot->count;  // searched in this batch
            continue;
        }
        ++searches;
        r.search = static_cast<int>(searchJobs.size());
        searchJobs.push_back({r.startRef, r.slot, 0, false, Vec3(0)});
        if (slot) {
            slot->epoch = routeEpoch;
            slot->count = -1 - r.search;
        }
    }
}

void NavMeshService::Impl::runRepathSearches() {
    const std::size_t jobs = searchJobs.size();
    if (searchPolys.size() < jobs * kMaxPathPolys) searchPolys.resize(jobs * kMaxPathPolys);
    crowdLoop(jobs, kSearchGrain, [&](std::size_t b, std::size_t e, int w) {
        dtNavMeshQuery& q = queryOf(w);
        for (std::size_t i = b; i < e; ++i) {
            SearchJob& j = searchJobs[i];
            dtPolyRef* out = searchPolys.data() + i * kMaxPathPolys;
            const Route r = searchWith(q, out, j.startRef, repathGoalRef, repathGoal);
            j.count = r.count;
            j.partial = r.partial;
            j.end = r.end;
        }
    });
}

// Each searched corridor that has a slot goes into the shared routes.
void NavMeshService::Impl::keepRepathRoutes() {
    for (std::size_t i = 0; i < searchJobs.size(); ++i) {
        const SearchJob& j = searchJobs[i];
        if (j.slot < 0) continue;
        RouteSlot& slot = routeSlots[static_cast<std::size_t>(j.slot)];
        slot.offset = static_cast<std::uint32_t>(routePolys.size());
        slot.count = j.count;
        slot.partial = j.partial;
        slot.end = j.end;
        const dtPolyRef* p = searchPolys.data() + i * kMaxPathPolys;
        routePolys.insert(routePolys.end(), p, p + j.count);
    }
}

// A queued re-plan's corridor: its own search's, or the shared one of its slot.
NavMeshService::Impl::Route NavMeshService::Impl::repathRoute(const Repath& r) const {
    Route route;
    if (!r.startRef) return route;  // none
    if (r.search >= 0) {
        const SearchJob& j = searchJobs[static_cast<std::size_t>(r.search)];
        route.polys = searchPolys.data() + static_cast<std::size_t>(r.search) * kMaxPathPolys;
        route.count = j.count;
        route.partial = j.partial;
        route.end = j.end;
    } else {
        const RouteSlot& slot = routeSlots[static_cast<std::size_t>(r.slot)];
        route.polys = routePolys.data() + slot.offset;
        route.count = slot.count;
        route.partial = slot.partial;
        route.end = slot.end;
    }
    return route;
}

// Every agent's corners from where it stood when it asked.
void NavMeshService::Impl::pullRepathCorners() {
    crowdLoop(repaths.size(), kAgentGrain, [&](std::size_t b, std::size_t e, int w) {
        const dtNavMeshQuery& q = queryOf(w);
        float* buf = cornersOf(w);
        for (std::size_t i = b; i < e; ++i) {
            Repath& r = repaths[i];
            const Route route = repathRoute(r);
            r.agent->repathPending_ = false;
            if (!pull(q, buf, r.start, route, *r.path)) {
                r.path->clear();
                r.agent->dropPath();
            } else {
                r.agent->followPath(*r.path);
            }
        }
    });
}

}  // namespace ts
