// PhysicsWorld around the step: the transforms game code changed pushed in (shapes rebuilt,
// geometry that moved following its object, bodies moved or re-parametered), the fixed
// sub-steps with their callbacks, and the bodies' poses and velocities pulled back out.
#include "platform/physics/PhysicsWorldImpl.h"

#include "platform/core/JobSystem.h"

namespace ts {

using namespace physics;

void PhysicsWorld::Impl::push() {
    flush();
    compactColliders();
    // One pass over every collider, so that a crowd of moving ones is read once a frame
    // (the reading split over the job system): a changed shape is rebuilt (where its
    // object now is) by the flush below; geometry of its own that moved follows its
    // transform now, in registration order.
    const std::size_t n = colliderList.size();
    seen.resize(n);
    JobSystem::instance().crowdFor(n, n, kColliderGrain, [&](std::size_t b, std::size_t e, int) {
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

void PhysicsWorld::Impl::moveStandalone(ColliderRec& c, const Pose& p) {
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

void PhysicsWorld::Impl::pushBody(BodyRec& b) {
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
                world.log().write("Rigidbody on " + b.object->path() +
                                  ": its pose is not finite; the body keeps its last one");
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

void PhysicsWorld::Impl::onPreTick(btDynamicsWorld* w, btScalar) {
    for (BodyRec* b : static_cast<Impl*>(w->getWorldUserInfo())->bodyList)
        if (b->inWorld) b->before = b->body->getWorldTransform().getOrigin();
}

void PhysicsWorld::Impl::onTick(btDynamicsWorld* w, btScalar) {
    auto* self = static_cast<Impl*>(w->getWorldUserInfo());
    self->stopFastBodies();
    self->contacts.collect(self->dispatcher);
}

void PhysicsWorld::Impl::step(float dt) {
    const int subSteps = dt > 0 ? dyn.stepSimulation(dt, kMaxSubSteps, kFixedStep) : 0;
    if (subSteps == 0)
        for (ColliderRec* c : movedBeforeStep)
            if (c->own) dyn.updateSingleAabb(c->own.get());
    movedBeforeStep.clear();
}

void PhysicsWorld::Impl::pull() {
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
    for (ColliderRec* c : triggers.placed()) {
        Pose p = worldPose(*c->object);
        if (p == c->lastPose || !finite(p.pos) || !finite(p.rot)) continue;
        c->lastPose = p;
        c->own->setWorldTransform(colliderTransform(p, c->center));
        dyn.updateSingleAabb(c->own.get());
    }
}

}  // namespace ts
