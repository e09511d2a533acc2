// NavMeshService: marker and agent registries, the bake and its log line, path queries on
// one reused Detour query object with fixed buffers, the corridors agents share when they
// chase one target, the frame's queued re-plans run together, and the per-frame agent
// movement: steer, keep apart, slide along the mesh surface, take the mesh height, turn.
// The crowd work runs on the job system with one Detour query per thread (their node pools
// are their own); every loop writes only its own agents' data, so the results do not depend
// on the thread count.
#include "platform/nav/NavMeshService.h"

#include "platform/core/Fnv1a.h"
#include "platform/core/GameObject.h"
#include "platform/core/JobSystem.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavObstacle.h"
#include "platform/nav/NavSurface.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ts {

namespace {

static_assert(sizeof(dtPolyRef) <= sizeof(std::uint64_t), "agents keep polygon references in 64 bits");

constexpr int kMaxNodes = 2048;      // A* search nodes of the shared query
constexpr int kMaxPathPolys = 512;   // polygons in one corridor
constexpr int kMaxCorners = 256;     // corners of one straight path
constexpr int kMaxVisited = 16;      // polygons one frame's move may cross
constexpr int kMaxNeighbours = 32;   // separation contacts looked at per agent and frame
constexpr std::size_t kAgentGrain = 128;   // agents per chunk of a crowd loop
constexpr std::size_t kSearchGrain = 4;    // corridor searches per chunk

struct MeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

NavBox boxOf(const Transform& t, const Vec3& center, const Vec3& size) {
    const Quat r = t.rotation();
    const Vec3 scale = t.lossyScale();
    NavBox b;
    b.center = t.position() + r * (scale * center);
    const Vec3 units[3] = {math::kRight, math::kUp, math::kForward};
    for (int k = 0; k < 3; ++k) {
        const float extent = scale[k] * size[k];
        const float sign = extent < 0 ? -1.f : 1.f;
        b.axis[k] = r * (units[k] * sign);
        b.half[k] = r * (units[k] * (extent * 0.5f));
    }
    return b;
}

std::string formatMilliseconds(double ms) {
    // Tenths of a millisecond are plenty; below one millisecond keep two places.
    const double unit = ms >= 1.0 ? 10.0 : 100.0;
    return formatFloat(static_cast<float>(std::round(ms * unit) / unit));
}

float flatLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace

struct NavMeshService::Impl {
    explicit Impl(World& w) : world(w) {
        query.reset(dtAllocNavMeshQuery());
        filter.setIncludeFlags(1);
        filter.setExcludeFlags(0);
        polys.resize(kMaxPathPolys);
        corners.resize(kMaxCorners * 3);
    }

    World& world;
    NavMeshSettings settings;
    std::vector<NavSurface*> surfaces;
    std::vector<NavObstacle*> obstacles;
    std::vector<NavAgent*> agents;

    std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    dtQueryFilter filter;
    std::vector<dtPolyRef> polys;
    std::vector<float> corners;

    bool dirty = true;
    std::uint64_t markerSignature = 0;
    std::int64_t checkedFrame = -1;
    std::uint64_t generation = 1;  // bumped by every bake; agents' polygons belong to one
    int polygons = 0;
    int bakes = 0;
    // The mesh lies about one cell of height above flat ground; points handed out are
    // lowered by this much, points kept for Detour stay as the mesh has them.
    float heightBias = 0;
    float lastBakeMs = 0;

    // The last end point looked up: every chaser of one target in a frame shares it.
    bool endCached = false;
    std::uint64_t endGeneration = 0;
    Vec3 endTarget{0, 0, 0};
    dtPolyRef endRef = 0;
    Vec3 endPoint{0, 0, 0};

