// NavMeshService's agent motion, once a frame: each agent steers where it means to go, the
// crowd is kept apart, then each slides along the mesh surface to there, takes the mesh's
// height and turns towards its heading. Split over the job system while every agent is a
// root object; else in list order.
#include "platform/nav/NavMeshServiceImpl.h"

#include <algorithm>

namespace ts {

using namespace nav;

void NavMeshService::Impl::moveAgents(float dt) {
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
void NavMeshService::Impl::placeAgent(dtNavMeshQuery& q, std::size_t i, float dt) {
    Move& m = moves[i];
    if (!m.active) return;
    NavAgent& a = *agents[i];
    Vec3 result = m.from;
    dtPolyRef ref = m.ref;
    if (math::sqrDistance(m.to, m.from) > 1e-12f) {
        dtPolyRef visited[kMaxVisited];
        int nvisited = 0;
        float out[3];
        if (dtStatusSucceed(
                q.moveAlongSurface(m.ref, &m.from.x, &m.to.x, &filter, out, visited, &nvisited, kMaxVisited)) &&
            nvisited > 0) {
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

void NavMeshService::Impl::turn(NavAgent& a, const Vec3& heading, float dt) {
    if (a.angularSpeed <= 0) return;
    Transform& t = a.transform();
    const Quat current = t.rotation();
    const Quat target = math::lookRotation(heading, math::kUp);
    const float angle = math::angle(current, target);
    if (angle < 1e-3f) return;
    const float step = a.angularSpeed * dt;
    t.setRotation(step >= angle ? target : math::slerp(current, target, step / angle));
}

}  // namespace ts
