// AIDriver: patrol, target search, driving, aiming and firing in bursts.
#include "platform/kits/AIDriver.h"

#include "platform/core/World.h"
#include "platform/kits/GameHooks.h"
#include "platform/kits/Navigator.h"
#include "platform/kits/WeaponController.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshService.h"
#include "platform/physics/PhysicsWorld.h"

#include <cmath>
#include <limits>

namespace ts {

// Each frame the driver either wanders between random points or hunts the nearest object carrying
// one of its target tags. It never steers straight at a point: it sends a separate navigator
// object along the nav mesh and has the vehicle move to that object. start() creates the
// navigator, and update() then picks the target and runs either patrol() or chase() followed by
// fireStep(). chase() must come first, because it sets the sees_ flag that fireStep() reads.
TS_REGISTER(AIDriver, Component) {}

namespace {
constexpr float kPutBackDistance = 1;    // a navigator farther than this from the vehicle is put back
constexpr float kReplanDistance = 0.5f;  // a destination moved less than this keeps its path
}  // namespace

void AIDriver::describe(Fields& f) {
    f("NavigatorTemplate", NavigatorTemplate);
    f("TargetTags", TargetTags);
    f("PatrolRange", PatrolRange);
    f("StopDistance", StopDistance);
    f("FireDistance", FireDistance);
    f("AroundDistance", AroundDistance);
    f("AimOffset", AimOffset);
    f("AimLimit", AimLimit);
    f("BurstTimeMin", BurstTimeMin);
    f("BurstTimeMax", BurstTimeMax);
    f("BurstPauseMin", BurstPauseMin);
    f("BurstPauseMax", BurstPauseMax);
    f("SwitchChance", SwitchChance);
    f("EyeHeight", EyeHeight);
    f("PatrolTimeout", PatrolTimeout);
    f.state("target", target_);
    f.state("navigator", navigator_);
    f.state("patrolPoint", patrolPoint_);
    f.state("seesTarget", sees_);
}

DrivableVehicle* AIDriver::vehicle() const { return dynamic_cast<DrivableVehicle*>(vehicle_.get()); }

// Null when the navigator is gone or has no agent, so callers test the result.
NavAgent* AIDriver::agent() const {
    GameObject* n = navigator_.get();
    return n ? n->getComponent<NavAgent>() : nullptr;
}

// Takes the first drivable component on this object; with none, start() makes no navigator and
// update() does nothing.
void AIDriver::awake() {
    for (auto& c : gameObject().components())
        if (dynamic_cast<DrivableVehicle*>(c.get())) {
            vehicle_ = c.get();
            break;
        }
}

void AIDriver::start() {
    DrivableVehicle* v = vehicle();
    if (!v) return;
    if (WeaponController* w = v->weaponController()) w->setTargetTags(TargetTags);

    World& w = world();
    const Vec3 at = transform().position();
    GameObject* nav = nullptr;
    if (GameObject* tmpl = NavigatorTemplate.get()) {
        nav = w.instantiate(*tmpl, at, transform().rotation());
    } else {
        nav = w.createObject(gameObject().name + " Navigator");
        nav->transform().setPosition(at);
        nav->transform().setRotation(transform().rotation());
    }
    // A template may bring its own agent, whose radius and braking are kept; only the speed is
    // overwritten, to match the vehicle's.
    NavAgent* a = nav->getComponent<NavAgent>();
    if (!a) {
        a = nav->addComponent<NavAgent>();
        a->radius = 0.3f;
        a->autoBraking = false;
    }
    a->setSpeed(v->speed());
    Navigator* n = nav->getComponent<Navigator>();
    if (!n) n = nav->addComponent<Navigator>();
    n->setOwner(this);
    navigator_ = nav;
}

// Nearest wins, and squared distances are enough to compare. On a tie the first one found stays,
// so an object met under two tags does no harm.
GameObject* AIDriver::findTarget() const {
    const GameObject* self = &gameObject().root();
    const Vec3 at = transform().position();
    GameObject* best = nullptr;
    float bestDist = std::numeric_limits<float>::max();
    for (const std::string& tag : TargetTags)
        world().forEachWithTag(tag, [&](GameObject& o) {
            // Comparing roots rules out every tagged part of the driver's own hierarchy, not just
            // this object.
            if (&o.root() == self) return;
            float d = math::sqrDistance(o.transform().position(), at);
            if (d < bestDist) {
                bestDist = d;
                best = &o;
            }
        });
    return best;
}

// Seen: within the fire distance, with nothing solid between the driver's eye and the target.
bool AIDriver::canSee(GameObject& target) const {
    const Vec3 eye = transform().position() + math::kUp * EyeHeight;
    const Vec3 goal = target.transform().position() + math::kUp * 0.5f;
    Vec3 to = goal - eye;
    float dist = glm::length(to);
    if (math::distance(transform().position(), target.transform().position()) > FireDistance) return false;
    // Eye and goal practically coincide; dividing by this length would give no usable ray
    // direction.
    if (dist < 1e-3f) return true;
    const GameObject* self = &gameObject().root();
    const GameObject* other = &target.root();
    for (const RaycastHit& h : world().service<PhysicsWorld>().raycastAll(eye, to / dist, dist)) {
        const GameObject* r = &h.object->root();
        // The ray starts at the driver itself, so its own colliders and its navigator must not
        // count as cover. The first other hit decides, which relies on hits coming nearest first.
        if (r == self || (navigator_ && r == navigator_.get())) continue;
        return r == other;
    }
    return true;
}

// A point on the mesh within `radius` of `around` (on the ground), trying a few spots; when
// none is on the mesh, the last one tried - the navigator then goes as near as it can.
bool AIDriver::pickGroundPoint(const Vec3& around, float radius, Vec3& out) {
    auto& random = world().random();
    auto* mesh = world().findService<NavMeshService>();
    for (int attempt = 0; attempt < 8; ++attempt) {
        float angle = random.range(0.f, 6.2831853f);
        // The square root spreads points evenly over the disc instead of crowding the centre: a
        // random value of 0.25 gives half the radius, and that inner disc holds a quarter of the
        // area.
        float r = radius * std::sqrt(random.value());
        Vec3 p = around + Vec3(std::cos(angle) * r, 0, std::sin(angle) * r);
        if (!mesh) {
            out = p;
            return true;
        }
        Vec3 onMesh;
        if (mesh->samplePosition(p, onMesh)) {
            out = onMesh;
            return true;
        }
        out = p;
    }
    return true;
}

void AIDriver::driveTowards(const Vec3& point) {
    DrivableVehicle* v = vehicle();
    GameObject* nav = navigator_.get();
    if (!v || !nav) return;
    if (NavAgent* a = agent()) {
        // The destination is set again only without a path or after a real move, so calling this
        // every frame does not replan every frame.
        if (!a->hasPath() || math::flatDistance(a->destination(), point) > kReplanDistance) a->setDestination(point);
    }
    v->moveTo(*nav);
}

// Keeps the navigator from running away from a vehicle that is slow or stuck. The agent is warped
// where possible; the transform is set directly only if there is no agent or the warp fails.
void AIDriver::putBackNavigator() {
    GameObject* nav = navigator_.get();
    if (!nav) return;
    const Vec3 at = transform().position();
    if (math::distance(nav->transform().position(), at) <= kPutBackDistance) return;
    NavAgent* a = agent();
    if (!a || !a->warp(at)) nav->transform().setPosition(at);
}

void AIDriver::patrol(float dt) {
    const Vec3 at = transform().position();
    patrolAge_ += dt;
    // The timeout gives up on a point the vehicle cannot reach. New points are picked around the
    // current position, so the patrol drifts rather than circling its start.
    if (!hasPatrolPoint_ || math::flatDistance(at, patrolPoint_) <= StopDistance || patrolAge_ > PatrolTimeout) {
        hasPatrolPoint_ = pickGroundPoint(at, PatrolRange, patrolPoint_);
        patrolAge_ = 0;
    }
    if (hasPatrolPoint_) {
        if (math::flatDistance(at, patrolPoint_) > StopDistance) driveTowards(patrolPoint_);
        vehicle()->aim(patrolPoint_);
    }
    putBackNavigator();
}

void AIDriver::chase(GameObject& target, float /*dt*/) {
    const Vec3 at = transform().position();
    const Vec3 goal = target.transform().position();
    sees_ = canSee(target);
    // A new point around the target when there is none, the target left it behind, or it
    // was reached without a clear shot.
    bool reached = hasDrivePoint_ && math::flatDistance(at, drivePoint_) <= StopDistance;
    // The factor 1.5 leaves slack: with an AroundDistance of 10, a point is picked within 10 of
    // the target and dropped once the target is more than 15 from it.
    if (!hasDrivePoint_ || math::flatDistance(drivePoint_, goal) > AroundDistance * 1.5f || (reached && !sees_))
        hasDrivePoint_ = pickGroundPoint(goal, AroundDistance, drivePoint_);
    // With a clear view, being within half the fire distance of the drive point is near enough, so
    // no new move is ordered.
    bool holding = sees_ && hasDrivePoint_ && math::flatDistance(at, drivePoint_) <= FireDistance / 2;
    if (!holding && hasDrivePoint_) {
        driveTowards(drivePoint_);
        putBackNavigator();
    }
    // Drawn anew every frame, so the aim jitters around the target by up to AimOffset.
    Vec3 scatter = world().random().insideUnitSphere() * AimOffset;
    vehicle()->aim(goal + scatter);
}

// The pause runs down even without a shot, but a burst's remaining time stands still while the
// target is hidden or the aim is off, and resumes afterwards.
void AIDriver::fireStep(float dt) {
    if (pauseLeft_ > 0) pauseLeft_ -= dt;
    DrivableVehicle* v = vehicle();
    if (!sees_ || v->aimingAngle() >= AimLimit) return;
    if (burstLeft_ <= 0) {
        if (pauseLeft_ > 0) return;
        burstLeft_ = world().random().range(BurstTimeMin, BurstTimeMax);
        ++bursts_;
        // A percentage, rolled once per burst: 25 switches weapon before about one burst in four.
        if (world().random().range(0.f, 100.f) < SwitchChance)
            if (WeaponController* w = v->weaponController()) w->switchWeapon();
    }
    v->fireWeapon();
    // A burst of 0.5 s at 0.2 s a frame fires on three frames (0.3, 0.1, -0.1 left), then the
    // pause is drawn.
    burstLeft_ -= dt;
    if (burstLeft_ <= 0) pauseLeft_ = world().random().range(BurstPauseMin, BurstPauseMax);
}

void AIDriver::update() {
    DrivableVehicle* v = vehicle();
    if (!v) return;
    float dt = world().time().deltaTime;
    GameObject* t = target_.get();
    // A target is kept until it is destroyed or inactive, even if another comes nearer. Losing it
    // clears the drive point and sight, which belonged to the old target.
    if (t && !t->activeInHierarchy()) t = nullptr;
    if (!t) {
        target_.reset();
        hasDrivePoint_ = false;
        sees_ = false;
        t = findTarget();
        if (t) target_ = t;
    }
    if (!t) {
        patrol(dt);
        return;
    }
    chase(*t, dt);
    fireStep(dt);
}

}  // namespace ts
