// PhysicsWorld's inside, shared by the files that implement it, one concern a file: the
// service and its registry (PhysicsWorld.cpp), shapes and bodies (PhysicsWorldShapes.cpp),
// the transforms in and out around the step (PhysicsWorldStep.cpp), swept moves
// (PhysicsWorldSweeps.cpp), contacts (PhysicsWorldContacts.cpp), triggers
// (PhysicsWorldTriggers.cpp) and queries (PhysicsWorldQueries.cpp). Private to physics/: the
// simulation library's headers go no further than this folder.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/CrowdBroadphase.h"
#include "platform/physics/CrowdDynamicsWorld.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ts {

namespace physics {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

inline bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
inline float maxComp(const Vec3& v) { return std::max(v.x, std::max(v.y, v.z)); }
inline float minComp(const Vec3& v) { return std::min(v.x, std::min(v.y, v.z)); }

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
        return kind == o.kind && center == o.center && size == o.size && radius == o.radius &&
               height == o.height && trigger == o.trigger && scale == o.scale &&
               vertexCount == o.vertexCount && indexCount == o.indexCount && meshVersion == o.meshVersion;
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

}  // namespace physics

struct PhysicsWorld::Impl {
    using ColliderRec = physics::ColliderRec;
    using BodyRec = physics::BodyRec;
    using Pose = physics::Pose;
    using PairKey = physics::PairKey;

    World& world;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    CrowdBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    CrowdDynamicsWorld dyn{&dispatcher, &broadphase, &solver, &config};

    std::unordered_map<const Collider*, std::unique_ptr<ColliderRec>> colliders;
    // Registration order. A removed collider leaves a null gap (so that a crowd leaves in
    // linear time); whatever walks the list closes the gaps first (compactColliders).
    std::vector<ColliderRec*> colliderList;
    std::size_t colliderGaps = 0;
    void compactColliders() {
        if (colliderGaps == 0) return;
        std::erase(colliderList, nullptr);
        for (std::size_t i = 0; i < colliderList.size(); ++i) colliderList[i]->listSlot = i;
        colliderGaps = 0;
    }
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

    explicit Impl(World& w);
    ~Impl();

    // ---- lookup (PhysicsWorld.cpp)