    // A polygon corridor and how it ends: the search's result, fresh or shared.
    struct Route {
        const dtPolyRef* polys = nullptr;
        int count = 0;         // 0: no corridor
        bool partial = false;  // the goal polygon was not reached
        Vec3 end{0, 0, 0};     // where the corners end: the goal, or the reachable point nearest it
    };
    // Corridors to one goal (end polygon and point, in one bake generation), by the index of
    // their start polygon. A corridor depends on nothing else, so an agent whose polygon
    // already has one for the goal gets that one instead of a search of its own. A slot is
    // current while its epoch is the table's; a new goal starts a new epoch.
    struct RouteSlot {
        std::uint32_t epoch = 0;
        std::uint32_t offset = 0;  // into routePolys
        int count = 0;
        bool partial = false;
        Vec3 end{0, 0, 0};
    };
    bool reuse = true;
    std::vector<RouteSlot> routeSlots;
    std::vector<dtPolyRef> routePolys;
    std::uint32_t routeEpoch = 1;
    std::uint64_t routeGeneration = 0;
    dtPolyRef routeGoalRef = 0;
    Vec3 routeGoal{0, 0, 0};
    std::uint64_t searches = 0, reuses = 0;

    // Per-frame movement scratch, kept for its capacity.
    struct Move {
        Vec3 from, to, heading;
        dtPolyRef ref;
        float radius, height;  // the agent's, copied so that keeping apart stays in this list
        bool active;
        bool place;  // first time on the mesh: write the transform even without travel
        bool root;   // the agent's object has no parent
    };
    std::vector<Move> moves;
    std::vector<int> bucketHead, bucketNext, cellX, cellZ;
    // Separation in two passes: each agent's contacts with later agents (at most
    // kMaxNeighbours), then each agent's own sum, in the order a single pass would add.
    struct Contact {
        int other;
        Vec3 push;
    };
    std::vector<Contact> contacts;          // kMaxNeighbours per agent
    std::vector<int> contactCount;          // per agent
    std::vector<int> incomingStart;         // per agent + 1: its slice of `incoming`
    std::vector<int> incoming;              // indices into `contacts` of pushes from earlier agents

    // One Detour query per job-system thread: thread 0 uses `query`.
    std::vector<std::unique_ptr<dtNavMeshQuery, QueryDeleter>> extraQueries;
    std::vector<std::uint64_t> extraGeneration;  // the mesh generation each one was set up for
    std::vector<std::vector<float>> extraCorners;
    int threads = 1;  // for this frame's crowd loops; 1 when the extra queries cannot be set up

    // Re-plans queued by NavAgent::repath, all to one target, run together.
    struct Repath {
        NavAgent* agent;
        NavPath* path;
        dtPolyRef startRef;
        Vec3 start;
        int slot;    // index into routeSlots, or -1
        int search;  // index into `searchJobs` whose result it takes, or -1: the slot has it
    };
    struct SearchJob {
        dtPolyRef startRef;
        int slot;  // where the corridor is kept for later re-plans, or -1
        int count;
        bool partial;
        Vec3 end;
    };
    std::vector<Repath> repaths;
    std::uint64_t repathBatch = 1;  // the mark of the batch being queued
    std::vector<SearchJob> searchJobs;
    std::vector<dtPolyRef> searchPolys;  // kMaxPathPolys per search job
    Vec3 repathTarget{0, 0, 0};
    dtPolyRef repathGoalRef = 0;
    Vec3 repathGoal{0, 0, 0};

    // ---- markers and baking

    // The markers' boxes hashed: cheap enough to run over every marker once a frame.
    std::uint64_t signature() const {
        Fnv1a h;
        auto addBox = [&](char kind, const Component& c, const Vec3& center, const Vec3& size) {
            h.add(kind);
            h.add(c.uid());
            NavBox b = boxOf(c.transform(), center, size);
            h.add(b.center);
            for (int k = 0; k < 3; ++k) {
                h.add(b.half[k]);
                h.add(b.axis[k]);
            }
        };
        for (const NavSurface* s : surfaces) addBox('s', *s, s->center, s->size);
        for (const NavObstacle* o : obstacles) addBox('o', *o, o->center, o->size);
        return h.value();
    }

