// PhysicsWorld's inside, shared by the files that implement it, one concern a file: the
// service and its registry (PhysicsWorld.cpp), shapes and bodies (PhysicsWorldShapes.cpp),
// the transforms in and out around the step (PhysicsWorldStep.cpp), swept moves
// (PhysicsWorldSweeps.cpp) and queries (PhysicsWorldQueries.cpp); the records it keeps
// (PhysicsRecords.h), and the triggers and the contacts, each a type with its own state
// (PhysicsTriggers.h, PhysicsContacts.h). Private to physics/: the simulation library's
// headers go no further than this folder.
#pragma once

#include "platform/physics/CrowdBroadphase.h"
#include "platform/physics/CrowdDynamicsWorld.h"
#include "platform/physics/PhysicsContacts.h"
#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/PhysicsTriggers.h"
#include "platform/physics/PhysicsWorld.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace ts {

struct PhysicsWorld::Impl {
    using ColliderRec = physics::ColliderRec;
    using BodyRec = physics::BodyRec;
    using Pose = physics::Pose;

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
    physics::Triggers triggers{world, colliderList};
    physics::Contacts contacts{world};

    explicit Impl(World& w);
    ~Impl();

    // ---- lookup (PhysicsWorld.cpp)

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
        return btTransform(physics::toBt(objectPose.rot),
                           physics::toBt(objectPose.pos + objectPose.rot * scaledCenter));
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
        float fraction = 1;  // of the move, for the swept (shrunk) shapes
        btVector3 normal{0, 0, 0};
        float shrink = 0;  // of the shape that was stopped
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
