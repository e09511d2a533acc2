// NavMeshService: the service's face and its registries of surfaces, obstacles and agents.
// The mesh is baked on demand after a change of the markers; every entry settles the queued
// re-plans first. The work is split by concern over the files named in NavMeshServiceImpl.h;
// the crowd work runs on the job system with one Detour query per thread (their node pools
// are their own), and every loop writes only its own agents' data, so the results do not
// depend on the thread count.
#include "platform/nav/NavMeshServiceImpl.h"

namespace ts {

using namespace nav;

NavMeshService::Impl::Impl(World& w) : world(w) {
    query.reset(dtAllocNavMeshQuery());
    filter.setIncludeFlags(1);
    filter.setExcludeFlags(0);
    polys.resize(kMaxPathPolys);
    corners.resize(kMaxCorners * 3);
}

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
NavPathStats NavMeshService::pathStats() const {
    impl_->settleRepaths();
    return {impl_->searches, impl_->reuses};
}

}  // namespace ts
