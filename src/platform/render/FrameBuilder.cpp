// Gathering a frame: one walk over the active objects puts every visible renderer into its
// batch and notes shadow casters and receivers (planes, and boxes that cast none: the ground
// and what stands on it). Casters are grouped so that a model gets one disc: the highest
// object whose casters all fit in a small area takes one disc for everything below it.
#include "platform/render/FrameBuilder.h"

#include "platform/core/GameObject.h"
#include "platform/render/Effects.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <unordered_map>

namespace ts {

// Turns a world into a RenderFrame in two stages. The walk over the active objects comes first,
// because the camera and the light are known only at its end; it leaves renderers and the boxes of
// shadow casters and receivers in Scratch. Only then can the view's frustum be made, the items
// culled and batched, and the discs placed. Scratch indexes point into the frame being filled, so
// both are cleared together at the start of a build. Gizmos come last and run the components' own
// drawing code under a guard.
std::size_t RenderFrame::instanceCount() const {
    std::size_t n = 0;
    for (auto& b : opaque) n += b.instances.size();
    for (auto& b : transparent) n += b.instances.size();
    return n;
}

// Empties the lists and the two counters only. View, light, sky and fog keep their old values
// until build() overwrites them.
void RenderFrame::clear() {
    opaque.clear();
    transparent.clear();
    shadows.clear();
    billboards.clear();
    lines.clear();
    renderers = culled = 0;
}

namespace {

// Renderers share one instanced draw when both their mesh and their material compare equal.
struct BatchKey {
    MeshKey mesh;
    Material material;
    bool operator==(const BatchKey&) const = default;
};

struct BatchKeyHash {
    std::size_t operator()(const BatchKey& k) const {
        // Kind 2 with variant 3 starts the hash at 2 * 131 + 3 = 265; the colours are then mixed
        // in by their bit patterns.
        std::size_t h = static_cast<std::size_t>(k.mesh.kind) * 131 + static_cast<std::size_t>(k.mesh.variant);
        auto mixIn = [&](float f) { h = h * 1000003u ^ std::bit_cast<std::uint32_t>(f); };
        const Color& c = k.material.color;
        const Color& e = k.material.emissive;
        for (float f : {c.r, c.g, c.b, c.a, e.r, e.g, e.b}) mixIn(f);
        // Doubling frees the lowest bit for the shadow flag.
        return h * 2 + (k.material.castShadow ? 1 : 0);
    }
};

// The six planes of the view volume (Gribb and Hartmann), pointing inwards.
struct Frustum {
    // For a plane p, dot(p.xyz, point) + p.w is the distance to it, positive on the inner side.
    std::array<glm::vec4, 6> planes;
    explicit Frustum(const glm::mat4& m) {
        // glm stores columns first, m[column][row], so a row has to be collected across the four
        // columns.
        glm::vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
        glm::vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
        glm::vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
        glm::vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
        // A point is in view when -w <= x <= w, and likewise for y and z, which gives a sum and a
        // difference with the last row for each axis. The near plane is r3 + r2 because depth runs
        // from -1.
        planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (auto& p : planes) {
            float len = glm::length(glm::vec3(p));
            // Dividing by the normal's length turns the result into world units, so that it can be
            // compared with a radius.
            if (len > 0) p /= len;
        }
    }
    // With radius 1, a centre 2 behind a plane is outside and one 0.5 behind is kept. A sphere
    // near a corner of the volume can pass without being visible, which costs a draw but loses
    // nothing.
    bool sphereOutside(const Vec3& c, float r) const {
        for (auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return true;
        return false;
    }
};

// Half extents of the unit box under a matrix: an axis-aligned bound of the instance. The
// unit plane has no height, so its own y axis adds nothing.
Vec3 halfExtents(const glm::mat4& m, bool flat) {
    float y = flat ? 0.f : 1.f;
    // Absolute values keep opposite signs from cancelling. A cube of side 2 turned 45 degrees
    // about y has 1.41 and 1.41 in the x row, so its half width is 0.5 * 2.83 = 1.41.
    return 0.5f * Vec3(std::abs(m[0][0]) + y * std::abs(m[1][0]) + std::abs(m[2][0]),
                       std::abs(m[0][1]) + y * std::abs(m[1][1]) + std::abs(m[2][1]),
                       std::abs(m[0][2]) + y * std::abs(m[1][2]) + std::abs(m[2][2]));
}

bool finiteMatrix(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

struct Bounds {
    Vec3 min{0, 0, 0}, max{0, 0, 0};
};

// While `any` is false, `into` holds no real box, so the first one replaces it; merging would
// stretch the bounds to the origin.
void grow(Bounds& into, bool& any, const Bounds& b) {
    if (!any) {
        into = b;
        any = true;
        return;
    }
    into.min = glm::min(into.min, b.min);
    into.max = glm::max(into.max, b.max);
}

// One visited object, in scene (pre-)order: its own casters (a slice of the casters list)
// and the bounds of every caster at or below it.
struct ShadowNode {
    std::size_t end = 0;  // one past its last descendant
    // One slice is enough because an object's components are handled before its children add
    // casters of their own.
    std::size_t ownBegin = 0, ownEnd = 0;
    Bounds subtree;
    bool any = false;
};

// A renderer met on the walk, placed in the world; culled and batched once the view is known.
struct Item {
    MeshKey mesh;
    Material material;
    glm::mat4 matrix;
    Vec3 centre;
    // Half the diagonal of the axis-aligned bound, so the sphere encloses that whole box.
    float radius;
};

// An object's world pose, carried down the walk (as Transform computes it, without climbing
// the parents again for every renderer).
struct Pose {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    Pose child(const Transform& t) const {
        // The parent's scale acts on the child's offset before its rotation: under a parent at x =
        // 10 with scale 2 and no rotation, local x = 3 lands at 16. Scales multiply axis by axis,
        // so shear is not represented.
        return {position + rotation * (scale * t.localPosition()), rotation * t.localRotation(),
                scale * t.localScale()};
    }
};

}  // namespace

struct FrameBuilder::Scratch {
    std::vector<Item> items;
    std::vector<ShadowNode> nodes;
    std::vector<Bounds> casters;
    std::vector<Bounds> receivers;
    // From a batch's key to its place in the frame's list. Places are used and not pointers, since
    // the lists grow while batching.
    std::unordered_map<BatchKey, std::size_t, BatchKeyHash> opaqueIndex, transparentIndex;
    void clear() {
        items.clear();
        nodes.clear();
        casters.clear();
        receivers.clear();
        opaqueIndex.clear();
        transparentIndex.clear();
    }
};

namespace {

struct Gatherer {
    FrameBuilder::Scratch& s;
    RenderFrame& out;
    const TypeInfo& rendererType = MeshRenderer::staticType();
    const TypeInfo& cameraType = Camera::staticType();
    const TypeInfo& lightType = Light::staticType();
    const Camera* camera = nullptr;  // the enabled one of the highest depth, the first on a tie
    const Light* light = nullptr;    // the first enabled one

