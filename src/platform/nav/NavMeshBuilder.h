// NavMeshBuilder: turns marker boxes into navigation mesh data. Walkable ground is
// rasterised into a height field, obstacles are rasterised as solid and their footprints
// cut out, the walkable area is shrunk by the agent radius, and the rest becomes polygons.
// Internal to the navigation folder; the data it returns is what the mesh is made from.
#pragma once

#include "platform/core/Math.h"
#include "platform/nav/NavMeshService.h"

#include <string>
#include <vector>

namespace ts {

// A box in world space: its centre, the half-extent vectors along its three local axes and
// the outward unit direction of each axis (kept apart, so a flat box still knows its up).
struct NavBox {
    Vec3 center{0, 0, 0};
    Vec3 half[3];
    Vec3 axis[3];
};

struct NavBakeInput {
    std::vector<NavBox> surfaces;
    std::vector<NavBox> obstacles;
};

struct NavBakeResult {
    unsigned char* data = nullptr;  // Detour tile data, freed with dtFree (or owned by the mesh)
    int dataSize = 0;
    int polygons = 0;
    float cellSize = 0;    // the cell size used (coarser than asked for a huge ground)
    float heightBias = 0;  // how far the mesh lies above the main ground's top
    std::string error;     // why nothing was baked
};

class NavMeshBuilder {
public:
    static NavBakeResult build(const NavBakeInput& input, const NavMeshSettings& settings);
};

}  // namespace ts
