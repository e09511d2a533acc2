// NavPath: the result of a path query, the straight-line corners from the start to the end
// on the navigation mesh and whether the end is the requested point. The corner list keeps
// its capacity between queries, so re-planning every frame does not allocate.
#pragma once

#include "platform/core/Math.h"

#include <cstdint>
#include <vector>

namespace ts {

enum class NavPathStatus {
    Complete,  // the path ends at the requested point (its nearest point on the mesh)
    Partial,   // the requested point cannot be reached; the path ends as close to it as it can
    Invalid,   // no path: no mesh, or the start or the end is not near the mesh
};

struct NavPath {
    std::vector<Vec3> corners;  // world positions, start first
    NavPathStatus status = NavPathStatus::Invalid;
    // The navigation service's mark of the queued re-plans that will fill it (see
    // NavAgent::repath), so that one path is never filled twice at once; 0: none.
    std::uint64_t repathBatch = 0;

    void clear() {
        corners.clear();  // keeps the capacity
        status = NavPathStatus::Invalid;
    }
    bool valid() const { return status != NavPathStatus::Invalid && !corners.empty(); }
    // Length along the corners, in world units.
    float length() const {
        float sum = 0;
        for (std::size_t i = 1; i < corners.size(); ++i) sum += glm::length(corners[i] - corners[i - 1]);
        return sum;
    }
};

}  // namespace ts