    void ensureMesh() {
        const std::int64_t frame = world.time().frameCount;
        if (!dirty && frame == checkedFrame) return;
        // Re-plans queued before a possible bake ran against the mesh they were asked on.
        settleRepaths();
        checkedFrame = frame;
        const std::uint64_t sig = signature();
        if (dirty || sig != markerSignature) bake(sig);
    }

    void dropMesh() {
        mesh.reset();
        polygons = 0;
        ++generation;
        endCached = false;
    }

    // A failed bake keeps the last good mesh, so agents go on walking while the log says
    // what is wrong with the markers.
    bool bake(std::uint64_t sig) {
        dirty = false;
        markerSignature = sig;
        checkedFrame = world.time().frameCount;
        if (surfaces.empty()) {  // nothing to walk on: no mesh, nothing to report
            dropMesh();
            return false;
        }

        const auto started = std::chrono::steady_clock::now();
        NavBakeInput input;
        input.surfaces.reserve(surfaces.size());
        input.obstacles.reserve(obstacles.size());
        for (const NavSurface* s : surfaces) input.surfaces.push_back(boxOf(s->transform(), s->center, s->size));
        for (const NavObstacle* o : obstacles) input.obstacles.push_back(boxOf(o->transform(), o->center, o->size));
        NavBakeResult r = NavMeshBuilder::build(input, settings);
        std::unique_ptr<dtNavMesh, MeshDeleter> fresh;
        std::string error = r.error;
        if (error.empty() && r.data) {
            fresh.reset(dtAllocNavMesh());
            if (!fresh || dtStatusFailed(fresh->init(r.data, r.dataSize, DT_TILE_FREE_DATA))) {
                dtFree(r.data);  // the mesh owns the data only once init succeeded
                fresh.reset();
                error = "the mesh could not be set up";
            }
        } else if (r.data) {
            dtFree(r.data);
        }
        ++bakes;
        if (!error.empty()) {
            lastBakeMs = elapsedMs(started);
            world.log().warning("Navigation mesh bake failed: " + error);
            return false;
        }
        dropMesh();
        if (fresh) {
            if (!query || dtStatusFailed(query->init(fresh.get(), kMaxNodes))) {
                world.log().warning("Navigation mesh bake failed: the path query could not be set up");
                return false;
            }
            mesh = std::move(fresh);
        }
        polygons = r.polygons;
        heightBias = r.heightBias;
        prepareRoutes();
        lastBakeMs = elapsedMs(started);
        world.log().write("Navigation mesh baked: " + std::to_string(polygons) + " polygons in " +
                          formatMilliseconds(lastBakeMs) + " ms");
        return mesh != nullptr;
    }

    static float elapsedMs(std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - since).count();
    }

    // ---- queries

