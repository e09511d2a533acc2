// NavMeshService's bake: a signature of the markers' boxes, checked once a frame, and the bake
// it calls for (one log line each; a failed bake keeps the last good mesh).
#include "platform/nav/NavMeshServiceImpl.h"

#include "platform/core/Fnv1a.h"

#include <chrono>
#include <string>

namespace ts {

using namespace nav;

namespace {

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

float elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// The markers' boxes hashed: cheap enough to run over every marker once a frame.
std::uint64_t NavMeshService::Impl::signature() const {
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

void NavMeshService::Impl::ensureMesh() {
    const std::int64_t frame = world.time().frameCount;
    if (!dirty && frame == checkedFrame) return;
    // Re-plans queued before a possible bake ran against the mesh they were asked on.
    settleRepaths();
    checkedFrame = frame;
    const std::uint64_t sig = signature();
    if (dirty || sig != markerSignature) bake(sig);
}

void NavMeshService::Impl::dropMesh() {
    mesh.reset();
    polygons = 0;
    ++generation;
    endCached = false;
}

// A failed bake keeps the last good mesh, so agents go on walking while the log says
// what is wrong with the markers.
bool NavMeshService::Impl::bake(std::uint64_t sig) {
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

}  // namespace ts
