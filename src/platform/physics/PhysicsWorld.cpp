// PhysicsWorld on Bullet: the one file that talks to the simulation library. It mirrors the
// registered colliders and bodies as Bullet objects (built lazily, so that fields set right
// after addComponent are seen), keeps them in step with their transforms, steps the world and
// turns overlaps and contacts into the engine's events. The simulation's passes over every
// collision object that do each object's work on its own (boxes, kinematic velocities) are
// split over the job system; what touches shared state (the broad phase) stays in order.
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/GameObject.h"
#include "platform/core/JobSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace ts {

namespace {

btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const Quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
float maxComp(const Vec3& v) { return std::max(v.x, std::max(v.y, v.z)); }
float minComp(const Vec3& v) { return std::min(v.x, std::min(v.y, v.z)); }

constexpr int kTagCollider = 1;  // user pointer is a ColliderRec (static, moving or trigger)
constexpr int kTagBody = 2;      // user pointer is a BodyRec
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr float kMinExtent = 1e-4f;     // smallest half extent or radius a shape gets
constexpr float kMinMass = 1e-4f;      // written out as 0.0001 in its log line
constexpr float kSkin = 0.005f;         // gap a swept move leaves in front of what stopped it
// Moves are swept with shapes this much smaller than the real ones: a body resting on the
// ground then sweeps clear of it (a sweep that starts touching reports unreliable normals).
constexpr float kShrink = 0.02f;
constexpr float kDig = 0.002f;          // how far a fast body is let into what it hit, so that
                                        // the next sub-step has a contact to stop it with
// A surface stops a move only when it faces against it by more than this (about 6 degrees):
// the ground a body rests on, whose normal reads a little off where the two touch, must not.
constexpr float kBlocking = 0.1f;
constexpr int kSlideIterations = 4;
constexpr float kContactSlop = 0.01f;   // a contact begins once the gap closes to this
constexpr float kNearRay = 1000.f;      // hits farther than this get a second, short cast

struct Pose {
    Vec3 pos{0, 0, 0};
    Quat rot{1, 0, 0, 0};
    bool operator==(const Pose& o) const { return pos == o.pos && rot == o.rot; }
};

Pose worldPose(const GameObject& o) { return {o.transform().position(), o.transform().rotation()}; }
Vec3 absScale(const GameObject& o) { return glm::abs(o.transform().lossyScale()); }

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
        return kind == o.kind && center == o.center && size == o.size && radius == o.radius &&
               height == o.height && trigger == o.trigger && scale == o.scale &&
               vertexCount == o.vertexCount && indexCount == o.indexCount && meshVersion == o.meshVersion;
    }
};

ShapeKey makeKey(const Collider& c, const ColliderShape& s, const Vec3& scale) {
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

BodyParams paramsOf(const Rigidbody& rb) {
    return {rb.mass, rb.drag, rb.angularDrag, rb.useGravity, rb.isKinematic, rb.freezeRotation};
}

using PairKey = std::pair<std::uint64_t, std::uint64_t>;
PairKey pairKey(std::uint64_t a, std::uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

// Entry distance s of a ray o + s u into a round surface, from a s^2 + 2 b s + c = 0 (the
// smaller root), solved with a unit u so that a very long ray stays well conditioned.
bool entryRoot(float a, float b, float c, float& s) {
    if (a <= 1e-12f) return false;
    float disc = b * b - a * c;
    if (disc < 0) return false;
    s = (-b - std::sqrt(disc)) / a;
    return true;
}

// Where the segment o + t d (t in [0, 1], in the shape's own frame) enters a primitive, with
// the outward normal there. Bullet's ray test for primitives is iterative and off by up to a
// few hundredths on large shapes; this is exact. A start inside the shape is not a hit.
// Returns false for a miss; `handled` false for shapes other than box, sphere and capsule.
bool primitiveEntry(const btCollisionShape& shape, const btVector3& o, const btVector3& d, float& t, btVector3& n,
                    bool& handled) {
    handled = true;
    switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
        float tin = -INFINITY, tout = INFINITY;
        int axis = -1;
        float sign = 0;
        for (int i = 0; i < 3; ++i) {
            if (std::abs(d[i]) < 1e-30f) {
                if (std::abs(o[i]) > h[i]) return false;
                continue;
            }
            float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
            float enter = std::min(t1, t2), exit = std::max(t1, t2);
            if (enter > tin) {
                tin = enter;
                axis = i;
                sign = d[i] > 0 ? -1.f : 1.f;
            }
            tout = std::min(tout, exit);
        }
        if (axis < 0 || tin > tout || tin < 0 || tin > 1) return false;
        t = tin;
        n.setValue(0, 0, 0);
        n[axis] = sign;
        return true;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
        float r = static_cast<const btSphereShape&>(shape).getRadius();
        float len = d.length();
        if (len <= 0) return false;
        btVector3 u = d / len;
        float c = o.length2() - r * r, s;
        if (c <= 0 || !entryRoot(1, o.dot(u), c, s) || s < 0 || s > len) return false;
        t = s / len;
        n = (o + u * s).normalized();
        return true;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& cap = static_cast<const btCapsuleShape&>(shape);
        float r = cap.getRadius(), hh = cap.getHalfHeight();
        btVector3 nearest(0, std::max(-hh, std::min(hh, o.y())), 0);
        if ((o - nearest).length2() <= r * r) return false;
        float len = d.length();
        if (len <= 0) return false;
        btVector3 u = d / len;
        float best = INFINITY;
        btVector3 bestN;
        float sc;
        if (entryRoot(u.x() * u.x() + u.z() * u.z(), o.x() * u.x() + o.z() * u.z(),
                      o.x() * o.x() + o.z() * o.z() - r * r, sc) &&
            sc >= 0 && std::abs(o.y() + u.y() * sc) <= hh) {
            best = sc;
            btVector3 p = o + u * sc;
            bestN = btVector3(p.x(), 0, p.z()).normalized();
        }
        for (float cy : {hh, -hh}) {
            btVector3 oc = o - btVector3(0, cy, 0);
            float ss;
            if (!entryRoot(1, oc.dot(u), oc.length2() - r * r, ss) || ss < 0 || ss >= best) continue;
            btVector3 p = oc + u * ss;
            if ((cy > 0 && p.y() < 0) || (cy < 0 && p.y() > 0)) continue;  // inside the cylinder part
            best = ss;
            bestN = p.normalized();
        }
        if (!(best <= len)) return false;
        t = best / len;
        n = bestN;
        return true;
    }
    default:
        handled = false;
        return false;
    }
}

}  // namespace

