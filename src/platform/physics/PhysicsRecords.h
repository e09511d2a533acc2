// The physics service's records of the scene's colliders and rigid bodies as the simulation
// library holds them, the shape keys and body parameters that tell when one must be rebuilt,
// the conversions between the engine's math and the library's, the constants of the step and
// the sweeps, and the lookup from a library object back to its collider. Private to
// physics/: the simulation library's headers go no further than this folder.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ts::physics {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
inline float maxComp(const Vec3& v) { return std::max(v.x, std::max(v.y, v.z)); }
inline float minComp(const Vec3& v) { return std::min(v.x, std::min(v.y, v.z)); }

constexpr int kTagCollider = 1;  // user pointer is a ColliderRec (static, moving or trigger)
constexpr int kTagBody = 2;      // user pointer is a BodyRec
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr float kMinExtent = 1e-4f;  // smallest half extent or radius a shape gets
constexpr float kMinMass = 1e-4f;    // written out as 0.0001 in its log line
constexpr float kSkin = 0.005f;      // gap a swept move leaves in front of what stopped it
// Moves are swept with shapes this much smaller than the real ones: a body resting on the
// ground then sweeps clear of it (a sweep that starts touching reports unreliable normals).
constexpr float kShrink = 0.02f;
constexpr float kDig = 0.002f;  // how far a fast body is let into what it hit, so that
                                // the next sub-step has a contact to stop it with
// A surface stops a move only when it faces against it by more than this (about 6 degrees):
// the ground a body rests on, whose normal reads a little off where the two touch, must not.
constexpr float kBlocking = 0.1f;
constexpr int kSlideIterations = 4;
constexpr float kContactSlop = 0.01f;  // a contact begins once the gap closes to this
constexpr float kNearRay = 1000.f;     // hits farther than this get a second, short cast

struct Pose {
    Vec3 pos{0, 0, 0};
    Quat rot{1, 0, 0, 0};
    bool operator==(const Pose& o) const { return pos == o.pos && rot == o.rot; }
};

inline Pose worldPose(const GameObject& o) { return {o.transform().position(), o.transform().rotation()}; }
inline Vec3 absScale(const GameObject& o) { return glm::abs(o.transform().lossyScale()); }

// What a collider's Bullet shape was built from; any change rebuilds it.
struct ShapeKey {
    ColliderShape::Kind kind = ColliderShape::Kind::Box;
    Vec3 center{0, 0, 0}, size{0, 0, 0};
    float radius = 0, height = 0;
    bool trigger = false;
    Vec3 scale{0, 0, 0};
    std::size_t vertexCount = 0, indexCount = 0;
    int meshVersion = 0;
    bool operator==(const ShapeKey& o) const {
        return kind == o.kind && center == o.center && size == o.size && radius == o.radius && height == o.height &&
               trigger == o.trigger && scale == o.scale && vertexCount == o.vertexCount && indexCount == o.indexCount &&
               meshVersion == o.meshVersion;
    }
};

inline ShapeKey makeKey(const Collider& c, const ColliderShape& s, const Vec3& scale) {
    ShapeKey k;
    k.kind = s.kind;
    k.center = s.center;
    k.size = s.size;
    k.radius = s.radius;
    k.height = s.height;
    k.trigger = c.isTrigger;
    k.scale = scale;
    if (s.vertices) k.vertexCount = s.vertices->size();
    if (s.indices) k.indexCount = s.indices->size();
    k.meshVersion = s.meshVersion;
    return k;
}

struct BodyParams {
    float mass = 1, drag = 0, angularDrag = 0;
    bool useGravity = true, isKinematic = false, freezeRotation = false;
    bool operator==(const BodyParams&) const = default;
};

inline BodyParams paramsOf(const Rigidbody& rb) {
    return {rb.mass, rb.drag, rb.angularDrag, rb.useGravity, rb.isKinematic, rb.freezeRotation};
}

using PairKey = std::pair<std::uint64_t, std::uint64_t>;
inline PairKey pairKey(std::uint64_t a, std::uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

struct BodyRec;

struct ColliderRec {
    Collider* comp = nullptr;
    GameObject* object = nullptr;
    std::uint64_t uid = 0;
    std::uint64_t order = 0;
    std::size_t listSlot = 0;  // its place in colliderList
    bool dirty = true;         // (re)build at the next flush
    ShapeKey key;
    // Mesh data outlives the shape that points into it (members are destroyed bottom-up).
    std::vector<float> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btConvexShape> sweepShape;  // primitives: `shape` shrunk by `shrink`
    float shrink = 0;
    Vec3 center{0, 0, 0};     // scaled centre offset in the object's frame
    BodyRec* body = nullptr;  // nearest registered rigid body on the object or an ancestor
    bool inCompound = false;  // a child shape of `body`
    int childIndex = -1;
    Pose relPose;  // in the body's frame, when inCompound
    // Static or moving geometry (a mass-0 rigid body), or a trigger (a plain collision object).
    std::unique_ptr<btCollisionObject> own;
    bool isTrigger = false;
    bool kinematic = false;  // static geometry that has moved once stays moving
    Pose lastPose;           // the object's pose last pushed into `own`
};

struct BodyRec {
    Rigidbody* comp = nullptr;
    GameObject* object = nullptr;
    std::uint64_t uid = 0;
    std::uint64_t order = 0;
    bool built = false;
    bool rebuild = true;
    bool inWorld = false;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderRec*> children;
    bool direct = false;  // one centred collider: its shape is the body's (no compound)
    BodyParams params;
    Vec3 bodyScale{1, 1, 1};
    Pose last;  // the transform's pose as last written or pushed
    Vec3 lastVelocity{0, 0, 0}, lastAngular{0, 0, 0};
    bool warnedPose = false;
    float fastMove = 0;         // a sub-step moving farther than this is swept (0: never)
    btVector3 before{0, 0, 0};  // position at the start of the current sub-step
};

// The collider a library object stands for: a collider's own object, or the child shape
// `childIndex` of a body (its first, when the index names none); null for anything else.
inline ColliderRec* recOf(const btCollisionObject* co, int childIndex) {
    if (co->getUserIndex() == kTagCollider) return static_cast<ColliderRec*>(co->getUserPointer());
    if (co->getUserIndex() != kTagBody) return nullptr;
    auto* b = static_cast<BodyRec*>(co->getUserPointer());
    if (b->children.empty()) return nullptr;
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size()))
        return b->children[static_cast<std::size_t>(childIndex)];
    return b->children.front();
}

// Non-trigger geometry that ray casts and overlaps see.
inline bool solidForQueries(const btCollisionObject* co) {
    if (co->getUserIndex() == kTagCollider) return !static_cast<ColliderRec*>(co->getUserPointer())->isTrigger;
    if (co->getUserIndex() == kTagBody) return !static_cast<BodyRec*>(co->getUserPointer())->children.empty();
    return false;
}

}  // namespace ts::physics
