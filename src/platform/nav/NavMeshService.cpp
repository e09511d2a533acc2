// NavMeshService: marker and agent registries, the bake and its log line, path queries on
// one reused Detour query object with fixed buffers, the corridors agents share when they
// chase one target, and the per-frame agent movement: steer, keep apart, slide along the
// mesh surface, take the mesh height, turn.
#include "platform/nav/NavMeshService.h"

#include "platform/core/GameObject.h"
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

// FNV-1a over raw bytes: cheap enough to run over every marker once a frame.
struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        auto* c = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
    }
    template <class T> void add(const T& v) { bytes(&v, sizeof v); }
};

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
    };
    std::vector<Move> moves;
    std::vector<int> bucketHead, bucketNext, cellX, cellZ;

    // ---- markers and baking

    std::uint64_t signature() const {
        Hasher h;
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
        return h.h;
    }

    void ensureMesh() {
        const std::int64_t frame = world.time().frameCount;
        if (!dirty && frame == checkedFrame) return;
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
        dtStatus st =
            query->findPath(startRef, goalRef, &middle.x, &goal.x, &filter, polys.data(), &count, kMaxPathPolys);
        if (dtStatusFailed(st) || count == 0) return r;
        const dtPolyRef last = polys[static_cast<std::size_t>(count - 1)];
        r.polys = polys.data();
        r.count = count;
        r.partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || last != goalRef;
        r.end = goal;
        if (r.partial) {
            // Short of an unreachable goal: end at the reachable point nearest to it.
            float c[3];
            if (dtStatusSucceed(query->closestPointOnPoly(last, &goal.x, c, nullptr))) r.end = Vec3(c[0], c[1], c[2]);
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

    bool nearest(const Vec3& p, dtPolyRef& ref, Vec3& onMesh) const {
        ref = 0;
        if (!mesh) return false;
        const float ext[3] = {settings.queryExtents.x, settings.queryExtents.y, settings.queryExtents.z};
        float pt[3];
        if (dtStatusFailed(query->findNearestPoly(&p.x, ext, &filter, &ref, pt)) || !ref) return false;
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
    bool agentPolygon(NavAgent& a, Vec3& pos, dtPolyRef& ref) {
        pos = a.transform().position();
        if (a.polyRef_ && a.meshGeneration_ == generation && math::sqrDistance(pos, a.lastPosition_) < 1e-8f) {
            ref = static_cast<dtPolyRef>(a.polyRef_);
            pos = a.meshPoint_;
            return true;
        }
        Vec3 onMesh;
        if (!nearest(pos, ref, onMesh)) {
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
        if (r.count == 0) return false;
        bool partial = r.partial;
        int n = 0;
        dtStatus st = query->findStraightPath(&start.x, &r.end.x, r.polys, r.count, corners.data(), nullptr, nullptr,
                                              &n, kMaxCorners, 0);
        if (dtStatusFailed(st) || n == 0) return false;
        if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) partial = true;
        // Room for a typical path at once, so re-planning rarely has to grow the list.
        if (path.corners.capacity() < 16) path.corners.reserve(16);
        path.corners.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            path.corners[static_cast<std::size_t>(i)] =
                toWorld(Vec3(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]));
        path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
        return true;
    }

    // ---- movement

    void moveAgents(float dt) {
        const std::size_t n = agents.size();
        moves.resize(n);
        float maxRadius = 0.05f;
        for (std::size_t i = 0; i < n; ++i) {
            NavAgent& a = *agents[i];
            Move& m = moves[i];
            m.active = false;
            if (a.gameObject().destroyed()) continue;
            const bool wasPlaced = a.polyRef_ && a.meshGeneration_ == generation;
            Vec3 before = a.transform().position();
            if (!agentPolygon(a, m.from, m.ref)) {
                a.velocity_ = Vec3(0);
                continue;
            }
            m.active = true;
            m.place = !wasPlaced || math::sqrDistance(before, toWorld(m.from)) > 1e-8f;
            m.to = a.steer(m.from, dt, m.heading);
            m.radius = a.radius;
            m.height = a.height;
            maxRadius = std::max(maxRadius, a.radius);
        }
        if (settings.separation && n > 1) separate(2 * maxRadius);
        for (std::size_t i = 0; i < n; ++i) {
            Move& m = moves[i];
            if (!m.active) continue;
            NavAgent& a = *agents[i];
            Vec3 result = m.from;
            dtPolyRef ref = m.ref;
            if (math::sqrDistance(m.to, m.from) > 1e-12f) {
                dtPolyRef visited[kMaxVisited];
                int nvisited = 0;
                float out[3];
                if (dtStatusSucceed(query->moveAlongSurface(m.ref, &m.from.x, &m.to.x, &filter, out, visited,
                                                            &nvisited, kMaxVisited)) && nvisited > 0) {
                    result = Vec3(out[0], out[1], out[2]);
                    ref = visited[nvisited - 1];
                }
                float h;
                if (dtStatusSucceed(query->getPolyHeight(ref, &result.x, &h))) result.y = h;
            } else if (!m.place) {
                a.velocity_ = Vec3(0);
                continue;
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
    // grid of cells as wide as the largest agent: linear in the number of agents.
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
        for (std::size_t i = 0; i < n; ++i) {
            Move& mi = moves[i];
            if (!mi.active) continue;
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
                        Move& mj = moves[uj];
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
                        const Vec3 push = dir * ((reach - dist) * 0.25f);
                        mi.to -= push;
                        mj.to += push;
                    }
                }
        }
    }
};

NavMeshService::NavMeshService(World& world) : impl_(std::make_unique<Impl>(world)) {}
NavMeshService::~NavMeshService() = default;

void NavMeshService::phase(Phase p) {
    if (p != Phase::Navigation) return;
    Impl& m = *impl_;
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

bool NavMeshService::bake() { return impl_->bake(impl_->signature()); }
void NavMeshService::markDirty() { impl_->dirty = true; }
bool NavMeshService::hasMesh() const { return impl_->mesh != nullptr; }
int NavMeshService::polygonCount() const { return impl_->polygons; }
int NavMeshService::bakeCount() const { return impl_->bakes; }
float NavMeshService::lastBakeMilliseconds() const { return impl_->lastBakeMs; }

bool NavMeshService::findPath(const Vec3& from, const Vec3& to, NavPath& path) {
    Impl& m = *impl_;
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
    m.ensureMesh();
    path.clear();
    if (!m.mesh) return false;
    dtPolyRef startRef, endRef;
    Vec3 start, end;
    if (!m.agentPolygon(a, start, startRef) || !m.endOf(target, endRef, end)) return false;
    return m.corridor(startRef, start, endRef, end, path, true);
}

bool NavMeshService::agentWarp(NavAgent& a, const Vec3& position) {
    Impl& m = *impl_;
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

void NavMeshService::setPathReuse(bool on) { impl_->reuse = on; }
bool NavMeshService::pathReuse() const { return impl_->reuse; }
NavPathStats NavMeshService::pathStats() const { return {impl_->searches, impl_->reuses}; }

}  // namespace ts