// The simulation library's memory through free lists by size class, installed before anything
// of it is made: a collider that joins the simulation again (static geometry that starts to
// move is registered anew as moving geometry) gets back the blocks it gave up a moment
// before, so that a steady battle frame never reaches the heap. Blocks past the largest class
// come from the heap and go back to it.
namespace pool {
constexpr std::uint32_t kMagic = 0x7470a11c;
constexpr int kClasses = 15;          // 64 bytes to 1 MiB, powers of two
constexpr std::uint32_t kLarge = 255;

struct alignas(16) Header {
    std::uint32_t magic;
    std::uint32_t cls;
    void* raw;
};
struct FreeBlock {
    FreeBlock* next;
};

std::mutex& lock() {
    static std::mutex m;
    return m;
}
FreeBlock* freeLists[kClasses] = {};

int classOf(std::size_t bytes) {
    std::size_t c = 64;
    for (int i = 0; i < kClasses; ++i, c <<= 1)
        if (bytes <= c) return i;
    return -1;
}

void* allocAligned(std::size_t size, int alignment) {
    const std::size_t align = std::max<std::size_t>(static_cast<std::size_t>(alignment), alignof(Header));
    const std::size_t bytes = size + align + sizeof(Header);
    const int cls = classOf(bytes);
    void* raw = nullptr;
    if (cls >= 0) {
        std::lock_guard<std::mutex> g(lock());
        if (FreeBlock* b = freeLists[cls]) {
            freeLists[cls] = b->next;
            raw = b;
        }
    }
    if (!raw) raw = std::malloc(cls >= 0 ? std::size_t{64} << cls : bytes);
    if (!raw) return nullptr;
    auto base = reinterpret_cast<std::uintptr_t>(raw) + sizeof(Header);
    base = (base + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    Header* h = reinterpret_cast<Header*>(base) - 1;
    h->magic = kMagic;
    h->cls = cls >= 0 ? static_cast<std::uint32_t>(cls) : kLarge;
    h->raw = raw;
    return reinterpret_cast<void*>(base);
}

void freeAligned(void* p) {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    if (h->magic != kMagic) return;  // not ours (made before the pool): left alone
    h->magic = 0;
    void* raw = h->raw;
    if (h->cls == kLarge) {
        std::free(raw);
        return;
    }
    std::lock_guard<std::mutex> g(lock());
    auto* b = static_cast<FreeBlock*>(raw);
    b->next = freeLists[h->cls];
    freeLists[h->cls] = b;
}

void* alloc(std::size_t size) { return allocAligned(size, 16); }

[[maybe_unused]] const bool installed = [] {
    btAlignedAllocSetCustomAligned(&allocAligned, &freeAligned);
    btAlignedAllocSetCustom(&alloc, &freeAligned);
    return true;
}();
}  // namespace pool

// The dynamics world with its crowd passes on the job system. Each computes per object what
// the library's own pass computes, then applies it in the library's order, so the simulation
// runs exactly as it would on one thread.
class CrowdDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // Every active object's box, computed in parallel, handed to the broad phase in order.
    void updateAabbs() override {
        const int n = m_collisionObjects.size();
        boxes_.resize(static_cast<std::size_t>(n));
        const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
        const bool continuous = getDispatchInfo().m_useContinuous;
        JobSystem::instance().parallelFor(static_cast<std::size_t>(n), kGrain, [&](std::size_t b, std::size_t e, int) {
            for (std::size_t i = b; i < e; ++i) {
                btCollisionObject* o = m_collisionObjects[static_cast<int>(i)];
                Box& box = boxes_[i];
                box.update = m_forceUpdateAllAabbs || o->isActive();
                if (!box.update) continue;
                box.proxy = o->getBroadphaseHandle();
                box.leaf = box.proxy ? static_cast<const btDbvtProxy*>(box.proxy)->leaf : nullptr;
                o->getCollisionShape()->getAabb(o->getWorldTransform(), box.min, box.max);
                box.min -= threshold;
                box.max += threshold;
                if (continuous && o->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
                    !o->isStaticOrKinematicObject()) {
                    btVector3 min2, max2;
                    o->getCollisionShape()->getAabb(o->getInterpolationWorldTransform(), min2, max2);
                    min2 -= threshold;
                    max2 += threshold;
                    box.min.setMin(min2);
                    box.max.setMax(max2);
                }
                box.sane = o->isStaticObject() || (box.max - box.min).length2() < btScalar(1e12);
            }
        });
        for (int i = 0; i < n; ++i) {
            // The crowd's proxies and tree leaves lie all over the heap: ask for the next early.
            if (i + kAhead < n) {
                const Box& next = boxes_[static_cast<std::size_t>(i + kAhead)];
                __builtin_prefetch(next.proxy);
                __builtin_prefetch(next.leaf);
            }
            const Box& box = boxes_[static_cast<std::size_t>(i)];
            if (!box.update) continue;
            if (box.sane) m_broadphasePairCache->setAabb(box.proxy, box.min, box.max, m_dispatcher1);
            else updateSingleAabb(m_collisionObjects[i]);  // the library's own handling of a runaway box
        }
    }

protected:
    // Kinematic bodies' velocities from their moves, each body its own.
    void saveKinematicState(btScalar timeStep) override {
        const int n = m_collisionObjects.size();
        JobSystem::instance().parallelFor(static_cast<std::size_t>(n), kGrain, [&](std::size_t b, std::size_t e, int) {
            for (std::size_t i = b; i < e; ++i) {
                btRigidBody* body = btRigidBody::upcast(m_collisionObjects[static_cast<int>(i)]);
                if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
                    body->saveKinematicState(timeStep);
            }
        });
    }

private:
    static constexpr std::size_t kGrain = 256;  // collision objects per chunk
    static constexpr int kAhead = 8;            // boxes handed over ahead of the prefetches
    struct Box {
        btVector3 min, max;
        btBroadphaseProxy* proxy = nullptr;
        const void* leaf = nullptr;  // its node in the broad phase's tree, for the prefetch
        bool update = false;
        bool sane = false;
    };
    std::vector<Box> boxes_;
};

struct BodyRec;

struct ColliderRec {
    Collider* comp = nullptr;
    GameObject* object = nullptr;
    std::uint64_t uid = 0;
    std::uint64_t order = 0;
    bool dirty = true;   // (re)build at the next flush
    ShapeKey key;
    // Mesh data outlives the shape that points into it (members are destroyed bottom-up).
    std::vector<float> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btConvexShape> sweepShape;  // primitives: `shape` shrunk by `shrink`
    float shrink = 0;
    Vec3 center{0, 0, 0};      // scaled centre offset in the object's frame
    BodyRec* body = nullptr;   // nearest registered rigid body on the object or an ancestor
    bool inCompound = false;   // a child shape of `body`
    int childIndex = -1;
    Pose relPose;              // in the body's frame, when inCompound
    // Static or moving geometry (a mass-0 rigid body), or a trigger (a plain collision object).
    std::unique_ptr<btCollisionObject> own;
    bool isTrigger = false;
    bool kinematic = false;    // static geometry that has moved once stays moving
    Pose lastPose;             // the object's pose last pushed into `own`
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
    bool direct = false;        // one centred collider: its shape is the body's (no compound)
    BodyParams params;
    Vec3 bodyScale{1, 1, 1};
    Pose last;                  // the transform's pose as last written or pushed
    Vec3 lastVelocity{0, 0, 0}, lastAngular{0, 0, 0};
    bool warnedPose = false;
    float fastMove = 0;          // a sub-step moving farther than this is swept (0: never)
    btVector3 before{0, 0, 0};   // position at the start of the current sub-step
};

struct PhysicsWorld::Impl {
    World& world;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    CrowdDynamicsWorld dyn{&dispatcher, &broadphase, &solver, &config};

    std::unordered_map<const Collider*, std::unique_ptr<ColliderRec>> colliders;
    std::vector<ColliderRec*> colliderList;  // registration order
    std::unordered_map<const Rigidbody*, std::unique_ptr<BodyRec>> bodies;
    std::vector<BodyRec*> bodyList;
    std::unordered_map<const GameObject*, BodyRec*> bodyByObject;
    // Shapes of colliders that left a body, kept until the body has its new shape.
    std::vector<std::unique_ptr<btCollisionShape>> retired;
    std::uint64_t seq = 0;
    bool pending = false;
    // While the physics phase pushes transforms just before a step, moved geometry's boxes
    // are left to the step, which refreshes every active object's box anyway; only when the
    // step runs no sub-step are they refreshed here.
    bool stepFollows = false;
    std::vector<ColliderRec*> movedBeforeStep;
    // What push read of each collider, in colliderList's order.
    struct Seen {
        bool reshaped = false;    // its shape key changed: rebuild
        bool standalone = false;  // geometry of its own, to follow its object
        bool placed = false;      // moving geometry moved to `pose` already
        Pose pose;
    };
    std::vector<Seen> seen;
    static constexpr std::size_t kColliderGrain = 256;
    // The placed triggers in registration order, refreshed when one is placed or leaves.
    std::vector<ColliderRec*> triggerList;
    bool triggersStale = true;