    // One slot per polygon of the (single) tile, and room for every start polygon's corridor
    // up to a bound, so that sharing corridors does not allocate from frame to frame.
    void prepareRoutes() {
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
    RouteSlot* routeSlot(dtPolyRef startRef, dtPolyRef goalRef, const Vec3& goal) {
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
    Route search(dtPolyRef startRef, dtPolyRef goalRef, const Vec3& goal) {
        ++searches;
        return searchWith(*query, polys.data(), startRef, goalRef, goal);
    }

    // The search itself, on a given query into a given corridor buffer (kMaxPathPolys long).
    Route searchWith(dtNavMeshQuery& q, dtPolyRef* out, dtPolyRef startRef, dtPolyRef goalRef, const Vec3& goal) const {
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
    Route route(dtPolyRef startRef, dtPolyRef goalRef, const Vec3& goal, bool share) {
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

    Vec3 toWorld(Vec3 p) const {
        p.y -= heightBias;
        return p;
    }

    bool nearest(const Vec3& p, dtPolyRef& ref, Vec3& onMesh) const { return nearestWith(*query, p, ref, onMesh); }
    bool nearestWith(const dtNavMeshQuery& q, const Vec3& p, dtPolyRef& ref, Vec3& onMesh) const {
        ref = 0;
        if (!mesh) return false;
        const float ext[3] = {settings.queryExtents.x, settings.queryExtents.y, settings.queryExtents.z};
        float pt[3];
        if (dtStatusFailed(q.findNearestPoly(&p.x, ext, &filter, &ref, pt)) || !ref) return false;
        onMesh = Vec3(pt[0], pt[1], pt[2]);
        return true;
    }

    bool endOf(const Vec3& target, dtPolyRef& ref, Vec3& onMesh) {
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

    // The polygon under the agent: kept from its last move unless the mesh was re-baked or
    // someone else moved the object.
    bool agentPolygon(NavAgent& a, Vec3& pos, dtPolyRef& ref) { return agentPolygonWith(*query, a, pos, ref); }
    bool agentPolygonWith(const dtNavMeshQuery& q, NavAgent& a, Vec3& pos, dtPolyRef& ref) const {
        pos = a.transform().position();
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
    bool corridor(dtPolyRef startRef, const Vec3& start, dtPolyRef goalRef, const Vec3& goal, NavPath& path,
                  bool share) {
        const Route r = route(startRef, goalRef, goal, share);
        return pull(*query, corners.data(), start, r, path);
    }

    // The corners of `r` pulled tight from `start` into `path`, on a given query with a
    // given corner buffer (kMaxCorners points). False, leaving `path` as it is, without them.
    bool pull(const dtNavMeshQuery& q, float* cornerBuf, const Vec3& start, const Route& r, NavPath& path) const {
        if (r.count == 0) return false;
        bool partial = r.partial;
        int n = 0;
        dtStatus st = q.findStraightPath(&start.x, &r.end.x, r.polys, r.count, cornerBuf, nullptr, nullptr, &n,
                                         kMaxCorners, 0);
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

    // ---- the job system's threads

    // Sets up a query per thread for this mesh; on failure the crowd loops run on one thread.
    void prepareThreads() {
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

    dtNavMeshQuery& queryOf(int worker) {
        return worker == 0 ? *query : *extraQueries[static_cast<std::size_t>(worker - 1)];
    }
    float* cornersOf(int worker) {
        return worker == 0 ? corners.data() : extraCorners[static_cast<std::size_t>(worker - 1)].data();
    }

    template <class Body> void crowdLoop(std::size_t count, std::size_t grain, Body&& body) {
        if (threads <= 1) {
            if (count) body(std::size_t{0}, count, 0);
            return;
        }
        JobSystem::instance().parallelFor(count, grain, body);
    }

    // ---- queued re-plans

    void queueRepath(NavAgent& a, const Vec3& target, NavPath& path) {
        // One target per batch, one entry per agent and per path: otherwise the earlier ones
        // run first.
        if (!repaths.empty() && (a.repathPending_ || path.repathBatch == repathBatch || target != repathTarget))
            settleRepaths();
        ensureMesh();
        path.clear();
        Repath r{&a, &path, 0, Vec3(0), -1, -1};
        dtPolyRef endRef = 0;
        Vec3 end(0);
        if (!mesh || !agentPolygon(a, r.start, r.startRef) || !endOf(target, endRef, end)) {
            a.dropPath();  // no path: what setPath does with an invalid one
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

    void settleRepaths() {
        if (repaths.empty()) return;
        prepareThreads();
        // The corridors, in queue order: shared where a start polygon already has one for
        // this goal, else searched once per polygon (counted as a single pass would).
        searchJobs.clear();
        for (Repath& r : repaths) {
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
        for (std::size_t i = 0; i < jobs; ++i) {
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
        // Every agent's corners from where it stood when it asked.
        crowdLoop(repaths.size(), kAgentGrain, [&](std::size_t b, std::size_t e, int w) {
            const dtNavMeshQuery& q = queryOf(w);
            float* buf = cornersOf(w);
            for (std::size_t i = b; i < e; ++i) {
                Repath& r = repaths[i];
                Route route;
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
                r.agent->repathPending_ = false;
                if (!pull(q, buf, r.start, route, *r.path)) {
                    r.path->clear();
                    r.agent->dropPath();
                } else {
                    r.agent->followPath(*r.path);
                }
            }
        });
        repaths.clear();
        ++repathBatch;
    }

    // ---- movement

    void moveAgents(float dt) {
        const std::size_t n = agents.size();
        moves.resize(n);
        prepareThreads();
        // Where each agent means to go; whether every one is a root of its own, so that
        // moving one cannot move another.
        crowdLoop(n, kAgentGrain, [&](std::size_t b, std::size_t e, int w) {
            const dtNavMeshQuery& q = queryOf(w);
            for (std::size_t i = b; i < e; ++i) {
                NavAgent& a = *agents[i];
                Move& m = moves[i];
                m.active = false;
                // A root, and the only agent moving it.
                m.root = a.gameObject().parent() == nullptr && a.gameObject().getComponent<NavAgent>() == &a;
                if (a.gameObject().destroyed()) continue;
                const bool wasPlaced = a.polyRef_ && a.meshGeneration_ == generation;
                Vec3 before = a.transform().position();
                if (!agentPolygonWith(q, a, m.from, m.ref)) {
                    a.velocity_ = Vec3(0);
                    continue;
                }
                m.active = true;
                m.place = !wasPlaced || math::sqrDistance(before, toWorld(m.from)) > 1e-8f;
                m.to = a.steer(m.from, dt, m.heading);
                m.radius = a.radius;
                m.height = a.height;
            }
        });
        float maxRadius = 0.05f;
        bool allRoots = true;
        for (const Move& m : moves) {
            if (m.active) maxRadius = std::max(maxRadius, m.radius);
            allRoots = allRoots && m.root;
        }
        if (settings.separation && n > 1) separate(2 * maxRadius);
        auto place = [&](std::size_t b, std::size_t e, int w) {
            dtNavMeshQuery& q = queryOf(w);
            for (std::size_t i = b; i < e; ++i) placeAgent(q, i, dt);
        };
        if (allRoots) crowdLoop(n, kAgentGrain, place);
        else place(0, n, 0);  // an agent under another's object, or two on one: in list order
    }

    // Moves agent i along the surface to where it meant to go, at the mesh's height, turned
    // towards its heading.
    void placeAgent(dtNavMeshQuery& q, std::size_t i, float dt) {
        Move& m = moves[i];
        if (!m.active) return;
        NavAgent& a = *agents[i];
        Vec3 result = m.from;
        dtPolyRef ref = m.ref;
        if (math::sqrDistance(m.to, m.from) > 1e-12f) {
            dtPolyRef visited[kMaxVisited];
            int nvisited = 0;
            float out[3];
            if (dtStatusSucceed(q.moveAlongSurface(m.ref, &m.from.x, &m.to.x, &filter, out, visited, &nvisited,
                                                   kMaxVisited)) && nvisited > 0) {
                result = Vec3(out[0], out[1], out[2]);
                ref = visited[nvisited - 1];
            }
            float h;
            if (dtStatusSucceed(q.getPolyHeight(ref, &result.x, &h))) result.y = h;
        } else if (!m.place) {
            a.velocity_ = Vec3(0);
            return;
        }
        a.velocity_ = (result - m.from) / dt;
        Transform& t = a.transform();
        t.setPosition(toWorld(result));
        a.polyRef_ = ref;
        a.meshGeneration_ = generation;
        a.lastPosition_ = t.position();
        a.meshPoint_ = result;
        if (flatLength(m.heading) > 0.5f) {
            a.heading_ = m.heading;
            turn(a, m.heading, dt);
        }
    }

    static void turn(NavAgent& a, const Vec3& heading, float dt) {
        if (a.angularSpeed <= 0) return;
        Transform& t = a.transform();
        const Quat current = t.rotation();
        const Quat target = math::lookRotation(heading, math::kUp);
        const float angle = math::angle(current, target);
        if (angle < 1e-3f) return;
        const float step = a.angularSpeed * dt;
        t.setRotation(step >= angle ? target : math::slerp(current, target, step / angle));
    }

    // Pushes overlapping agents apart, closing half the overlap per frame, through a hashed
    // grid of cells as wide as the largest agent: linear in the number of agents. Each agent
    // looks at up to kMaxNeighbours later agents in its own and the eight cells around; a
    // pair's push moves the later agent one way and the earlier the other. The sums are
    // taken per agent in the order of a single pass over the agents (the earlier agents'
    // pushes first, then its own), so that they come out the same in any thread count.
    void separate(float cellSize) {
        const std::size_t n = moves.size();
        std::size_t buckets = 16;
        while (buckets < 2 * n) buckets <<= 1;
        const std::size_t mask = buckets - 1;
        bucketHead.assign(buckets, -1);
        bucketNext.resize(n);
        cellX.resize(n);
        cellZ.resize(n);
        auto bucket = [mask](int x, int z) {
            return static_cast<std::size_t>((static_cast<std::uint32_t>(x) * 73856093u) ^
                                            (static_cast<std::uint32_t>(z) * 19349663u)) & mask;
        };
        const float inv = 1.f / cellSize;
        for (std::size_t i = 0; i < n; ++i) {
            if (!moves[i].active) continue;
            cellX[i] = static_cast<int>(std::floor(moves[i].from.x * inv));
            cellZ[i] = static_cast<int>(std::floor(moves[i].from.z * inv));
            std::size_t b = bucket(cellX[i], cellZ[i]);
            bucketNext[i] = bucketHead[b];
            bucketHead[b] = static_cast<int>(i);
        }
        if (contacts.size() < n * kMaxNeighbours) contacts.resize(n * kMaxNeighbours);
        contactCount.resize(n);
        crowdLoop(n, kAgentGrain, [&](std::size_t b, std::size_t e, int) {
            for (std::size_t i = b; i < e; ++i) findContacts(i, bucket);
        });
        // Who pushes whom from earlier in the list, in list order.
        auto contact = [&](std::size_t i, int k) -> Contact& { return contacts[i * kMaxNeighbours + static_cast<std::size_t>(k)]; };
        incomingStart.assign(n + 1, 0);
        for (std::size_t i = 0; i < n; ++i)
            for (int k = 0; k < contactCount[i]; ++k) ++incomingStart[static_cast<std::size_t>(contact(i, k).other) + 1];
        for (std::size_t i = 0; i < n; ++i) incomingStart[i + 1] += incomingStart[i];
        incoming.resize(static_cast<std::size_t>(incomingStart[n]));
        bucketNext.assign(n, 0);  // reused as each agent's fill count
        for (std::size_t i = 0; i < n; ++i)
            for (int k = 0; k < contactCount[i]; ++k) {
                const std::size_t c = i * kMaxNeighbours + static_cast<std::size_t>(k);
                const std::size_t j = static_cast<std::size_t>(contacts[c].other);
                incoming[static_cast<std::size_t>(incomingStart[j] + bucketNext[j]++)] = static_cast<int>(c);
            }
        crowdLoop(n, kAgentGrain, [&](std::size_t b, std::size_t e, int) {
            for (std::size_t i = b; i < e; ++i) {
                Move& m = moves[i];
                for (int k = incomingStart[i]; k < incomingStart[i + 1]; ++k)
                    m.to += contacts[static_cast<std::size_t>(incoming[static_cast<std::size_t>(k)])].push;
                for (int k = 0; k < contactCount[i]; ++k) m.to -= contact(i, k).push;
            }
        });
    }

    // Agent i's contacts with later agents and the push of each (applied to the later one;
    // the earlier takes its opposite).
    template <class Bucket> void findContacts(std::size_t i, const Bucket& bucket) {
        contactCount[i] = 0;
        const Move& mi = moves[i];
        if (!mi.active) return;
        Contact* out = contacts.data() + i * kMaxNeighbours;
        const float ri = mi.radius;
        int looked = 0;
        for (int dz = -1; dz <= 1 && looked < kMaxNeighbours; ++dz)
            for (int dx = -1; dx <= 1 && looked < kMaxNeighbours; ++dx) {
                const int cx = cellX[i] + dx, cz = cellZ[i] + dz;
                for (int j = bucketHead[bucket(cx, cz)]; j >= 0 && looked < kMaxNeighbours;
                     j = bucketNext[static_cast<std::size_t>(j)]) {
                    const std::size_t uj = static_cast<std::size_t>(j);
                    // A chain runs from the latest agent down, so the pairs with j > i
                    // come first: stopping here keeps a crowded cell linear.
                    if (uj <= i) break;
                    if (cellX[uj] != cx || cellZ[uj] != cz) continue;
                    ++looked;
                    const Move& mj = moves[uj];
                    // One above the other (a bridge and the ground under it) is no contact.
                    if (std::abs(mj.from.y - mi.from.y) > std::max(mi.height, mj.height)) continue;
                    const float reach = ri + mj.radius;
                    Vec3 d(mj.from.x - mi.from.x, 0, mj.from.z - mi.from.z);
                    const float dist = flatLength(d);
                    if (dist >= reach) continue;
                    // Agents on the same spot part along a direction fixed by their order.
                    Vec3 dir = dist > 1e-5f ? d / dist
                                            : Vec3(std::cos(static_cast<float>(i) * 2.39996f), 0,
                                                   std::sin(static_cast<float>(i) * 2.39996f));
                    out[contactCount[i]++] = {j, dir * ((reach - dist) * 0.25f)};
                }
            }
    }
};

NavMeshService::NavMeshService(World& world) : impl_(std::make_unique<Impl>(world)) {}
NavMeshService::~NavMeshService() = default;

void NavMeshService::phase(Phase p) {
    Impl& m = *impl_;
    // Re-plans queued late in the frame (lateUpdate) still run before anything can go away.
    if (p == Phase::EndOfFrame) m.settleRepaths();
    if (p != Phase::Navigation) return;
    m.settleRepaths();
    if (m.surfaces.empty() && m.obstacles.empty() && m.agents.empty() && !m.dirty) return;
    m.ensureMesh();
    const float dt = m.world.time().deltaTime;
    if (m.mesh && dt > 0 && !m.agents.empty()) m.moveAgents(dt);
}

// No bake here: the new scene's first start (a battle switching its environment's obstacles
// on) would change the markers at once and cost a second bake. The first query or the first
// navigation phase bakes.
void NavMeshService::sceneLoaded() { impl_->checkedFrame = -1; }

void NavMeshService::shutdown() {
    impl_->settleRepaths();
    impl_->agents.clear();
    impl_->surfaces.clear();
    impl_->obstacles.clear();
    impl_->mesh.reset();
}

const NavMeshSettings& NavMeshService::settings() const { return impl_->settings; }

void NavMeshService::setSettings(const NavMeshSettings& s) {
    impl_->settings = s;
    impl_->dirty = true;
}

bool NavMeshService::bake() {
    impl_->settleRepaths();
    return impl_->bake(impl_->signature());
}
void NavMeshService::markDirty() { impl_->dirty = true; }
bool NavMeshService::hasMesh() const { return impl_->mesh != nullptr; }
int NavMeshService::polygonCount() const { return impl_->polygons; }
int NavMeshService::bakeCount() const { return impl_->bakes; }
float NavMeshService::lastBakeMilliseconds() const { return impl_->lastBakeMs; }

bool NavMeshService::findPath(const Vec3& from, const Vec3& to, NavPath& path) {
    Impl& m = *impl_;
    m.settleRepaths();
    m.ensureMesh();
    path.clear();
    dtPolyRef startRef, endRef;
    Vec3 start, end;
    if (!m.nearest(from, startRef, start) || !m.nearest(to, endRef, end)) return false;
    return m.corridor(startRef, start, endRef, end, path, false);
}

bool NavMeshService::samplePosition(const Vec3& p, Vec3& onMesh) {
    impl_->ensureMesh();
    dtPolyRef ref;
    if (!impl_->nearest(p, ref, onMesh)) return false;
    onMesh = impl_->toWorld(onMesh);
    return true;
}

bool NavMeshService::agentPath(NavAgent& a, const Vec3& target, NavPath& path) {
    Impl& m = *impl_;
    m.settleRepaths();
    m.ensureMesh();
    path.clear();
    if (!m.mesh) return false;
    dtPolyRef startRef, endRef;
    Vec3 start, end;
    if (!m.agentPolygon(a, start, startRef) || !m.endOf(target, endRef, end)) return false;
    return m.corridor(startRef, start, endRef, end, path, true);
}

void NavMeshService::queueRepath(NavAgent& a, const Vec3& target, NavPath& path) {
    impl_->queueRepath(a, target, path);
}

void NavMeshService::settleRepaths() { impl_->settleRepaths(); }

bool NavMeshService::agentWarp(NavAgent& a, const Vec3& position) {
    Impl& m = *impl_;
    m.settleRepaths();
    m.ensureMesh();
    dtPolyRef ref;
    Vec3 onMesh;
    if (!m.nearest(position, ref, onMesh)) return false;
    Transform& t = a.transform();
    t.setPosition(m.toWorld(onMesh));
    a.polyRef_ = ref;
    a.meshGeneration_ = m.generation;
    a.lastPosition_ = t.position();
    a.meshPoint_ = onMesh;
    return true;
}

void NavMeshService::addMarker(NavSurface* s) {
    impl_->surfaces.push_back(s);
    impl_->dirty = true;
}
void NavMeshService::removeMarker(NavSurface* s) {
    std::erase(impl_->surfaces, s);
    impl_->dirty = true;
}
void NavMeshService::addMarker(NavObstacle* o) {
    impl_->obstacles.push_back(o);
    impl_->dirty = true;
}
void NavMeshService::removeMarker(NavObstacle* o) {
    std::erase(impl_->obstacles, o);
    impl_->dirty = true;
}

void NavMeshService::addAgent(NavAgent* a) {
    if (a->serviceIndex_ < impl_->agents.size() && impl_->agents[a->serviceIndex_] == a) return;
    a->serviceIndex_ = impl_->agents.size();
    impl_->agents.push_back(a);
}

void NavMeshService::removeAgent(NavAgent* a) {
    impl_->settleRepaths();
    auto& v = impl_->agents;
    const std::size_t i = a->serviceIndex_;
    if (i >= v.size() || v[i] != a) return;
    // Swap-remove keeps this constant time; the order of agents carries no meaning.
    v[i] = v.back();
    v[i]->serviceIndex_ = i;
    v.pop_back();
    a->serviceIndex_ = static_cast<std::size_t>(-1);
}

std::size_t NavMeshService::agentCount() const { return impl_->agents.size(); }

void NavMeshService::setPathReuse(bool on) {
    impl_->settleRepaths();
    impl_->reuse = on;
}
bool NavMeshService::pathReuse() const { return impl_->reuse; }
NavPathStats NavMeshService::pathStats() const {
    impl_->settleRepaths();
    return {impl_->searches, impl_->reuses};
}

}  // namespace ts
