// The first-person player and weapon.
#include "platform/kits/FirstPerson.h"

#include "platform/anim/AnimationController.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/kits/CursorLock.h"
#include "platform/kits/KitHooks.h"
#include "platform/kits/Projectile.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"

#include <algorithm>

namespace ts {

// Runs a first-person player and its ray weapon. Each frame the player takes a pending bite, then
// turns and walks from the input axes, while the weapon ends a due reload and fires as long as its
// button is held. The two meet through the object tree: the weapon climbs its parents to find the
// player and holds fire once that player is dead. Health changes and death go out through the
// KitHooks service where hooks are set. Health starts at 0 and is filled in awake, so that has to
// run before damage or healing.
TS_REGISTER(FirstPersonPlayer, Component) {
    ops("ApplyDamage", &FirstPersonPlayer::ApplyDamage);
    ops("Heal", &FirstPersonPlayer::Heal);
}

TS_REGISTER(FirstPersonWeapon, Component) { ops("Fire", &FirstPersonWeapon::Fire); }

namespace {
// The kit's hooks, when the game has wired any.
KitHooks* hooks(World& w) { return w.findService<KitHooks>(); }
// Game time adds up frame steps in floating point; keep whole-frame intervals whole.
constexpr double kTimeSlack = 1e-6;
}  // namespace

// ---- FirstPersonPlayer

void FirstPersonPlayer::describe(Fields& f) {
    f("MaxHealth", MaxHealth);
    f("WalkSpeed", WalkSpeed);
    f("LookSpeed", LookSpeed);
    f("PitchLimit", PitchLimit);
    f("EyeHeight", EyeHeight);
    f("Radius", Radius);
    f("BiteDamage", BiteDamage);
    f("Head", Head);
    f("AutoWeapon", AutoWeapon);
    f.state("health", health_);
    f.state("dead", dead_);
}

void FirstPersonPlayer::awake() {
    health_ = MaxHealth;
    if (!Head) {
        GameObject* head = nullptr;
        // A camera on the player's own object is passed over. look() replaces the head's whole
        // local rotation, which there would wipe out the turn it has just given the body.
        if (Camera* cam = gameObject().getComponentInChildren<Camera>(true); cam && &cam->gameObject() != &gameObject())
            head = &cam->gameObject();
        if (!head) {
            head = world().createObject("Head", &gameObject());
            head->transform().setLocalPosition(Vec3(0, EyeHeight, 0));
            head->addComponent<Camera>()->depth = 10;
            head->addComponent<AudioListener>();
        }
        Head = head;
    }
    if (AutoWeapon && !gameObject().getComponentInChildren<FirstPersonWeapon>(true)) {
        Head->addComponent<FirstPersonWeapon>();
        Head->addComponent<AudioSource>();
    }
}

void FirstPersonPlayer::report() {
    if (auto* h = hooks(world()); h && h->reportHealth) h->reportHealth(healthFraction());
}

void FirstPersonPlayer::die() {
    dead_ = true;
    setCursorLock(world(), false);
    if (auto* h = hooks(world()); h && h->reportDeath) h->reportDeath();
}

void FirstPersonPlayer::takeDamage(int amount) {
    if (dead_) return;
    if (auto* h = hooks(world()); h && h->playerMayBeHurt && !h->playerMayBeHurt()) return;
    health_ -= amount;
    // Sent before die(), so the game gets the last fraction ahead of the death. Health is not
    // clamped here: 20 left of 100, less a bite of 40, reports -0.2.
    report();
    if (health_ <= 0) die();
}

void FirstPersonPlayer::heal(int amount) {
    if (dead_ || amount <= 0) return;
    health_ = std::min(MaxHealth, health_ + amount);
    report();
}

void FirstPersonPlayer::look(const Vec2& delta, float dt) {
    transform().rotateLocal(math::kUp, delta.x * LookSpeed * dt);
    // The pitch is accumulated in its own field so that it can be clamped; a positive delta.y
    // lowers it. At a LookSpeed of 120, full deflection for 0.1 seconds moves it by 12 degrees.
    pitch_ = math::clamp(pitch_ - delta.y * LookSpeed * dt, -PitchLimit, PitchLimit);
    if (GameObject* h = Head.get()) h->transform().setLocalEulerAngles(Vec3(pitch_, 0, 0));
}

void FirstPersonPlayer::walk(const Vec2& move, float dt) {
    Transform& t = transform();
    Vec3 fwd = t.forward();
    fwd.y = 0;
    // Flattening keeps a tilted body from walking into the air or the ground. A body facing
    // straight up or down leaves almost no length to normalize, so the world's forward stands in.
    fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : math::kForward;
    Vec3 right(fwd.z, 0, -fwd.x);
    // Only long input is shortened: a diagonal (1, 1) walks no faster than straight ahead, while a
    // half-pushed stick still gives half speed.
    Vec2 m = glm::length(move) > 1 ? glm::normalize(move) : move;
    Vec3 step = (right * m.x + fwd * m.y) * (WalkSpeed * dt);
    float len = glm::length(step);
    auto& physics = world().service<PhysicsWorld>();
    const GameObject* self = &gameObject().root();
    if (len > 1e-6f) {
        // Walls stop the step; a body's own colliders do not.
        Vec3 chest = t.position() + math::kUp * (EyeHeight * 0.5f);
        // The loop stops at the first collider that is not the player's own, so it relies on the
        // hits coming nearest first.
        for (const RaycastHit& h : physics.raycastAll(chest, step / len, len + Radius)) {
            if (&h.object->root() == self) continue;
            // With a Radius of 0.4 and a wall 0.45 away, a step of 0.1 is cut to 0.05. Closer than
            // the radius, the step becomes 0 and never turns backwards.
            float allowed = std::max(0.f, h.distance - Radius);
            step = step / len * allowed;
            break;
        }
        t.setPosition(t.position() + step);
    }
    // Stand on the ground below (steps up to a third of the eye height).
    Vec3 from = t.position() + math::kUp * (EyeHeight / 3);
    // At an EyeHeight of 1.6 the ray starts about 0.53 above the feet and ends about 1.07 below
    // them. With no ground in that stretch the height stays as it is.
    for (const RaycastHit& h : physics.raycastAll(from, -math::kUp, EyeHeight)) {
        if (&h.object->root() == self) continue;
        Vec3 p = t.position();
        p.y = h.point.y;
        t.setPosition(p);
        break;
    }
}

void FirstPersonPlayer::update() {
    if (dead_) return;
    if (auto* h = hooks(world()); h && h->consumeBite && h->consumeBite()) takeDamage(BiteDamage);
    // The bite may just have killed the player, and die() has freed the cursor; going on would
    // lock it again. Bites are taken before this check, so they count even while time is stopped.
    if (dead_ || world().time().timeScale == 0) return;
    auto& input = world().service<Input>();
    // Repeated on every live frame, so a menu that frees the cursor keeps it free only while
    // timeScale is 0.
    setCursorLock(world(), true);
    float dt = world().time().deltaTime;
    look(Vec2(input.getAxis("Mouse X"), input.getAxis("Mouse Y")), dt);
    walk(Vec2(input.getAxis("Horizontal"), input.getAxis("Vertical")), dt);
}

// ---- FirstPersonWeapon

void FirstPersonWeapon::describe(Fields& f) {
    f("FireInterval", FireInterval);
    f("Ammo", Ammo);
    f("AmmoMax", AmmoMax);
    f("ReloadTime", ReloadTime);
    f("Range", Range);
    f("Damage", Damage);
    f("ImpactEffect", ImpactEffect);
    f("FireButton", FireButton);
    f("ShotClip", ShotClip);
    f.state("reloading", reloading_);
    f.state("hits", hits_);
}

float FirstPersonWeapon::reloadProgress() const {
    if (!reloading_ || ReloadTime <= 0) return 0;
    // The share of the reload still to come, falling from 1 to 0: half a second into 1.5 seconds
    // it is about 0.67.
    return math::clamp01(static_cast<float>((reloadEnds_ - world().time().time) / ReloadTime));
}

void FirstPersonWeapon::update() {
    World& w = world();
    if (reloading_ && w.time().time >= reloadEnds_ - kTimeSlack) {
        reloading_ = false;
        Ammo = AmmoMax;
    }
    // Fires on the button while its player lives and the game runs.
    FirstPersonPlayer* player = nullptr;
    for (GameObject* o = &gameObject(); o && !player; o = o->parent()) player = o->getComponent<FirstPersonPlayer>();
    bool firing = false;
    if (player && !player->dead() && w.time().timeScale != 0 && w.service<Input>().getButton(FireButton))
        firing = fire();
    // True only on frames when a shot left, so it drops between shots even with the button held
    // down.
    if (auto* anim = getComponent<AnimationController>()) anim->setBool("Fire", firing);
}

bool FirstPersonWeapon::fire() {
    World& w = world();
    double now = w.time().time;
    // fire() can also be called from outside update(), so it completes a due reload itself instead
    // of waiting for the next frame.
    if (reloading_) {
        if (now < reloadEnds_ - kTimeSlack) return false;
        reloading_ = false;
        Ammo = AmmoMax;
    }
    if (now < nextShot_ - kTimeSlack || Ammo <= 0) return false;
    // Counted from this shot's own time, so the real spacing rounds up to whole frames: 0.15
    // seconds at 0.1-second frames gives a shot every 0.2.
    nextShot_ = now + FireInterval;
    if (--Ammo <= 0) {
        reloading_ = true;
        reloadEnds_ = now + ReloadTime;
    }
    if (auto* audio = getComponent<AudioSource>(); audio && !ShotClip.empty()) audio->PlayOneShot(ShotClip);

    const Transform& t = transform();
    const GameObject* self = &gameObject().root();
    for (const RaycastHit& h : w.service<PhysicsWorld>().raycastAll(t.position(), t.forward(), Range)) {
        if (&h.object->root() == self) continue;
        ++hits_;
        // Held as a Ref because the hook below may end the object; the damage message is then
        // skipped, but the impact effect still appears.
        Ref<GameObject> hit(h.object);
        // The enemy's own health first (the game logs and hands it one hit), then the kit's
        // own handling: the damage pack and the impact.
        if (auto* k = hooks(w); k && k->hitDamageable) k->hitDamageable(*h.object);
        if (GameObject* o = hit.get())
            w.sendMessage(Projectile::damageReceiver(*o), "ApplyDamage",
                          DamagePack{Damage, Ref<GameObject>(&gameObject().root())});
        if (GameObject* fx = ImpactEffect.get()) w.instantiate(*fx, h.point, math::lookRotation(h.normal, math::kUp));
        break;
    }
    return true;
}

}  // namespace ts
