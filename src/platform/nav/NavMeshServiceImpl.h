// NavMeshService's inside, shared by the files that implement it, one concern a file: the
// service and its registries of markers and agents (NavMeshService.cpp), the bake
// (NavMeshServiceBake.cpp), path queries and the corridors agents share, with the queued
// re-plans run together (NavMeshServiceRoutes.cpp), agent motion (NavMeshServiceMotion.cpp)
// and the separation grid (NavMeshServiceSeparation.cpp). Private to nav/: Detour's headers go
// no further than this folder.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/JobSystem.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshService.h"
#include "platform/nav/NavObstacle.h"
#include "platform/nav/NavSurface.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ts {

namespace nav {

static_assert(sizeof(dtPolyRef) <= sizeof(std::uint64_t), "agents keep polygon references in 64 bits");

constexpr int kMaxNodes = 2048;           // A* search nodes of the shared query
constexpr int kMaxPathPolys = 512;        // polygons in one corridor
constexpr int kMaxCorners = 256;          // corners of one straight path
constexpr int kMaxVisited = 16;           // polygons one frame's move may cross
constexpr int kMaxNeighbours = 32;        // separation contacts looked at per agent and frame
constexpr std::size_t kAgentGrain = 128;  // agents per chunk of a crowd loop
constexpr std::size_t kSearchGrain = 4;   // corridor searches per chunk

struct MeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

inline float flatLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace nav

struct NavMeshService::Impl {
    explicit Impl(World& w);

    World& world;
    NavMeshSettings settings;
    std::vector<NavSurface*> surfaces;
    std::vector<NavObstacle*> obstacles;
    std::vector<NavAgent*> agents;

    std::unique_ptr<dtNavMesh, nav::MeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, nav::QueryDeleter> query;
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
    std::vector<int> bucketHead, bucketNext;
    // What the contact search reads of each agent, packed on one cache line: a dense crowd
    // looks at its neighbours all over the list.
    struct Spot {
        int next;    // the agent before it in its bucket's chain, or -1
        int cx, cz;  // its cell
        float x, y, z, radius, height;
    };
    std::vector<Spot> spots;
    // Separation in two passes: each agent's contacts with later agents (at most
    // kMaxNeighbours), then each agent's own sum, in the order a single pass would add.
    struct Contact {
        int other;
        Vec3 push;
    };
    std::vector<Contact> contacts;   // kMaxNeighbours per agent
    std::vector<int> contactCount;   // per agent
    std::vector<int> incomingStart;  // per agent + 1: its slice of `incoming`
    std::vector<int> incoming;       // indices into `contacts` of pushes from earlier agents

    // One Detour query per job-system thread: thread 0 uses `query`.
    std::vector<std::unique_ptr<dtNavMeshQuery, nav::QueryDeleter>> extraQueries;
    std::vector<std::uint64_t> extraGeneration;  // the mesh generation each one was set up for
    std::vector<std::vector<float>> extraCorners;
    int threads = 1;  // for this frame's crowd loops; 1 when the extra queries cannot be set up

    // Re-plans queued by NavAgent::repath, all to one target, run together.
    struct Repath {
        NavAgent* agent;
        NavPath* path;
        Vec3 at;             // the agent's position when it asked
        dtPolyRef startRef;  // its polygon, found when the batch runs; 0: off the mesh, no path
        Vec3 start;          // `at` on the mesh
        int slot;            // index into routeSlots, or -1
        int search;          // index into `searchJobs` whose result it takes, or -1: the slot has it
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

    // ---- markers and baking (NavMeshServiceBake.cpp)

    // The markers' boxes hashed: cheap enough to run over every marker once a frame.
    std::uint64_t signature() const;
    void ensureMesh();
    void dropMesh();
    bool bake(std::uint64_t sig);

    // ---- queries and shared corridors (NavMeshServiceRoutes.cpp)

    void prepareRoutes();
    RouteSlot* routeSlot(dtPolyRef startRef, dtPolyRef goalRef, const Vec3& goal);
    Route search(dtPolyRef startRef, dtPolyRef goalRef, const Vec3& goal);
    Route searchWith(dtNavMeshQuery& q, dtPolyRef* out, dtPolyRef startRef, dtPolyRef goalRef, const Vec3& goal) const;
    Route route(dtPolyRef startRef, dtPolyRef goalRef, const Vec3& goal, bool share);
    Vec3 toWorld(Vec3 p) const {
        p.y -= heightBias;
        return p;
    }
    bool nearest(const Vec3& p, dtPolyRef& ref, Vec3& onMesh) const { return nearestWith(*query, p, ref, onMesh); }
    bool nearestWith(const dtNavMeshQuery& q, const Vec3& p, dtPolyRef& ref, Vec3& onMesh) const;
    bool endOf(const Vec3& target, dtPolyRef& ref, Vec3& onMesh);
    // The polygon under the agent: kept from its last move unless the mesh was re-baked or
    // someone else moved the object.
    bool agentPolygon(NavAgent& a, Vec3& pos, dtPolyRef& ref) { return agentPolygonWith(*query, a, pos, ref); }
    bool agentPolygonWith(const dtNavMeshQuery& q, NavAgent& a, Vec3& pos, dtPolyRef& ref) const {
        pos = a.transform().position();
        return agentPolygonAt(q, a, pos, ref);
    }
    // The same from `pos`, the transform's position as read by the caller (then the point on
    // the mesh).
    bool agentPolygonAt(const dtNavMeshQuery& q, NavAgent& a, Vec3& pos, dtPolyRef& ref) const;
    bool corridor(dtPolyRef startRef, const Vec3& start, dtPolyRef goalRef, const Vec3& goal, NavPath& path,
                  bool share);
    bool pull(const dtNavMeshQuery& q, float* cornerBuf, const Vec3& start, const Route& r, NavPath& path) const;

    // ---- the job system's threads (NavMeshServiceRoutes.cpp)

    void prepareThreads();
    dtNavMeshQuery& queryOf(int worker) {
        return worker == 0 ? *query : *extraQueries[static_cast<std::size_t>(worker - 1)];
    }
    float* cornersOf(int worker) {
        return worker == 0 ? corners.data() : extraCorners[static_cast<std::size_t>(worker - 1)].data();
    }
    // A loop over this frame's crowd of agents (`count` corridor searches, re-plans or agents).
    template <class Body> void crowdLoop(std::size_t count, std::size_t grain, Body&& body) {
        if (threads <= 1) {
            if (count) body(std::size_t{0}, count, 0);
            return;
        }
        JobSystem::instance().crowdFor(agents.size(), count, grain, body);
    }

    // ---- queued re-plans (NavMeshServiceRoutes.cpp)

    void queueRepath(NavAgent& a, const Vec3& target, NavPath& path);
    // Runs the queue: its corridors planned, searched and kept, then every agent's corners.
    void settleRepaths();
    void locateRepathStarts();
    void planRepathSearches();
    void runRepathSearches();
    void keepRepathRoutes();
    Route repathRoute(const Repath& r) const;
    void pullRepathCorners();

    // ---- movement (NavMeshServiceMotion.cpp)

    void moveAgents(float dt);
    void placeAgent(dtNavMeshQuery& q, std::size_t i, float dt);
    static void turn(NavAgent& a, const Vec3& heading, float dt);

    // ---- keeping apart (NavMeshServiceSeparation.cpp)

    void separate(float cellSize);
    template <class Bucket> void findContacts(std::size_t i, const Bucket& bucket);
};

}  // namespace ts