    const std::vector<ColliderRec*>& triggers() {
        if (triggersStale) {
            triggersStale = false;
            triggerList.clear();
            for (ColliderRec* c : colliderList)
                if (c->isTrigger && c->own) triggerList.push_back(c);
        }
        return triggerList;
    }

    struct TriggerPair {
        Ref<GameObject> first, second;   // the trigger's object first
        std::uint64_t firstCollider = 0, secondCollider = 0;
    };
    std::map<PairKey, TriggerPair> triggerPairs;

    struct Contact {
        PairKey key;   // (body, other collider)
        Ref<Rigidbody> body;
        Ref<GameObject> other;
        Vec3 point;
    };
    std::set<PairKey> contactsNow;
    std::vector<Contact> contactsFound;   // this frame's, in the order seen
    std::set<PairKey> contactsBefore;
    bool subStepped = false;

    explicit Impl(World& w) : world(w) {
        dyn.setGravity(btVector3(0, -9.81f, 0));
        dyn.setForceUpdateAllAabbs(false);
        // A moving proxy's box is stretched ahead by its size in the direction it moves, so
        // that a collider moving a little every frame (a crowd of enemies) is re-sorted in the
        // tree, and looked up for new overlaps, every few frames rather than every frame.
        broadphase.setVelocityPrediction(2);
        dyn.setLatencyMotionStateInterpolation(false);
        dyn.setInternalTickCallback(&Impl::onPreTick, this, true);
        dyn.setInternalTickCallback(&Impl::onTick, this, false);
    }
    ~Impl() { clear(); }

    // ---------------------------------------------------------------- lookup