    // `node` refers into the nodes vector, so nothing called from here may add a node.
    void renderer(const MeshRenderer& r, const Pose& pose, ShadowNode& node) {
        ++out.renderers;
        glm::mat4 m = r.meshMatrix(pose.position, pose.rotation, pose.scale);
        // One NaN or infinity would spoil the bounds of every ancestor. Such a renderer stays in
        // the renderer count but is neither drawn nor counted as culled.
        if (!finiteMatrix(m)) return;
        PrimitiveKind kind = r.kind();
        Vec3 centre(m[3]);
        Vec3 half = halfExtents(m, kind == PrimitiveKind::Plane);
        Bounds b{centre - half, centre + half};
        if (kind == PrimitiveKind::Plane || (!r.castShadow && kind == PrimitiveKind::Box)) s.receivers.push_back(b);
        if (r.castShadow && kind != PrimitiveKind::Plane) {
            s.casters.push_back(b);
            node.ownEnd = s.casters.size();
            grow(node.subtree, node.any, b);
        }
        // A plane's shadow flag is forced off here, so it lands in a batch that the shadow map
        // pass skips.
        s.items.push_back({meshKeyFor(kind, r.size),
                           {r.color, r.emissive, r.castShadow && kind != PrimitiveKind::Plane},
                           m,
                           centre,
                           glm::length(half)});
    }

