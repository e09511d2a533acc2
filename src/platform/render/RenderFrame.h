// What one frame draws, gathered from the scene independently of any back end: the view,
// the light, sky and fog, the mesh batches (one per mesh and material, each with its
// instances' matrices, so one draw call each), blob shadows, effect billboards and debug
// lines; and the figures a back end reports about what it drew.
#pragma once

#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSettings.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <vector>

namespace ts {

struct Material {
    Color color{0.8f, 0.8f, 0.8f, 1};
    Color emissive{0, 0, 0, 1};
    bool castShadow = true;  // drawn into the sun's shadow map (grounds and decals are not)
    bool transparent() const { return color.a < 1; }
    bool operator==(const Material&) const = default;
};

struct DrawBatch {
    MeshKey mesh;
    Material material;
    std::vector<glm::mat4> instances;  // unit mesh to world
};

// A dark disc on the ground under a caster.
struct ShadowDisc {
    Vec3 centre;  // on the ground
    float radius = 1;
    float strength = 0.5f;  // 0..1 darkness at the centre
};

// A camera-facing square of light or smoke.
struct Billboard {
    Vec3 position;
    float size = 1;  // world units across
    Color color{1, 1, 1, 1};
    bool additive = true;  // glows (fire, sparks); false: blends over (smoke)
};

struct DebugLine {
    Vec3 from, to;
    Color color{1, 1, 1, 1};
};

// The sun's shadow map: a square of ground around what the camera looks at, seen from the
// light. Inside it the renderer shades from the map; blob shadows stay for what lies beyond.
struct SunShadow {
    bool enabled = false;
    glm::mat4 viewProj{1};  // world to the map's clip space
    Vec3 centre{0, 0, 0};   // the middle of the covered square, on the ground
    float halfSize = 0;     // world units from the centre to each side of the square
    static constexpr float kHalfSize = 32;
    static constexpr int kMapSize = 768;  // texels a side
};

struct LightSetup {
    Vec3 direction{0.3f, -0.8f, 0.5f};  // the way the light travels (unit length)
    Color color{1, 1, 1, 1};
    float intensity = 1;
    bool fromScene = false;  // false: the default light
};

struct RenderFrame {
    Vec2 viewport{1280, 720};  // pixels
    View view;
    LightSetup light;
    SunShadow sunShadow;
    SkyMaterial sky;
    Color ambient{0.45f, 0.45f, 0.5f, 1};
    bool fog = true;
    Color fogColor{0.7f, 0.75f, 0.8f, 1};
    float fogDensity = 0.01f;

    std::vector<DrawBatch> opaque;       // drawn first
    std::vector<DrawBatch> transparent;  // then these, blended
    std::vector<ShadowDisc> shadows;
    std::vector<Billboard> billboards;
    std::vector<DebugLine> lines;

    int renderers = 0;  // enabled renderers on active objects
    int culled = 0;     // of those, outside the view

    std::size_t instanceCount() const;
    // Drops the contents, keeping the storage for the next frame.
    void clear();
};

// What a back end drew in its last frame.
struct RenderStats {
    int drawCalls = 0;       // in the camera's view
    int shadowMapDraws = 0;  // in the sun's shadow map (one per opaque batch)
    int batches = 0;
    int instances = 0;
    int triangles = 0;
    int shadows = 0;
    int billboards = 0;
    int lines = 0;
    int culled = 0;
    std::uint64_t frames = 0;  // frames drawn so far
};

}  // namespace ts
