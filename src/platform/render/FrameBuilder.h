// FrameBuilder: gathers a RenderFrame from a World - the active camera's view, the first
// enabled Light, RenderSettings, the mesh renderers batched by mesh and material (skipping
// those outside the view), blob shadows, the effects' billboards and, on request, the
// components' gizmo shapes as lines.
#pragma once

#include "platform/core/Gizmos.h"
#include "platform/core/World.h"
#include "platform/render/RenderFrame.h"

#include <memory>
#include <unordered_set>

namespace ts {

class FrameBuilder {
public:
    // A model whose casters spread wider than this (world units) gets a shadow per part
    // instead of one disc for the whole.
    static constexpr float kMaxGroupedShadow = 6.f;

    struct Options {
        bool gizmos = false;
    };

    FrameBuilder();
    ~FrameBuilder();
    FrameBuilder(const FrameBuilder&) = delete;
    FrameBuilder& operator=(const FrameBuilder&) = delete;

    void build(World& world, Vec2 viewport, const Options& options, RenderFrame& out);

    // Storage kept from frame to frame, so that a frame allocates next to nothing.
    struct Scratch;

private:
    void gatherGizmos(World& world, RenderFrame& out);
    std::unique_ptr<Scratch> scratch_;
    std::unordered_set<std::uint64_t> gizmoFailures_;  // components whose gizmo step threw (reported once)
};

// The sun's shadow map for a view and a light travelling that way (disabled for a light
// direction that is not usable).
SunShadow sunShadowFor(const View& view, const Vec3& lightDirection);

// The lines that draw one gizmo shape.
void gizmoLines(const Gizmos::Item& item, std::vector<DebugLine>& out);

}  // namespace ts