    // An inactive object returns before adding a node, which hides its whole subtree from drawing,
    // shadows, camera and light choice.
    void walk(const GameObject& obj, const Pose& parent) {
        if (!obj.activeSelf()) return;
        Pose pose = parent.child(obj.transform());
        // Kept as an index: the recursion below appends to the vector and may move its elements.
        std::size_t me = s.nodes.size();
        s.nodes.push_back({0, s.casters.size(), s.casters.size(), {}, false});
        for (auto& c : obj.components()) {
            if (!c->enabled()) continue;
            const TypeInfo& t = c->type();
            if (t.isA(rendererType)) {
                renderer(static_cast<const MeshRenderer&>(*c), pose, s.nodes[me]);
            } else if (t.isA(cameraType)) {
                auto* cam = static_cast<const Camera*>(c.get());
                // Strictly greater, so the first camera met wins a tie.
                if (!camera || cam->depth > camera->depth) camera = cam;
            } else if (!light && t.isA(lightType)) {
                light = static_cast<const Light*>(c.get());
            }
        }
        for (auto& ch : obj.children()) {
            std::size_t child = s.nodes.size();
            walk(*ch, pose);
            // An inactive child added no node, in which case `child` is one past the end and must
            // not be read.
            if (child < s.nodes.size() && s.nodes[child].any) {
                Bounds b = s.nodes[child].subtree;
                grow(s.nodes[me].subtree, s.nodes[me].any, b);
            }
        }
        // Known only now that all descendants have been appended; shadows() jumps here to skip the
        // subtree.
        s.nodes[me].end = s.nodes.size();
    }

    // Batches are listed in the order in which their first visible instance was met on the walk.
    void batch(const Frustum& frustum) {
        for (const Item& it : s.items) {
            if (frustum.sphereOutside(it.centre, it.radius)) {
                ++out.culled;
                continue;
            }
            BatchKey key{it.mesh, it.material};
            bool see = key.material.transparent();
            auto& index = see ? s.transparentIndex : s.opaqueIndex;
            auto& list = see ? out.transparent : out.opaque;
            // The list's current size is the place a new batch will take, so the third distinct
            // key gets 2. For a known key the stored place is left alone.
            auto [found, fresh] = index.try_emplace(key, list.size());
            if (fresh) list.push_back({key.mesh, key.material, {}});
            list[found->second].instances.push_back(it.matrix);
        }
    }

    // The highest receiver top under a point, at or below `bottom` (with a little slack for
    // things resting on it).
    bool groundUnder(float x, float z, float bottom, float& ground) const {
        bool found = false;
        for (const Bounds& r : s.receivers) {
            if (x < r.min.x || x > r.max.x || z < r.min.z || z > r.max.z) continue;
            // With the bottom at 1.00 a top at 1.04 still counts as ground, one at 1.10 does not.
            if (r.max.y > bottom + 0.05f) continue;
            if (!found || r.max.y > ground) ground = r.max.y;
            found = true;
        }
        return found;
    }

    void disc(const Frustum& frustum, const Bounds& b, float strength) {
        float cx = (b.min.x + b.max.x) / 2, cz = (b.min.z + b.max.z) / 2;
        // A 2 by 1 footprint gives 1.24; a 0.4 wide one would give 0.25 and is raised to 0.3.
        float radius = std::max(0.3f, 0.62f * std::max(b.max.x - b.min.x, b.max.z - b.min.z));
        float ground = 0;
        if (!groundUnder(cx, cz, b.min.y, ground)) return;
        // The slack in groundUnder() lets the ground lie slightly above the caster's bottom, hence
        // the floor at 0.
        float height = std::max(0.f, b.min.y - ground);
        // Fades with height: at radius 1 a caster 2 above the ground has half the strength, and
        // from 4 up it has none.
        float st = strength * std::clamp(1 - height / (4 * radius), 0.f, 1.f);
        if (st <= 0.01f) return;
        Vec3 c{cx, ground, cz};
        if (frustum.sphereOutside(c, radius)) return;
        out.shadows.push_back({c, radius, st});
    }

