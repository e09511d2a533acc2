// NavMeshBuilder: the Recast bake of marker boxes into one Detour tile. Obstacles are both
// rasterised as solid (so head room under them is checked) and cut out by footprint (so a
// flat rock or the ground under a wall never stays walkable as a closed island).
#include "platform/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ts {

namespace {

// Polygon flag that the query filter accepts: plain walkable ground.
constexpr unsigned short kWalkFlag = 1;

template <class T, void (*Free)(T*)> struct RecastDeleter {
    void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, RecastDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, RecastDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContoursPtr = std::unique_ptr<rcContourSet, RecastDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, RecastDeleter<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, RecastDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Corner i of a box: bit k set means the + side of axis k.
Vec3 corner(const NavBox& b, int i) {
    Vec3 p = b.center;
    for (int k = 0; k < 3; ++k) p += (i & (1 << k)) ? b.half[k] : -b.half[k];
    return p;
}

struct Geometry {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;

    // Adds the box's twelve triangles; up-facing faces no steeper than the slope limit are
    // walkable when `walkable` is set, everything else is solid only.
    void addBox(const NavBox& b, bool walkable, float minUpDot) {
        const int base = static_cast<int>(verts.size() / 3);
        Vec3 c[8];
        for (int i = 0; i < 8; ++i) {
            c[i] = corner(b, i);
            verts.insert(verts.end(), {c[i].x, c[i].y, c[i].z});
        }
        for (int k = 0; k < 3; ++k) {
            const int a = 1 << ((k + 1) % 3), d = 1 << ((k + 2) % 3);
            for (int side = 0; side < 2; ++side) {
                const int bit = side ? (1 << k) : 0;
                const int q[4] = {bit, bit | a, bit | a | d, bit | d};
                const Vec3 outward = side ? b.axis[k] : -b.axis[k];
                const unsigned char area = (walkable && outward.y >= minUpDot) ? RC_WALKABLE_AREA : RC_NULL_AREA;
                for (int t = 0; t < 2; ++t) {
                    const int i0 = q[0], i1 = q[1 + t], i2 = q[2 + t];
                    Vec3 n = glm::cross(c[i1] - c[i0], c[i2] - c[i0]);
                    if (glm::dot(n, n) < 1e-12f) continue;  // a flat box has no side faces
                    tris.insert(tris.end(), {base + i0, base + i1, base + i2});
                    areas.push_back(area);
                }
            }
        }
    }
};

// Convex hull of the box's corners seen from above, counter-clockwise, as x,y,z triples.
std::vector<float> footprint(const NavBox& b) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 8; ++i) {
        Vec3 p = corner(b, i);
        pts.emplace_back(p.x, p.z);
    }
    std::sort(pts.begin(), pts.end(),
              [](const Vec2& l, const Vec2& r) { return l.x < r.x || (l.x == r.x && l.y < r.y); });
    auto cross = [](const Vec2& o, const Vec2& p, const Vec2& q) {
        return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
    };
    std::vector<Vec2> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    std::vector<float> out;
    for (const Vec2& p : hull) out.insert(out.end(), {p.x, 0.f, p.y});
    return out;
}

// Finite and within a range where float cells still resolve tenths of a unit.
bool usable(const NavBox& b) {
    for (int i = 0; i < 8; ++i) {
        Vec3 p = corner(b, i);
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(p[k]) || std::fabs(p[k]) > 1e6f) return false;
    }
    return true;
}

void boxYRange(const NavBox& b, float& lo, float& hi) {
    for (int i = 0; i < 8; ++i) {
        float y = corner(b, i).y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
}

// Sets the bake's error and says it failed.
bool fail(NavBakeResult& out, const char* why) {
    out.error = why;
    return false;
}

// What the bake cannot start from: no surface, settings out of range, markers too far out.
bool checkInput(const NavBakeInput& input, const NavMeshSettings& s, NavBakeResult& out) {
    if (input.surfaces.empty()) return fail(out, "there is no walkable surface");
    if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || s.agentRadius < 0 || s.maxGridCells < 1)
        return fail(out, "the navigation settings are out of range");
    for (const auto* list : {&input.surfaces, &input.obstacles})
        for (const NavBox& b : *list)
            if (!usable(b)) return fail(out, "a marker lies outside the usable range of coordinates");
    return true;
}

