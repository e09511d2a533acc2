// PhysicsWorld's shapes and bodies: a collider's Bullet shape built from its fields and scale
// (primitives with a shrunk copy for sweeps, meshes checked first), its place as static or
// moving geometry, a trigger, or a part of its rigid body's compound; bodies built, rebuilt
// and given their mass, damping and gravity; the flush that builds what registration asked.
#include "platform/physics/PhysicsWorldImpl.h"

#include <string>

namespace ts {

using namespace physics;

bool PhysicsWorld::Impl::buildShape(ColliderRec& rec, const ColliderShape& s, const Vec3& scale) {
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
        case ColliderShape::Kind::Mesh: return buildMesh(rec, s, scale);
    }
    return false;
}

bool PhysicsWorld::Impl::buildMesh(ColliderRec& rec, const ColliderShape& s, const Vec3& scale) {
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

// The collider's centre and rotation in its body's frame, from the local transforms in
// between (exactly repeatable while they do not change, whatever the body does).
Pose PhysicsWorld::Impl::relativePose(const ColliderRec& rec, const BodyRec& body) {
    Vec3 p = rec.key.center;
    Quat r(1, 0, 0, 0);
    for (const GameObject* o = rec.object; o && o != body.object; o = o->parent()) {
        const Transform& t = o->transform();
        p = t.localPosition() + t.localRotation() * (t.localScale() * p);
        r = t.localRotation() * r;
    }
    return {body.bodyScale * p, glm::normalize(r)};
}

void PhysicsWorld::Impl::detach(ColliderRec& rec) {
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
        if (rec.isTrigger) triggers.changed();
        if (auto* rb = btRigidBody::upcast(rec.own.get())) removeGeometry(*rb);
        else dyn.removeCollisionObject(rec.own.get());
        rec.own.reset();
    }
}

void PhysicsWorld::Impl::place(ColliderRec& rec) {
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
        triggers.changed();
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
void PhysicsWorld::Impl::addGeometry(btRigidBody& rb) {
    if (rb.isStaticObject()) rb.setActivationState(ISLAND_SLEEPING);
    dyn.btCollisionWorld::addCollisionObject(&rb, btBroadphaseProxy::StaticFilter,
                                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void PhysicsWorld::Impl::makeKinematic(btRigidBody& rb) {
    rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.forceActivationState(DISABLE_DEACTIVATION);
}

void PhysicsWorld::Impl::buildBody(BodyRec& b) {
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

void PhysicsWorld::Impl::removeFromWorld(BodyRec& b) {
    if (b.inWorld) dyn.removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::Impl::addToWorld(BodyRec& b) {
    if (b.children.empty()) dyn.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, 0);
    else dyn.addRigidBody(b.body.get());
    b.inWorld = true;
}

void PhysicsWorld::Impl::rebuildBody(BodyRec& b) {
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

void PhysicsWorld::Impl::applyParams(BodyRec& b) {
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
        if (inertia.x() <= 0 || inertia.y() <= 0 || inertia.z() <= 0)
            inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);
        rb.setCollisionFlags(rb.getCollisionFlags() &
                             ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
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

void PhysicsWorld::Impl::flush() {
    if (!pending) return;
    pending = false;
    compactColliders();
    for (BodyRec* b : bodyList)
        if (!b->built) buildBody(*b);
    for (ColliderRec* c : colliderList)
        if (c->dirty) place(*c);
    for (BodyRec* b : bodyList)
        if (b->rebuild) rebuildBody(*b);
    retired.clear();
}

}  // namespace ts