    void shadows(const Frustum& frustum, float strength) {
        if (strength <= 0 || s.receivers.empty()) return;
        for (std::size_t i = 0; i < s.nodes.size();) {
            const ShadowNode& n = s.nodes[i];
            if (!n.any) {
                i = n.end;  // nothing casts below here
                continue;
            }
            // Only the horizontal extent counts; a tall, narrow model still gets one disc.
            float spread = std::max(n.subtree.max.x - n.subtree.min.x, n.subtree.max.z - n.subtree.min.z);
            if (spread <= FrameBuilder::kMaxGroupedShadow) {
                disc(frustum, n.subtree, strength);
                // The disc already covers every caster below, so the descendants are skipped or
                // they would darken the ground twice.
                i = n.end;
            } else {
                for (std::size_t k = n.ownBegin; k < n.ownEnd; ++k)
                    disc(frustum, s.casters[k], strength);  // too wide: parts alone
                // Stepping by one visits the children next, each with its own test: under a model
                // 10 wide, a child 3 wide still gets a single disc.
                ++i;
            }
        }
    }
};

}  // namespace

SunShadow sunShadowFor(const View& view, const Vec3& lightDirection) {
    SunShadow s;
    const Vec3 dir = lightDirection;
    if (!(std::isfinite(dir.x) && std::isfinite(dir.y) && std::isfinite(dir.z)) || glm::length(dir) < 1e-4f) return s;
    const Vec3 d = glm::normalize(dir);
    const float h = SunShadow::kHalfSize;
    // What the camera looks at on the ground, not too near nor too far in front of it.
    Vec3 fwd = view.forward;
    // Used when looking level or upwards, where the line of sight does not usefully meet the
    // ground.
    Vec3 focus = view.eye + fwd * (h * 0.6f);
    // The distance along the view to y = 0: an eye at height 10 with forward.y = -0.5 gives 20,
    // before the clamp.
    if (fwd.y < -0.05f) focus = view.eye + fwd * std::clamp(-view.eye.y / fwd.y, 4.f, h * 1.1f);
    focus.y = 0;
    // Whole texels, so that the map's edges do not crawl as the camera moves.
    const float texel = 2 * h / static_cast<float>(SunShadow::kMapSize);
    // With texels of 0.1, for example, 3.47 becomes 3.4.
    focus.x = std::floor(focus.x / texel) * texel;
    focus.z = std::floor(focus.z / texel) * texel;
    // For a nearly vertical light the y axis would be parallel to the view direction and lookAt
    // would have no sideways axis.
    const Vec3 up = std::fabs(d.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    constexpr float kBack = 120;  // the light stands this far back along its ray
    const glm::mat4 viewM = glm::lookAt(focus - d * kBack, focus, up);
    // Depth runs from 1 to 240 and the focus lies at 120, which leaves about equal room on both
    // sides of it.
    const glm::mat4 proj = glm::ortho(-h, h, -h, h, 1.f, 2 * kBack);
    s.enabled = true;
    s.viewProj = proj * viewM;
    s.centre = focus;
    s.halfSize = h;
    return s;
}

FrameBuilder::FrameBuilder() : scratch_(std::make_unique<Scratch>()) {}

// Defined here because deleting Scratch through the unique_ptr needs its full type.
FrameBuilder::~FrameBuilder() = default;

void FrameBuilder::build(World& world, Vec2 viewport, const Options& options, RenderFrame& out) {
    out.clear();
    out.viewport = viewport;
    scratch_->clear();
    Gatherer g{*scratch_, out};
    for (auto& root : world.roots()) g.walk(*root, {});

    // A viewport without height gets 16:9 instead of a division by zero.
    float aspect = viewport.y > 0 ? viewport.x / viewport.y : 16.f / 9.f;
    out.view = g.camera ? g.camera->view(aspect) : Camera::defaultView(aspect);
    out.light = LightSetup{};
    out.light.direction = glm::normalize(out.light.direction);
    if (g.light) {
        Vec3 d = g.light->direction();
        // If the light's direction is not finite the default one stays, while colour and intensity
        // still come from the scene.
        if (std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) out.light.direction = d;
        out.light.color = g.light->color;
        out.light.intensity = g.light->intensity;
        out.light.fromScene = true;
    }

    out.sunShadow = sunShadowFor(out.view, out.light.direction);

    // Kept in a local for the whole function, because `look` may point to it.
    RenderSettings defaults(world);
    const RenderSettings* look = world.findService<RenderSettings>();
    if (!look) look = &defaults;
    out.sky = look->skybox;
    out.ambient = look->ambient;
    out.fog = look->fog;
    out.fogColor = look->fogColor;
    out.fogDensity = look->fogDensity;

    Frustum frustum(out.view.viewProjection());
    g.batch(frustum);
    g.shadows(frustum, look->shadowStrength);

    if (const Effects* fx = world.findService<Effects>()) fx->appendBillboards(out.billboards);
    if (options.gizmos) gatherGizmos(world, out);
}

// A component whose drawGizmos fails is remembered by its uid, and this builder skips it from then
// on.
void FrameBuilder::gatherGizmos(World& world, RenderFrame& out) {
    Gizmos gizmos;
    // A lambda cannot name itself, so it is handed to itself as `self` for the recursion.
    auto walk = [&](auto& self, GameObject& obj) -> void {
        if (!obj.activeSelf()) return;
        for (auto& c : obj.components()) {
            if (!c->enabled() || gizmoFailures_.count(c->uid())) continue;
            if (!world.guarded(c.get(), "drawGizmos", [&] { c->drawGizmos(gizmos); })) gizmoFailures_.insert(c->uid());
        }
        for (auto& ch : obj.children()) self(self, *ch);
    };
    for (auto& root : world.roots()) walk(walk, *root);
    for (const Gizmos::Item& item : gizmos.items) gizmoLines(item, out.lines);
}

void gizmoLines(const Gizmos::Item& item, std::vector<DebugLine>& out) {
    const Color c = item.color;
    switch (item.shape) {
        case Gizmos::Shape::Line: out.push_back({item.a, item.b, c}); break;
        case Gizmos::Shape::WireBox: {
            Vec3 h = item.b * 0.5f;
            auto corner = [&](int i) {
                // The three bits of i choose the sides: corner 5, binary 101, is +x, -y, +z. The
                // box's size in b is halved above.
                return item.a + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
            };
            // Going only from a clear bit to a set one yields each of the 12 edges once.
            for (int i = 0; i < 8; ++i)
                for (int bit : {1, 2, 4})
                    if (!(i & bit)) out.push_back({corner(i), corner(i | bit), c});
            break;
        }
        // A solid sphere is drawn like the wire one: three circles of 24 segments, 72 lines.
        case Gizmos::Shape::Sphere:
        case Gizmos::Shape::WireSphere: {
            constexpr int n = 24;
            for (int axis = 0; axis < 3; ++axis) {
                for (int i = 0; i < n; ++i) {
                    auto at = [&](int k) {
                        float a = 6.2831853f * static_cast<float>(k) / n;
                        float u = std::cos(a) * item.radius, v = std::sin(a) * item.radius;
                        Vec3 p = axis == 0 ? Vec3(0, u, v) : axis == 1 ? Vec3(u, 0, v) : Vec3(u, v, 0);
                        return item.a + p;
                    };
                    // The last segment ends at k = 24, a full turn, which closes the circle.
                    out.push_back({at(i), at(i + 1), c});
                }
            }
            break;
        }
    }
}

}  // namespace ts