// The grid: the walkable surfaces across, everything in height with head room on top, cells
// coarsened for a huge ground, and the agent's measures in cells.
bool gridConfig(const NavBakeInput& input, const NavMeshSettings& s, rcConfig& cfg, NavBakeResult& out) {
    float bmin[3] = {1e30f, 1e30f, 1e30f}, bmax[3] = {-1e30f, -1e30f, -1e30f};
    for (const NavBox& b : input.surfaces)
        for (int i = 0; i < 8; ++i) {
            Vec3 p = corner(b, i);
            bmin[0] = std::min(bmin[0], p.x);
            bmax[0] = std::max(bmax[0], p.x);
            bmin[2] = std::min(bmin[2], p.z);
            bmax[2] = std::max(bmax[2], p.z);
        }
    float ylo = 1e30f, yhi = -1e30f;
    for (const NavBox& b : input.surfaces) boxYRange(b, ylo, yhi);
    for (const NavBox& b : input.obstacles) boxYRange(b, ylo, yhi);

    cfg = rcConfig{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    // Heights come out in whole cells. Put the top of the first surface (the main ground,
    // as a rule) just above a cell boundary, so that flat ground there comes out exact.
    float anchor = -1e30f;
    for (int i = 0; i < 8; ++i) anchor = std::max(anchor, corner(input.surfaces[0], i).y);
    const float margin = 0.05f * cfg.ch;  // keeps float rounding from dropping a whole cell
    bmin[1] = anchor - (std::floor((anchor - ylo) / cfg.ch) + 1) * cfg.ch - margin;
    // Flat ground's spans end one cell above it, less the margin.
    out.heightBias = cfg.ch - margin;
    bmax[1] = yhi + s.agentHeight + cfg.ch;
    const float across = std::max(bmax[0] - bmin[0], bmax[2] - bmin[2]);
    if (across / cfg.cs > static_cast<float>(s.maxGridCells)) cfg.cs = across / static_cast<float>(s.maxGridCells);
    rcCalcGridSize(bmin, bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width < 1 || cfg.height < 1 || (bmax[0] - bmin[0]) < cfg.cs || (bmax[2] - bmin[2]) < cfg.cs)
        return fail(out, "the walkable surfaces have no area");
    if ((bmax[1] - bmin[1]) / cfg.ch > RC_SPAN_MAX_HEIGHT)
        return fail(out, "the markers span more height than the mesh can hold");
    out.cellSize = cfg.cs;
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    return true;
}

CompactPtr failed(NavBakeResult& out, const char* why) {
    fail(out, why);
    return nullptr;
}

// The markers rasterised (surfaces walkable where flat enough, obstacles solid), filtered and
// compacted, obstacle footprints cut out and the walkable area kept the agent radius from
// every edge. Null, with the error set, when it fails.
CompactPtr walkableField(rcContext& ctx, const rcConfig& cfg, const NavBakeInput& input, const NavMeshSettings& s,
                         NavBakeResult& out) {
    Geometry geo;
    const float minUpDot = std::cos(s.agentMaxSlope * kDeg2Rad);
    for (const NavBox& b : input.surfaces) geo.addBox(b, true, minUpDot);
    for (const NavBox& b : input.obstacles) geo.addBox(b, false, minUpDot);

    HeightfieldPtr solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return failed(out, "out of memory for the height field");
    if (!rcRasterizeTriangles(&ctx, geo.verts.data(), static_cast<int>(geo.verts.size() / 3), geo.tris.data(),
                              geo.areas.data(), static_cast<int>(geo.areas.size()), *solid, cfg.walkableClimb))
        return failed(out, "the markers could not be rasterised");
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactPtr chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return failed(out, "out of memory for the compact height field");
    solid.reset();

    // Obstacle footprints go before the erosion, so the agent radius is kept from them too.
    for (const NavBox& b : input.obstacles) {
        std::vector<float> hull = footprint(b);
        if (hull.size() < 9) continue;
        float lo = 1e30f, hi = -1e30f;
        boxYRange(b, lo, hi);
        rcMarkConvexPolyArea(&ctx, hull.data(), static_cast<int>(hull.size() / 3), lo - s.agentMaxClimb,
                             hi + s.agentMaxClimb, RC_NULL_AREA, *chf);
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return failed(out, "out of memory while keeping the agent radius");
    return chf;
}

// The walkable field into regions, their contours, the polygons and the detail mesh.
bool buildPolygons(rcContext& ctx, const rcConfig& cfg, rcCompactHeightfield& chf, PolyMeshPtr& pmesh, DetailPtr& dmesh,
                   NavBakeResult& out) {
    if (!rcBuildDistanceField(&ctx, chf) || !rcBuildRegions(&ctx, chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail(out, "out of memory while building regions");
    ContoursPtr cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail(out, "out of memory while tracing contours");
    pmesh.reset(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return fail(out, "the polygon mesh could not be built");
    dmesh.reset(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail(out, "the detail mesh could not be built");
    return true;
}

// The polygons as Detour tile data in `out`, every walkable one flagged for the query filter.
void tileData(rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh, const rcConfig& cfg, const NavMeshSettings& s,
              NavBakeResult& out) {
    if (pmesh.nverts >= 0xffff) {
        fail(out, "the mesh has too many vertices for one tile");
        return;
    }
    for (int i = 0; i < pmesh.npolys; ++i) pmesh.flags[i] = pmesh.areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh.verts;
    params.vertCount = pmesh.nverts;
    params.polys = pmesh.polys;
    params.polyAreas = pmesh.areas;
    params.polyFlags = pmesh.flags;
    params.polyCount = pmesh.npolys;
    params.nvp = pmesh.nvp;
    params.detailMeshes = dmesh.meshes;
    params.detailVerts = dmesh.verts;
    params.detailVertsCount = dmesh.nverts;
    params.detailTris = dmesh.tris;
    params.detailTriCount = dmesh.ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh.bmin);
    rcVcopy(params.bmax, pmesh.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &out.data, &out.dataSize)) {
        out.error = "the mesh data could not be created";
        out.data = nullptr;
        out.dataSize = 0;
    }
}

}  // namespace

NavBakeResult NavMeshBuilder::build(const NavBakeInput& input, const NavMeshSettings& s) {
    NavBakeResult out;
    rcConfig cfg;
    if (!checkInput(input, s, out) || !gridConfig(input, s, cfg, out)) return out;
    rcContext ctx(false);
    CompactPtr chf = walkableField(ctx, cfg, input, s, out);
    if (!chf) return out;
    PolyMeshPtr pmesh;
    DetailPtr dmesh;
    if (!buildPolygons(ctx, cfg, *chf, pmesh, dmesh, out)) return out;
    chf.reset();
    out.polygons = pmesh->npolys;
    if (pmesh->npolys == 0) return out;  // nothing walkable is left: an empty mesh, not an error
    tileData(*pmesh, *dmesh, cfg, s, out);
    return out;
}

}  // namespace ts