    ColliderRec* recOf(const btCollisionObject* co, int childIndex) const {
        if (co->getUserIndex() == kTagCollider) return static_cast<ColliderRec*>(co->getUserPointer());
        if (co->getUserIndex() != kTagBody) return nullptr;
        auto* b = static_cast<BodyRec*>(co->getUserPointer());
        if (b->children.empty()) return nullptr;
        if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size()))
            return b->children[static_cast<std::size_t>(childIndex)];
        return b->children.front();
    }

    // Non-trigger geometry that ray casts and overlaps see.
    static bool solidForQueries(const btCollisionObject* co) {
        if (co->getUserIndex() == kTagCollider) return !static_cast<ColliderRec*>(co->getUserPointer())->isTrigger;
        if (co->getUserIndex() == kTagBody) return !static_cast<BodyRec*>(co->getUserPointer())->children.empty();
        return false;
    }

    BodyRec* findBody(GameObject* o) const {
        for (; o; o = o->parent()) {
            auto it = bodyByObject.find(o);
            if (it != bodyByObject.end()) return it->second;
        }
        return nullptr;
    }

    static bool isWithin(const GameObject* o, const GameObject* ancestor) {
        for (; o; o = o->parent())
            if (o == ancestor) return true;
        return false;
    }

    // ---------------------------------------------------------------- shapes

    bool buildShape(ColliderRec& rec, const ColliderShape& s, const Vec3& scale) {
        rec.sweepShape.reset();
        rec.shrink = 0;
        rec.shape.reset();
        rec.meshArray.reset();
        rec.meshVertices.clear();
        rec.meshIndices.clear();
        rec.center = s.center * scale;
        switch (s.kind) {
        case ColliderShape::Kind::Box: {
            Vec3 h = glm::max(glm::abs(s.size) * scale * 0.5f, Vec3(kMinExtent));
            auto box = std::make_unique<btBoxShape>(toBt(h));
            box->setMargin(std::min(0.04f, 0.2f * minComp(h)));  // thin boxes keep their size
            rec.shape = std::move(box);
            rec.shrink = std::min(kShrink, 0.4f * minComp(h));
            auto small = std::make_unique<btBoxShape>(toBt(h - Vec3(rec.shrink)));
            small->setMargin(std::min(0.04f, 0.2f * (minComp(h) - rec.shrink)));
            rec.sweepShape = std::move(small);
            return true;
        }
        case ColliderShape::Kind::Sphere: {
            float r = std::max(std::abs(s.radius) * maxComp(scale), kMinExtent);
            rec.shape = std::make_unique<btSphereShape>(r);
            rec.shrink = std::min(kShrink, 0.4f * r);
            rec.sweepShape = std::make_unique<btSphereShape>(r - rec.shrink);
            return true;
        }
        case ColliderShape::Kind::Capsule: {
            float r = std::max(std::abs(s.radius) * std::max(scale.x, scale.z), kMinExtent);
            float h = std::abs(s.height) * scale.y;
            float cylinder = std::max(0.f, h - 2 * r);
            rec.shape = std::make_unique<btCapsuleShape>(r, cylinder);
            rec.shrink = std::min(kShrink, 0.4f * r);
            rec.sweepShape = std::make_unique<btCapsuleShape>(r - rec.shrink, cylinder);
            return true;
        }
        case ColliderShape::Kind::Mesh:
            return buildMesh(rec, s, scale);
        }
        return false;
    }

    bool buildMesh(ColliderRec& rec, const ColliderShape& s, const Vec3& scale) {
        rec.center = Vec3(0);
        static const std::vector<Vec3> kNone;
        static const std::vector<int> kNoIndices;
        const auto& v = s.vertices ? *s.vertices : kNone;
        const auto& idx = s.indices ? *s.indices : kNoIndices;
        std::string problem;
        if (idx.size() % 3 != 0) problem = "its " + std::to_string(idx.size()) + " indices are not whole triangles";
        else if (idx.empty()) problem = "it has no triangles";
        for (std::size_t i = 0; problem.empty() && i < idx.size(); ++i)
            if (idx[i] < 0 || static_cast<std::size_t>(idx[i]) >= v.size())
                problem = "index " + std::to_string(idx[i]) + " is outside its " + std::to_string(v.size()) + " vertices";
        for (std::size_t i = 0; problem.empty() && i < v.size(); ++i)
            if (!finite(v[i])) problem = "vertex " + std::to_string(i) + " is not a finite point";
        if (!problem.empty()) {
            world.log().write("MeshCollider on " + rec.object->path() + ": " + problem + "; it collides with nothing");
            return false;
        }
        rec.meshVertices.reserve(v.size() * 3);
        for (const Vec3& p : v) {
            Vec3 q = p * scale;  // baked in: the mesh is rebuilt when the scale changes
            rec.meshVertices.insert(rec.meshVertices.end(), {q.x, q.y, q.z});
        }
        rec.meshIndices = idx;
        rec.meshArray = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(idx.size() / 3), rec.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(v.size()), rec.meshVertices.data(), static_cast<int>(3 * sizeof(float)));
        rec.shape = std::make_unique<btBvhTriangleMeshShape>(rec.meshArray.get(), true);
        return true;
    }

    static btTransform colliderTransform(const Pose& objectPose, const Vec3& scaledCenter) {
        return btTransform(toBt(objectPose.rot), toBt(objectPose.pos + objectPose.rot * scaledCenter));
    }

    // The collider's centre and rotation in its body's frame, from the local transforms in
    // between (exactly repeatable while they do not change, whatever the body does).
    static Pose relativePose(const ColliderRec& rec, const BodyRec& body) {
        Vec3 p = rec.key.center;
        Quat r(1, 0, 0, 0);
        for (const GameObject* o = rec.object; o && o != body.object; o = o->parent()) {
            const Transform& t = o->transform();
            p = t.localPosition() + t.localRotation() * (t.localScale() * p);
            r = t.localRotation() * r;
        }
        return {body.bodyScale * p, glm::normalize(r)};
    }

    // ---------------------------------------------------------------- building

    void detach(ColliderRec& rec) {
        if (rec.inCompound && rec.body) {
            auto& ch = rec.body->children;
            ch.erase(std::remove(ch.begin(), ch.end(), &rec), ch.end());
            rec.body->rebuild = true;
            if (rec.shape) retired.push_back(std::move(rec.shape));
        }
        rec.sweepShape.reset();
        rec.inCompound = false;
        rec.childIndex = -1;
        if (rec.own) {
            if (rec.isTrigger) triggersStale = true;
            if (auto* rb = btRigidBody::upcast(rec.own.get())) removeGeometry(*rb);
            else dyn.removeCollisionObject(rec.own.get());
            rec.own.reset();
        }
    }

    void place(ColliderRec& rec) {
        detach(rec);
        rec.dirty = false;
        rec.body = findBody(rec.object);
        ColliderShape s = rec.comp->shape();
        Vec3 scale = absScale(*rec.object);
        rec.key = makeKey(*rec.comp, s, scale);
        rec.isTrigger = rec.comp->isTrigger;
        if (!buildShape(rec, s, scale)) return;
        Pose p = worldPose(*rec.object);
        rec.lastPose = p;
        if (rec.isTrigger) {
            rec.own = std::make_unique<btCollisionObject>();
            rec.own->setCollisionShape(rec.shape.get());
            rec.own->setCollisionFlags(rec.own->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            rec.own->setWorldTransform(colliderTransform(p, rec.center));
            rec.own->setUserIndex(kTagCollider);
            rec.own->setUserPointer(&rec);
            // Mask 0: the simulation never pairs it; overlaps are asked for explicitly.
            dyn.addCollisionObject(rec.own.get(), kTriggerGroup, 0);
            triggersStale = true;
            return;
        }
        if (rec.body && s.kind != ColliderShape::Kind::Mesh) {
            rec.inCompound = true;
            rec.body->children.push_back(&rec);
            rec.body->rebuild = true;
            return;
        }
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, rec.shape.get(), btVector3(0, 0, 0));
        ci.m_startWorldTransform = colliderTransform(p, rec.center);
        auto rb = std::make_unique<btRigidBody>(ci);
        rb->setUserIndex(kTagCollider);
        rb->setUserPointer(&rec);
        if (rec.kinematic) makeKinematic(*rb);
        // A mesh under a body follows it without ever blocking it.
        if (rec.body && rec.body->body) rb->setIgnoreCollisionCheck(rec.body->body.get(), true);
        addGeometry(*rb);
        rec.own = std::move(rb);
    }

    // A collider's own geometry (mass 0: static, or moving once code has moved it) joins the
    // collision world the way the dynamics world would add it, with the same filter groups,
    // but stays off the dynamics' list of moving bodies: every pass over that list does
    // nothing for mass-0 geometry, and a crowd of moving colliders would make each of those
    // passes visit thousands of them every step. Contacts still see a moving one's velocity.
    void addGeometry(btRigidBody& rb) {
        if (rb.isStaticObject()) rb.setActivationState(ISLAND_SLEEPING);
        dyn.btCollisionWorld::addCollisionObject(&rb, btBroadphaseProxy::StaticFilter,
                                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    void removeGeometry(btRigidBody& rb) { dyn.btCollisionWorld::removeCollisionObject(&rb); }

    static void makeKinematic(btRigidBody& rb) {
        rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
    }

    void buildBody(BodyRec& b) {
        Pose p = worldPose(*b.object);
        btTransform t(toBt(p.rot), toBt(p.pos));
        b.motion = std::make_unique<btDefaultMotionState>(t);
        b.compound = std::make_unique<btCompoundShape>();
        btRigidBody::btRigidBodyConstructionInfo ci(1, b.motion.get(), b.compound.get(), btVector3(1, 1, 1));
        b.body = std::make_unique<btRigidBody>(ci);
        b.body->setUserIndex(kTagBody);
        b.body->setUserPointer(&b);
        b.body->setLinearVelocity(toBt(b.comp->velocity));
        b.body->setAngularVelocity(toBt(b.comp->angularVelocity));
        b.last = p;
        b.lastVelocity = b.comp->velocity;
        b.lastAngular = b.comp->angularVelocity;
        b.bodyScale = b.object->transform().lossyScale();
        b.built = true;
        b.rebuild = true;
    }

    void removeFromWorld(BodyRec& b) {
        if (b.inWorld) dyn.removeRigidBody(b.body.get());
        b.inWorld = false;
    }

    void addToWorld(BodyRec& b) {
        if (b.children.empty()) dyn.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, 0);
        else dyn.addRigidBody(b.body.get());
        b.inWorld = true;
    }

    void rebuildBody(BodyRec& b) {
        removeFromWorld(b);
        std::sort(b.children.begin(), b.children.end(),
                  [](const ColliderRec* x, const ColliderRec* y) { return x->order < y->order; });
        b.bodyScale = b.object->transform().lossyScale();
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
        for (std::size_t i = 0; i < b.children.size(); ++i) {
            ColliderRec& c = *b.children[i];
            c.relPose = relativePose(c, b);
            c.childIndex = static_cast<int>(i);
            compound->addChildShape(btTransform(toBt(c.relPose.rot), toBt(c.relPose.pos)), c.shape.get());
        }
        // A lone collider at the body's origin is used as it is: Bullet's contacts are
        // steadier on plain shapes than on compound children.
        b.direct = b.children.size() == 1 && b.children[0]->relPose == Pose{};
        b.body->setCollisionShape(b.direct ? b.children[0]->shape.get() : compound.get());
        b.compound = std::move(compound);
        applyParams(b);
        addToWorld(b);
        b.rebuild = false;
    }

    void applyParams(BodyRec& b) {
        BodyParams np = paramsOf(*b.comp);
        b.params = np;
        btRigidBody& rb = *b.body;
        if (np.isKinematic) {
            rb.setMassProps(0, btVector3(0, 0, 0));
            makeKinematic(rb);
        } else {
            float mass = np.mass;
            if (!(mass >= kMinMass)) {
                world.log().write("Rigidbody on " + b.object->path() + ": mass " + formatFloat(mass) +
                                  " is too small; using 0.0001");
                mass = kMinMass;
            }
            btVector3 inertia(0, 0, 0);
            if (!b.children.empty()) b.body->getCollisionShape()->calculateLocalInertia(mass, inertia);
            if (inertia.x() <= 0 || inertia.y() <= 0 || inertia.z() <= 0) inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);
            rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
            rb.setMassProps(mass, inertia);
            rb.forceActivationState(DISABLE_DEACTIVATION);
        }
        rb.updateInertiaTensor();
        // Bullet keeps (1 - d)^t of the velocity each second; exp(-drag t) asks for d = 1 - exp(-drag).
        rb.setDamping(1 - std::exp(-std::max(0.f, np.drag)), 1 - std::exp(-std::max(0.f, np.angularDrag)));
        if (np.useGravity) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(dyn.getGravity());
        } else {
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0, 0, 0));
        }
        rb.setAngularFactor(np.freezeRotation ? 0.f : 1.f);
        // Bullet's own continuous collision skips compound shapes; fast bodies are swept
        // after each sub-step instead (stopFastBodies), once a step moves them a quarter of
        // their thinnest size.
        b.fastMove = 0;
        if (!b.children.empty()) {
            btVector3 mn, mx;
            b.body->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 ext = mx - mn;
            b.fastMove = 0.25f * std::min({ext.x(), ext.y(), ext.z()});
        }
    }

    void flush() {
        if (!pending) return;
        pending = false;
        for (BodyRec* b : bodyList)
            if (!b->built) buildBody(*b);
        for (ColliderRec* c : colliderList)
            if (c->dirty) place(*c);
        for (BodyRec* b : bodyList)
            if (b->rebuild) rebuildBody(*b);
        retired.clear();
    }

    // ---------------------------------------------------------------- transforms in

    void push() {
        flush();
        // One pass over every collider, so that a crowd of moving ones is read once a frame
        // (the reading split over the job system): a changed shape is rebuilt (where its
        // object now is) by the flush below; geometry of its own that moved follows its
        // transform now, in registration order.
        const std::size_t n = colliderList.size();
        seen.resize(n);
        JobSystem::instance().parallelFor(n, kColliderGrain, [&](std::size_t b, std::size_t e, int) {
            for (std::size_t i = b; i < e; ++i) {
                ColliderRec& c = *colliderList[i];
                Seen& v = seen[i];
                v.reshaped = !(makeKey(*c.comp, c.comp->shape(), absScale(*c.object)) == c.key);
                v.standalone = !v.reshaped && !c.inCompound && c.own && !c.isTrigger;
                v.placed = false;
                if (!v.standalone) continue;
                v.pose = worldPose(*c.object);
                // Moving geometry already: its own pose is its own to write.
                if (c.kinematic && moves(c, v.pose)) {
                    place(c, v.pose);
                    v.placed = true;
                }
            }
        });
        for (std::size_t i = 0; i < n; ++i) {
            ColliderRec* c = colliderList[i];
            if (seen[i].reshaped) {
                c->dirty = true;
                pending = true;
            } else if (seen[i].placed) {
                boxMoved(*c);
            } else if (seen[i].standalone) {
                moveStandalone(*c, seen[i].pose);
            }
        }
        for (BodyRec* b : bodyList)
            if (b->object->transform().lossyScale() != b->bodyScale) b->rebuild = true, pending = true;
        flush();
        // The parts of bodies: their place in the body's frame.
        for (BodyRec* b : bodyList)
            for (ColliderRec* c : b->children) {
                Pose rel = relativePose(*c, *b);
                if (rel == c->relPose) continue;
                c->relPose = rel;
                if (b->direct) {
                    b->rebuild = true;
                    pending = true;
                } else {
                    b->compound->updateChildTransform(c->childIndex, btTransform(toBt(rel.rot), toBt(rel.pos)), true);
                    if (b->inWorld) dyn.updateSingleAabb(b->body.get());
                }
            }
        flush();
        for (BodyRec* b : bodyList) pushBody(*b);
    }

    void moveStandalone(ColliderRec& c, const Pose& p) {
        if (!moves(c, p)) return;
        if (!c.kinematic) {
            // Static geometry that moves becomes moving geometry, which pushes bodies aside.
            c.kinematic = true;
            auto* rb = static_cast<btRigidBody*>(c.own.get());
            removeGeometry(*rb);
            makeKinematic(*rb);
            addGeometry(*rb);
        }
        place(c, p);
        boxMoved(c);
    }
    static bool moves(const ColliderRec& c, const Pose& p) { return !(p == c.lastPose) && finite(p.pos) && finite(p.rot); }
    // The collider's geometry to the object's new pose (touches only this collider).
    static void place(ColliderRec& c, const Pose& p) {
        c.lastPose = p;
        static_cast<btRigidBody*>(c.own.get())->setWorldTransform(colliderTransform(p, c.center));
    }
    // Its box, now or with the step that follows (in registration order: the broad phase's).
    void boxMoved(ColliderRec& c) {
        if (stepFollows) movedBeforeStep.push_back(&c);
        else dyn.updateSingleAabb(c.own.get());
    }

    void pushBody(BodyRec& b) {
        if (!b.inWorld) return;
        if (!(paramsOf(*b.comp) == b.params)) {
            removeFromWorld(b);
            applyParams(b);
            addToWorld(b);
        }
        btRigidBody& rb = *b.body;
        Pose p = worldPose(*b.object);
        if (!(p == b.last)) {
            if (!finite(p.pos) || !finite(p.rot)) {
                if (!b.warnedPose)
                    world.log().write("Rigidbody on " + b.object->path() + ": its pose is not finite; the body keeps its last one");
                b.warnedPose = true;
            } else if (b.params.isKinematic) {
                btTransform t(toBt(p.rot), toBt(p.pos));
                rb.setWorldTransform(t);
                b.motion->setWorldTransform(t);
                dyn.updateSingleAabb(&rb);
                b.last = p;
            } else {
                moveDirectly(b, p);
            }
        }
        if (b.params.isKinematic) return;
        if (b.comp->velocity != b.lastVelocity && finite(b.comp->velocity)) {
            rb.setLinearVelocity(toBt(b.comp->velocity));
            b.lastVelocity = b.comp->velocity;
        }
        if (b.comp->angularVelocity != b.lastAngular && finite(b.comp->angularVelocity)) {
            rb.setAngularVelocity(toBt(b.comp->angularVelocity));
            b.lastAngular = b.comp->angularVelocity;
        }
    }

    // Game code set the body's pose: go there, but stop and slide at static and moving
    // geometry on the way, so that no wall is passed however long the step. Velocity stays.
    void moveDirectly(BodyRec& b, const Pose& target) {
        btRigidBody& rb = *b.body;
        btVector3 from = rb.getWorldTransform().getOrigin();
        btVector3 delta = toBt(target.pos - b.last.pos);
        btQuaternion rot = toBt(target.rot);
        btVector3 to = from + delta;
        if (!b.children.empty() && delta.length() <= kTeleportDistance) to = sweepMove(b, from, to, rot);
        btTransform t(rot, to);
        rb.setWorldTransform(t);
        rb.setInterpolationWorldTransform(t);
        b.motion->setWorldTransform(t);
        dyn.updateSingleAabb(&rb);
        b.last = target;
    }

    struct SweepProbe : btCollisionWorld::ClosestConvexResultCallback {
        const btCollisionObject* self;
        btVector3 dir;
        bool bodiesToo;  // other simulated bodies stop it as well (not only geometry)
        btVector3 normal{0, 0, 0};
        SweepProbe(const btCollisionObject* s, const btVector3& from, const btVector3& to, const btVector3& d, bool bodies)
            : ClosestConvexResultCallback(from, to), self(s), dir(d), bodiesToo(bodies) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (co == self || !co->hasContactResponse()) return false;
            if (!co->isStaticOrKinematicObject() && !bodiesToo) return false;
            if (co->getUserIndex() == kTagBody && !solidForQueries(co)) return false;
            return self->checkCollideWith(co) && co->checkCollideWith(self);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
            btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                        : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // A surface the move runs along or away from does not stop it (the ground under
            // a driving vehicle).
            if (n.dot(dir) > -kBlocking) return m_closestHitFraction;
            if (r.m_hitFraction < m_closestHitFraction) {
                m_closestHitFraction = r.m_hitFraction;
                m_hitCollisionObject = r.m_hitCollisionObject;
                normal = n.normalized();
            }
            return r.m_hitFraction;
        }
    };

    struct Blocked {
        float fraction = 1;          // of the move, for the swept (shrunk) shapes
        btVector3 normal{0, 0, 0};
        float shrink = 0;            // of the shape that was stopped
        const btCollisionObject* object = nullptr;
    };

    // How far along from -> to the body's shapes get before static or moving geometry (and
    // other bodies, if asked) facing against the move stands in the way; 1 when nothing does.
    Blocked sweepOnce(BodyRec& b, const btVector3& from, const btVector3& to, const btQuaternion& rot, bool bodiesToo) {
        btVector3 dir = (to - from).normalized();
        Blocked best;
        for (ColliderRec* c : b.children) {
            if (!c->sweepShape) continue;
            btTransform rel(toBt(c->relPose.rot), toBt(c->relPose.pos));
            btTransform a = btTransform(rot, from) * rel;
            btTransform z = btTransform(rot, to) * rel;
            SweepProbe probe(b.body.get(), a.getOrigin(), z.getOrigin(), dir, bodiesToo);
            dyn.convexSweepTest(c->sweepShape.get(), a, z, probe);
            if (probe.hasHit() && probe.m_closestHitFraction < best.fraction)
                best = {probe.m_closestHitFraction, probe.normal, c->shrink, probe.m_hitCollisionObject};
        }
        return best;
    }

    struct OverlapPair : btCollisionWorld::ContactResultCallback {
        bool overlapping = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (cp.getDistance() < 0) overlapping = true;
            return 0;
        }
    };

    bool overlapsAt(btRigidBody& body, const btCollisionObject& other, const btTransform& pose) {
        btTransform keep = body.getWorldTransform();
        body.setWorldTransform(pose);
        OverlapPair probe;
        dyn.contactPairTest(&body, const_cast<btCollisionObject*>(&other), probe);
        body.setWorldTransform(keep);
        return probe.overlapping;
    }

    // The farthest distance along dir (up to `limit`) at which the body does not yet overlap
    // what a sweep found in the way. Sweeps are only good to a few hundredths; this bisects
    // with overlap tests, which are exact, so that a stopped body ends where it touches.
    float touchingDistance(BodyRec& b, const btVector3& start, const btVector3& dir, const btQuaternion& rot,
                           float limit, const Blocked& hit) {
        btRigidBody& rb = *b.body;
        const btCollisionObject& other = *hit.object;
        auto at = [&](float d) { return btTransform(rot, start + dir * d); };
        if (overlapsAt(rb, other, at(0))) return 0;  // already in it: no farther
        float estimate = hit.fraction * limit;
        float hi = std::min(limit, estimate + 0.1f);
        if (!overlapsAt(rb, other, at(hi))) return hi;
        float lo = std::max(0.f, estimate - hit.shrink / std::max(kBlocking, -dir.dot(hit.normal)) - 0.1f);
        if (overlapsAt(rb, other, at(lo))) lo = 0;
        for (int i = 0; i < 14 && hi - lo > 1e-4f; ++i) {
            float mid = 0.5f * (lo + hi);
            (overlapsAt(rb, other, at(mid)) ? hi : lo) = mid;
        }
        return lo;
    }

    btVector3 sweepMove(BodyRec& b, btVector3 pos, const btVector3& target, const btQuaternion& rot) {
        btVector3 remaining = target - pos;
        for (int i = 0; i < kSlideIterations && remaining.length2() > 1e-12f; ++i) {
            float len = remaining.length();
            btVector3 dir = remaining / len;
            // Other bodies are left to the solver: they give way instead of stopping it.
            Blocked hit = sweepOnce(b, pos, pos + remaining, rot, false);
            if (hit.fraction >= 1) return pos + remaining;
            float travel = std::max(0.f, touchingDistance(b, pos, dir, rot, len, hit) - kSkin);
            pos += dir * travel;
            btVector3 rest = dir * (len - travel);
            remaining = rest - hit.normal * rest.dot(hit.normal);  // slide along what stopped us
        }
        return pos;
    }

    // After a sub-step: a body that moved farther than a quarter of its thinnest size is swept
    // along that move and stopped where it meets whatever it would have passed, just into it;
    // the next sub-step's contact then stops it for good.
    void stopFastBodies() {
        for (BodyRec* b : bodyList) {
            if (!b->inWorld || b->params.isKinematic || b->fastMove <= 0) continue;
            btRigidBody& rb = *b->body;
            btTransform now = rb.getWorldTransform();
            btVector3 moved = now.getOrigin() - b->before;
            float len = moved.length();
            if (len <= b->fastMove) continue;
            btVector3 dir = moved / len;
            Blocked hit = sweepOnce(*b, b->before, now.getOrigin(), now.getRotation(), true);
            if (hit.fraction >= 1) continue;
            float touch = touchingDistance(*b, b->before, dir, now.getRotation(), len, hit);
            now.setOrigin(b->before + dir * std::min(len, touch + kDig));
            rb.setWorldTransform(now);
            rb.setInterpolationWorldTransform(now);
        }
    }

    // ---------------------------------------------------------------- step and transforms out

    static void onPreTick(btDynamicsWorld* w, btScalar) {
        for (BodyRec* b : static_cast<Impl*>(w->getWorldUserInfo())->bodyList)
            if (b->inWorld) b->before = b->body->getWorldTransform().getOrigin();
    }
    static void onTick(btDynamicsWorld* w, btScalar) {
        auto* self = static_cast<Impl*>(w->getWorldUserInfo());
        self->stopFastBodies();
        self->collectContacts();
    }

    void step(float dt) {
        subStepped = false;
        if (dt > 0) dyn.stepSimulation(dt, kMaxSubSteps, kFixedStep);
        if (!subStepped)
            for (ColliderRec* c : movedBeforeStep)
                if (c->own) dyn.updateSingleAabb(c->own.get());
        movedBeforeStep.clear();
    }

    void pull() {
        for (BodyRec* b : bodyList) {
            if (!b->inWorld) continue;
            btRigidBody& rb = *b->body;
            if (!b->params.isKinematic) {
                btTransform t;
                b->motion->getWorldTransform(t);
                Transform& tr = b->object->transform();
                tr.setPosition(toVec(t.getOrigin()));
                tr.setRotation(toQuat(t.getRotation()));
                b->last = worldPose(*b->object);
            }
            b->comp->velocity = b->lastVelocity = toVec(rb.getLinearVelocity());
            b->comp->angularVelocity = b->lastAngular = toVec(rb.getAngularVelocity());
        }
        for (ColliderRec* c : triggers()) {
            Pose p = worldPose(*c->object);
            if (p == c->lastPose || !finite(p.pos) || !finite(p.rot)) continue;
            c->lastPose = p;
            c->own->setWorldTransform(colliderTransform(p, c->center));
            dyn.updateSingleAabb(c->own.get());
        }
    }

    // ---------------------------------------------------------------- events

    void collectContacts() {
        subStepped = true;
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            int count = m->getNumContacts();
            if (count == 0) continue;
            int best = 0;
            for (int k = 1; k < count; ++k)
                if (m->getContactPoint(k).getDistance() < m->getContactPoint(best).getDistance()) best = k;
            const btManifoldPoint& pt = m->getContactPoint(best);
            noteContact(m->getBody0(), m->getBody1(), pt, pt.m_index1);
            noteContact(m->getBody1(), m->getBody0(), pt, pt.m_index0);
        }
    }

    void noteContact(const btCollisionObject* self, const btCollisionObject* other, const btManifoldPoint& pt, int otherIndex) {
        if (self->getUserIndex() != kTagBody) return;
        auto* b = static_cast<BodyRec*>(self->getUserPointer());
        if (!b->comp->onCollision || b->params.isKinematic) return;
        ColliderRec* oc = recOf(other, otherIndex);
        if (!oc || oc->isTrigger) return;
        PairKey key{b->uid, oc->uid};
        if (contactsNow.count(key)) return;
        if (!contactsBefore.count(key) && pt.getDistance() > kContactSlop) return;
        contactsNow.insert(key);
        Vec3 point = toVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        contactsFound.push_back({key, Ref<Rigidbody>(b->comp), Ref<GameObject>(oc->object), point});
    }

    void deliverContacts() {
        if (!subStepped) return;  // a frame too short for a sub-step changes nothing
        std::vector<Contact> found;
        found.swap(contactsFound);
        std::vector<Contact> begun;
        for (auto& c : found)
            if (!contactsBefore.count(c.key)) begun.push_back(c);
        contactsBefore.swap(contactsNow);
        contactsNow.clear();
        for (auto& c : begun) {
            Rigidbody* rb = c.body.get();
            GameObject* other = c.other.get();
            if (!rb || !other || !rb->onCollision) continue;
            world.guarded(rb, "onCollision", [&] { rb->onCollision(*other, c.point); });
        }
    }

    struct OverlapProbe : btCollisionWorld::ContactResultCallback {
        const Impl& impl;
        const btCollisionObject* self;
        const ColliderRec* selfRec;  // a trigger asking; null for a sphere query
        std::vector<ColliderRec*> found;
        OverlapProbe(const Impl& i, const btCollisionObject* s, const ColliderRec* r) : impl(i), self(s), selfRec(r) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (co == self) return false;
            if (!selfRec) return solidForQueries(co);
            return co->getUserIndex() == kTagCollider || co->getUserIndex() == kTagBody;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            if (cp.getDistance() > 0) return 0;
            bool firstIsSelf = w0->getCollisionObject() == self;
            const btCollisionObject* other = firstIsSelf ? w1->getCollisionObject() : w0->getCollisionObject();
            ColliderRec* rec = impl.recOf(other, firstIsSelf ? i1 : i0);
            if (!rec || rec == selfRec) return 0;
            if (selfRec && (rec->object == selfRec->object || (rec->body && rec->body == selfRec->body))) return 0;
            if (!selfRec && rec->isTrigger) return 0;
            if (std::find(found.begin(), found.end(), rec) == found.end()) found.push_back(rec);
            return 0;
        }
    };

    void detectTriggers() {
        std::map<PairKey, TriggerPair> now;
        for (ColliderRec* c : triggers()) {
            OverlapProbe probe(*this, c->own.get(), c);
            dyn.contactTest(c->own.get(), probe);
            for (ColliderRec* o : probe.found)
                now.emplace(pairKey(c->uid, o->uid), TriggerPair{Ref<GameObject>(c->object), Ref<GameObject>(o->object), c->uid, o->uid});
        }
        std::vector<TriggerPair> exits, enters;
        for (auto& [k, p] : triggerPairs)
            if (!now.count(k)) exits.push_back(p);
        for (auto& [k, p] : now)
            if (!triggerPairs.count(k)) enters.push_back(p);
        triggerPairs = std::move(now);
        for (auto& p : exits) deliverTrigger(p, false);
        for (auto& p : enters)
            if (triggerPairs.count(pairKey(p.firstCollider, p.secondCollider))) deliverTrigger(p, true);
    }

    void deliverTrigger(const TriggerPair& p, bool enter) {
        callTrigger(p.first, p.second, enter);
        callTrigger(p.second, p.first, enter);
    }

    // Every component of `to` hears about `other`; components added meanwhile wait for the next.
    void callTrigger(const Ref<GameObject>& to, const Ref<GameObject>& other, bool enter) {
        GameObject* target = to.get();
        if (!target) return;
        target->forEachComponentNow([&](Component& c) {
            GameObject* o = other.get();
            if (!o) return;
            if (enter) world.guarded(&c, "onTriggerEnter", [&] { c.onTriggerEnter(*o); });
            else world.guarded(&c, "onTriggerExit", [&] { c.onTriggerExit(*o); });
        });
    }

    // ---------------------------------------------------------------- queries

    // The frame a collider's shape sits in, as the simulation has it now.
    btTransform shapeFrame(const ColliderRec& rec) const {
        if (rec.inCompound && rec.body->direct) return rec.body->body->getWorldTransform();
        if (rec.inCompound) return rec.body->body->getWorldTransform() * rec.body->compound->getChildTransform(rec.childIndex);
        return rec.own->getWorldTransform();
    }

    struct RayProbe : btCollisionWorld::RayResultCallback {
        const Impl& impl;
        bool all;
        btVector3 from, to;
        const btCollisionObject* only = nullptr;   // restrict to one object (refining a hit)
        struct Hit {
            float fraction;
            btVector3 normal;
            ColliderRec* rec;
        };
        std::vector<Hit> hits;
        RayProbe(const Impl& i, bool a, const btVector3& f, const btVector3& t) : impl(i), all(a), from(f), to(t) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return (!only || co == only) && solidForQueries(co);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderRec* rec = impl.recOf(r.m_collisionObject, child);
            if (!rec || !rec->shape) return m_closestHitFraction;
            float fraction = r.m_hitFraction;
            btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            btTransform frame = impl.shapeFrame(*rec);
            btTransform inv = frame.inverse();
            btVector3 lo = inv(from), ld = inv(to) - lo, ln;
            bool handled = false;
            if (primitiveEntry(*rec->shape, lo, ld, fraction, ln, handled)) n = frame.getBasis() * ln;
            else if (handled) return m_closestHitFraction;  // grazed, or started inside
            if (n.length2() < 1e-12f) return m_closestHitFraction;
            m_collisionObject = r.m_collisionObject;
            if (all) {
                hits.push_back({fraction, n.normalized(), rec});
                return m_closestHitFraction;
            }
            if (fraction <= m_closestHitFraction) {
                m_closestHitFraction = fraction;
                hits.assign(1, {fraction, n.normalized(), rec});
            }
            return fraction;
        }
    };

    // Hits along [a, b] of the ray (distances from origin). The stretch's start is found in
    // double precision and points are measured from it, so that a hit at the end of a very
    // long ray is still placed precisely (the distance itself keeps float precision).
    std::vector<RaycastHit> cast(const Vec3& origin, const Vec3& dir, float a, float b, bool all,
                                 const btCollisionObject* only = nullptr) {
        glm::dvec3 start = glm::dvec3(origin) + glm::dvec3(dir) * static_cast<double>(a);
        Vec3 from = Vec3(start);
        Vec3 to = Vec3(start + glm::dvec3(dir) * static_cast<double>(b - a));
        RayProbe probe(*this, all, toBt(from), toBt(to));
        probe.only = only;
        dyn.rayTest(probe.from, probe.to, probe);
        std::vector<RaycastHit> out;
        for (auto& h : probe.hits) {
            RaycastHit hit;
            float along = h.fraction * (b - a);
            hit.distance = a + along;
            hit.point = from + dir * along;
            hit.normal = toVec(h.normal);
            if (glm::dot(hit.normal, dir) > 0) hit.normal = -hit.normal;  // the far side of a mesh
            hit.object = h.rec->object;
            hit.collider = h.rec->comp;
            out.push_back(hit);
        }
        return out;
    }

    const btCollisionObject* simObject(const Collider* c) const {
        auto it = colliders.find(c);
        if (it == colliders.end()) return nullptr;
        const ColliderRec& r = *it->second;
        return r.inCompound ? r.body->body.get() : r.own.get();
    }

    // A hit far along a ray, cast again over a short stretch just before it for precision.
    RaycastHit refine(const Vec3& origin, const Vec3& dir, float length, const RaycastHit& coarse) {
        if (coarse.distance <= kNearRay) return coarse;
        float slack = coarse.distance * 1e-5f + 1;
        float a = std::max(0.f, coarse.distance - slack), b = std::min(length, coarse.distance + slack);
        auto fine = cast(origin, dir, a, b, false, simObject(coarse.collider));
        return fine.empty() ? coarse : fine.front();
    }

    static bool usableRay(const Vec3& origin, const Vec3& direction, float maxDistance, Vec3& dir) {
        if (!finite(origin) || !finite(direction) || !(maxDistance >= 0)) return false;
        float len = glm::length(direction);
        if (!(len > 0) || !std::isfinite(len)) return false;
        dir = direction / len;
        return true;
    }

    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) {
        Vec3 dir;
        if (!usableRay(origin, direction, maxDistance, dir)) return false;
        flush();
        float length = std::min(maxDistance, kMaxRayLength);
        auto hits = cast(origin, dir, 0, length, false);
        if (hits.empty()) return false;
        hit = refine(origin, dir, length, hits.front());
        return true;
    }

    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance) {
        Vec3 dir;
        if (!usableRay(origin, direction, maxDistance, dir)) return {};
        flush();
        float length = std::min(maxDistance, kMaxRayLength);
        auto hits = cast(origin, dir, 0, length, true);
        for (auto& h : hits) h = refine(origin, dir, length, h);
        // One hit per collider (a closed mesh is crossed twice), nearest first.
        std::sort(hits.begin(), hits.end(), [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
        std::vector<RaycastHit> out;
        std::unordered_set<const Collider*> seen;
        for (auto& h : hits)
            if (seen.insert(h.collider).second) out.push_back(h);
        return out;
    }

    std::vector<GameObject*> overlapSphere(const Vec3& center, float radius) {
        if (!finite(center) || !(radius >= 0) || !std::isfinite(radius)) return {};
        flush();
        btSphereShape sphere(std::max(radius, kMinExtent));
        btCollisionObject probeObject;
        probeObject.setCollisionShape(&sphere);
        probeObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
        OverlapProbe probe(*this, &probeObject, nullptr);
        dyn.contactTest(&probeObject, probe);
        std::sort(probe.found.begin(), probe.found.end(), [](const ColliderRec* a, const ColliderRec* b) { return a->order < b->order; });
        std::vector<GameObject*> out;
        for (ColliderRec* r : probe.found)
            if (std::find(out.begin(), out.end(), r->object) == out.end()) out.push_back(r->object);
        return out;
    }

    // ---------------------------------------------------------------- registration

    void add(Collider& c) {
        if (colliders.count(&c)) return;
        auto rec = std::make_unique<ColliderRec>();
        rec->comp = &c;
        rec->object = &c.gameObject();
        rec->uid = c.uid();
        rec->order = seq++;
        colliderList.push_back(rec.get());
        colliders.emplace(&c, std::move(rec));
        pending = true;
    }

    void remove(Collider& c) {
        auto it = colliders.find(&c);
        if (it == colliders.end()) return;
        ColliderRec* rec = it->second.get();
        BodyRec* body = rec->inCompound ? rec->body : nullptr;
        detach(*rec);
        if (body && body->built) rebuildBody(*body);  // now, so no shape is left dangling
        retired.clear();
        colliderList.erase(std::find(colliderList.begin(), colliderList.end(), rec));
        std::erase_if(contactsBefore, [&](const PairKey& k) { return k.second == rec->uid; });
        // The survivor of every pair hears that the leaving object is gone.
        std::vector<std::pair<Ref<GameObject>, Ref<GameObject>>> exits;
        for (auto p = triggerPairs.begin(); p != triggerPairs.end();) {
            if (p->second.firstCollider == rec->uid || p->second.secondCollider == rec->uid) {
                bool leavingFirst = p->second.firstCollider == rec->uid;
                exits.emplace_back(leavingFirst ? p->second.second : p->second.first, Ref<GameObject>(rec->object));
                p = triggerPairs.erase(p);
            } else {
                ++p;
            }
        }
        colliders.erase(it);
        for (auto& [survivor, leaving] : exits) callTrigger(survivor, leaving, false);
    }

    void add(Rigidbody& rb) {
        if (bodies.count(&rb)) return;
        GameObject* o = &rb.gameObject();
        if (bodyByObject.count(o)) {
            world.log().write("Rigidbody on " + o->path() + ": the object already has one; this one is ignored");
            return;
        }
        auto rec = std::make_unique<BodyRec>();
        rec->comp = &rb;
        rec->object = o;
        rec->uid = rb.uid();
        rec->order = seq++;
        bodyList.push_back(rec.get());
        bodyByObject[o] = rec.get();
        bodies.emplace(&rb, std::move(rec));
        for (ColliderRec* c : colliderList)
            if (isWithin(c->object, o)) c->dirty = true;
        pending = true;
    }

    void remove(Rigidbody& rb) {
        auto it = bodies.find(&rb);
        if (it == bodies.end()) return;
        BodyRec* b = it->second.get();
        if (b->built) removeFromWorld(*b);
        for (ColliderRec* c : colliderList) {
            if (c->body != b) continue;
            if (c->inCompound) {
                c->inCompound = false;
                if (c->shape) retired.push_back(std::move(c->shape));
            }
            c->body = nullptr;
            c->dirty = true;  // rejoins the scene as static geometry or under another body
        }
        std::erase_if(contactsBefore, [&](const PairKey& k) { return k.first == b->uid; });
        bodyByObject.erase(b->object);
        bodyList.erase(std::find(bodyList.begin(), bodyList.end(), b));
        b->children.clear();
        // Keep the compound's shapes alive until the next flush frees them.
        bodies.erase(it);
        pending = true;
    }

    void clear() {
        triggerPairs.clear();
        contactsBefore.clear();
        contactsNow.clear();
        contactsFound.clear();
        for (ColliderRec* c : colliderList) {
            c->inCompound = false;
            detach(*c);
        }
        for (BodyRec* b : bodyList)
            if (b->built) removeFromWorld(*b);
        bodyByObject.clear();
        bodyList.clear();
        bodies.clear();
        colliderList.clear();
        colliders.clear();
        retired.clear();
        pending = false;
        triggerList.clear();
        triggersStale = true;
    }
};

// -------------------------------------------------------------------- the service

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::phase(Phase p) {
    if (p != Phase::Physics) return;
    const float dt = impl_->world.time().deltaTime;
    impl_->stepFollows = dt > 0;
    impl_->push();
    impl_->stepFollows = false;
    impl_->step(dt);
    impl_->pull();
    impl_->detectTriggers();
    impl_->deliverContacts();
}

void PhysicsWorld::shutdown() { impl_->clear(); }

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) {
    return impl_->raycast(origin, direction, maxDistance, hit);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance) {
    return impl_->raycastAll(origin, direction, maxDistance);
}

std::vector<GameObject*> PhysicsWorld::overlapSphere(const Vec3& center, float radius) {
    return impl_->overlapSphere(center, radius);
}

void PhysicsWorld::syncTransforms() { impl_->push(); }

Vec3 PhysicsWorld::gravity() const { return toVec(impl_->dyn.getGravity()); }
void PhysicsWorld::setGravity(const Vec3& g) { impl_->dyn.setGravity(toBt(g)); }

void PhysicsWorld::add(Collider& c) { impl_->add(c); }
void PhysicsWorld::remove(Collider& c) { impl_->remove(c); }
void PhysicsWorld::add(Rigidbody& b) { impl_->add(b); }
void PhysicsWorld::remove(Rigidbody& b) { impl_->remove(b); }

std::size_t PhysicsWorld::colliderCount() const { return impl_->colliderList.size(); }
std::size_t PhysicsWorld::bodyCount() const { return impl_->bodyList.size(); }
std::size_t PhysicsWorld::broadphasePairCount() const {
    return static_cast<std::size_t>(impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
}

}  // namespace ts