    ColliderRec* recOf(const btCollisionObject* co, int childIndex) const {
        if (co->getUserIndex() == physics::kTagCollider) return static_cast<ColliderRec*>(co->getUserPointer());
        if (co->getUserIndex() != physics::kTagBody) return nullptr;
        auto* b = static_cast<BodyRec*>(co->getUserPointer());
        if (b->children.empty()) return nullptr;
        if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size()))
            return b->children[static_cast<std::size_t>(childIndex)];
        return b->children.front();
    }
    // Non-trigger geometry that ray casts and overlaps see.
    static bool solidForQueries(const btCollisionObject* co) {
        if (co->getUserIndex() == physics::kTagCollider) return !static_cast<ColliderRec*>(co->getUserPointer())->isTrigger;
        if (co->getUserIndex() == physics::kTagBody) return !static_cast<BodyRec*>(co->getUserPointer())->children.empty();
        return false;
    }
    BodyRec* findBody(GameObject* o) const;
    static bool isWithin(const GameObject* o, const GameObject* ancestor);

    // ---- registration (PhysicsWorld.cpp)

    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& rb);
    void remove(Rigidbody& rb);
    void clear();

    // ---- shapes and bodies (PhysicsWorldShapes.cpp)

    bool buildShape(ColliderRec& rec, const ColliderShape& s, const Vec3& scale);
    bool buildMesh(ColliderRec& rec, const ColliderShape& s, const Vec3& scale);
    static btTransform colliderTransform(const Pose& objectPose, const Vec3& scaledCenter) {
        return btTransform(physics::toBt(objectPose.rot), physics::toBt(objectPose.pos + objectPose.rot * scaledCenter));
    }
    static Pose relativePose(const ColliderRec& rec, const BodyRec& body);
    void detach(ColliderRec& rec);
    void place(ColliderRec& rec);
    void addGeometry(btRigidBody& rb);
    void removeGeometry(btRigidBody& rb) { dyn.btCollisionWorld::removeCollisionObject(&rb); }
    static void makeKinematic(btRigidBody& rb);
    void buildBody(BodyRec& b);
    void removeFromWorld(BodyRec& b);
    void addToWorld(BodyRec& b);
    void rebuildBody(BodyRec& b);
    void applyParams(BodyRec& b);
    void flush();

    // ---- transforms in, the step, transforms out (PhysicsWorldStep.cpp)

    void push();
    void moveStandalone(ColliderRec& c, const Pose& p);
    static bool moves(const ColliderRec& c, const Pose& p) {
        return !(p == c.lastPose) && physics::finite(p.pos) && physics::finite(p.rot);
    }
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
    void pushBody(BodyRec& b);
    static void onPreTick(btDynamicsWorld* w, btScalar);
    static void onTick(btDynamicsWorld* w, btScalar);
    void step(float dt);
    void pull();

    // ---- swept moves (PhysicsWorldSweeps.cpp)

    struct Blocked {
        float fraction = 1;          // of the move, for the swept (shrunk) shapes
        btVector3 normal{0, 0, 0};
        float shrink = 0;            // of the shape that was stopped
        const btCollisionObject* object = nullptr;
    };
    struct SweepProbe;  // what stands in a sweep's way
    void moveDirectly(BodyRec& b, const Pose& target);
    Blocked sweepOnce(BodyRec& b, const btVector3& from, const btVector3& to, const btQuaternion& rot, bool bodiesToo);
    bool overlapsAt(btRigidBody& body, const btCollisionObject& other, const btTransform& pose);
    float touchingDistance(BodyRec& b, const btVector3& start, const btVector3& dir, const btQuaternion& rot,
                           float limit, const Blocked& hit);
    btVector3 sweepMove(BodyRec& b, btVector3 pos, const btVector3& target, const btQuaternion& rot);
    void stopFastBodies();

    // ---- contacts (PhysicsWorldContacts.cpp)

    void collectContacts();
    void noteContact(const btCollisionObject* self, const btCollisionObject* other, const btManifoldPoint& pt, int otherIndex);
    void deliverContacts();

    // ---- triggers (PhysicsWorldTriggers.cpp)

    // What overlaps a trigger (or a query's sphere): colliders, once each, in the order found.
    struct OverlapProbe : btCollisionWorld::ContactResultCallback {
        const Impl& impl;
        const btCollisionObject* self;
        const ColliderRec* selfRec;  // a trigger asking; null for a sphere query
        std::vector<ColliderRec*> found;
        OverlapProbe(const Impl& i, const btCollisionObject* s, const ColliderRec* r) : impl(i), self(s), selfRec(r) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override;
    };
    const std::vector<ColliderRec*>& triggers() {
        if (triggersStale) {
            triggersStale = false;
            compactColliders();
            triggerList.clear();
            for (ColliderRec* c : colliderList)
                if (c->isTrigger && c->own) triggerList.push_back(c);
        }
        return triggerList;
    }
    void detectTriggers();
    void deliverTrigger(const TriggerPair& p, bool enter);
    void callTrigger(const Ref<GameObject>& to, const Ref<GameObject>& other, bool enter);

    // ---- queries (PhysicsWorldQueries.cpp)

    struct RayProbe;  // the hits along a ray, refined
    btTransform shapeFrame(const ColliderRec& rec) const;
    std::vector<RaycastHit> cast(const Vec3& origin, const Vec3& dir, float a, float b, bool all,
                                 const btCollisionObject* only = nullptr);
    const btCollisionObject* simObject(const Collider* c) const;
    RaycastHit refine(const Vec3& origin, const Vec3& dir, float length, const RaycastHit& coarse);
    static bool usableRay(const Vec3& origin, const Vec3& direction, float maxDistance, Vec3& dir);
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit);
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance);
    std::vector<GameObject*> overlapSphere(const Vec3& center, float radius);
};

}  // namespace ts
