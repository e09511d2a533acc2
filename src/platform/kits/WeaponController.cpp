// WeaponLauncher and WeaponController: shots, ammunition, reloads, the current weapon.
#include "platform/kits/WeaponController.h"

#include "platform/render/Effects.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/kits/ObjectPool.h"
#include "platform/kits/Projectile.h"
#include "platform/render/MeshRenderer.h"

#include <algorithm>

namespace ts {

// Fires pooled projectiles under limits of interval, ammunition and reload, and lets a controller
// choose which launcher of a list shoots. The controller's firing calls end in
// WeaponLauncher::fire, which compares game time with nextShotTime_ and reloadEnds_ before it
// takes a shot from the ObjectPool. The shot that uses up the ammunition starts the reload, which
// ends in fire or through LauncherClock, a per-world service that launchers join in awake and
// leave in onDestroy. The controller gathers its launchers once, on the first call that needs
// them, so firing and switching do not depend on its awake having run.
TS_REGISTER(WeaponLauncher, Component) { ops("Fire", &WeaponLauncher::Fire); }

TS_REGISTER(WeaponController, Component) {
    ops("FireCurrent", &WeaponController::FireCurrent);
    ops("FireByIndex", &WeaponController::FireByIndex);
    ops("SwitchWeapon", &WeaponController::SwitchWeapon);
}

// ---- WeaponLauncher

// Game time adds up frame steps in floating point; an interval that is a whole number of
// frames must not slip by one frame because of rounding.
constexpr double kTimeSlack = 1e-6;

void WeaponLauncher::describe(Fields& f) {
    f("FireInterval", FireInterval);
    f("Ammo", Ammo);
    f("AmmoMax", AmmoMax);
    f("ReloadTime", ReloadTime);
    f("Damage", Damage);
    f("ProjectileSpeed", ProjectileSpeed);
    f("ProjectileLifetime", ProjectileLifetime);
    f("ExplosionRadius", ExplosionRadius);
    f("Projectile", Projectile);
    f("Muzzle", Muzzle);
    f("TargetTags", TargetTags);
    f("Owner", Owner);
    f("ShotClip", ShotClip);
    f.state("reloading", reloading_);
    f.state("shotsFired", shotsFired_);
}

// Ends due reloads at the start of each frame (the physics phase), before any update.
class LauncherClock : public Service {
public:
    explicit LauncherClock(World&) {}
    void phase(Phase p) override {
        if (p != Phase::Physics) return;
        // Empty references go first, because the loop below dereferences each one unchecked.
        std::erase_if(launchers_, [](const Ref<WeaponLauncher>& r) { return r.empty(); });
        for (auto& r : launchers_) r->refreshReload();
    }
    void shutdown() override { launchers_.clear(); }
    void add(WeaponLauncher* l) { launchers_.emplace_back(l); }
    void remove(WeaponLauncher* l) {
        std::erase_if(launchers_, [&](const Ref<WeaponLauncher>& r) { return r.get() == l || r.empty(); });
    }

private:
    std::vector<Ref<WeaponLauncher>> launchers_;
};

void WeaponLauncher::awake() { world().service<LauncherClock>().add(this); }

void WeaponLauncher::onDestroy() {
    // findService may give null, and then there is no list to leave.
    if (auto* c = world().findService<LauncherClock>()) c->remove(this);
}

void WeaponLauncher::refreshReload() {
    if (reloading_ && world().time().time >= reloadEnds_ - kTimeSlack) finishReload();
}

void WeaponLauncher::finishReload() {
    reloading_ = false;
    Ammo = AmmoMax;
}

float WeaponLauncher::reloadProgress() const {
    if (!reloading_ || ReloadTime <= 0) return 0;
    double left = reloadEnds_ - world().time().time;
    // With a ReloadTime of 2 and 0.5 s left this gives 0.25. The clamp covers a reload whose time
    // has passed but which has not been ended yet.
    return std::clamp(static_cast<float>(left / ReloadTime), 0.f, 1.f);
}

GameObject* WeaponLauncher::owner() const {
    if (GameObject* o = Owner.get()) return o;
    return &gameObject().root();
}

// The shell used when no projectile template is set: a small glowing sphere.
static GameObject& builtInShell(World& w) {
    static Ref<GameObject> shell;  // one template per world, made on first use
    static const World* madeFor = nullptr;
    // The single slot remembers the last world that asked, so a call for another world, or a
    // template that is gone, makes a new one.
    if (!shell || madeFor != &w) {
        GameObject* t = w.createTemplateObject("Shell");
        auto* mr = t->addComponent<MeshRenderer>();
        // A glowing streak along its flight, long enough to follow by eye.
        mr->mesh = "sphere";
        mr->size = {0.28f, 0.28f, 1.6f};
        mr->color = {1.f, 0.85f, 0.4f, 1};
        mr->emissive = {1.f, 0.75f, 0.3f, 1};
        mr->castShadow = false;
        // fire launches a shot through this component; without it the shell would be taken from
        // the pool but never launched.
        t->addComponent<Projectile>();
        shell = t;
        madeFor = &w;
    }
    return *shell;
}

bool WeaponLauncher::fire() {
    World& w = world();
    double now = w.time().time;
    if (reloading_) {
        // A reload that is due ends here too, so a shot does not have to wait for the clock's next
        // pass.
        if (now < reloadEnds_ - kTimeSlack) return false;
        finishReload();
    }
    // nextShotTime_ starts far in the past, so the interval never holds back the first shot.
    if (now < nextShotTime_ - kTimeSlack || Ammo <= 0) return false;
    // Counted from this shot, not from when it was due, so waiting does not save up extra shots.
    nextShotTime_ = now + FireInterval;
    --Ammo;
    ++shotsFired_;

    const Transform& from = Muzzle ? Muzzle->transform() : transform();
    GameObject& shotTemplate = Projectile ? *Projectile : builtInShell(w);
    GameObject* shot = w.service<ObjectPool>().take(shotTemplate, from.position(), from.rotation());
    // The member named Projectile hides the class inside this method, hence the ts:: prefix.
    if (auto* p = shot->getComponent<ts::Projectile>()) {
        // The barrel: from the mount this launcher sits on (the gun's pivot) to the muzzle.
        float breech = 0;
        // Only the part along the barrel counts: a muzzle 3 units ahead of the mount and 1 above
        // it gives 3. Without a parent breech stays 0.
        if (const GameObject* mount = gameObject().parent())
            breech = glm::dot(from.position() - mount->transform().position(), from.forward());
        p->launch(DamagePack{Damage, Ref<GameObject>(owner())}, ProjectileSpeed, ProjectileLifetime, ExplosionRadius,
                  TargetTags, breech);
    }
    if (auto* audio = getComponent<AudioSource>(); audio && !ShotClip.empty()) audio->PlayOneShot(ShotClip);
    w.service<Effects>().spawnFlash(from.position(), ExplosionRadius > 0 ? 1.5f : 1.f);

    if (Ammo <= 0) {
        reloading_ = true;
        // A last shot at time 10 with a ReloadTime of 2 ends the reload at 12.
        reloadEnds_ = now + ReloadTime;
        // Without a reload time the refill happens within the same call, so no reload is ever seen
        // running.
        if (ReloadTime <= 0) finishReload();
    }
    return true;
}

// ---- WeaponController

void WeaponController::describe(Fields& f) {
    f("WeaponLists", WeaponLists);
    f("currentIndex", currentIndex);
    f("TargetTags", TargetTags);
}

void WeaponController::collectLaunchers() {
    if (collected_) return;
    // Set even when the scene filled the list, so the search runs at most once and launchers added
    // below this object later are not picked up.
    collected_ = true;
    if (!WeaponLists.empty()) return;
    // Starts at the children, so a launcher on the controller's own object is not gathered.
    for (auto& child : gameObject().children())
        for (WeaponLauncher* l : child->getComponentsInChildren<WeaponLauncher>(true)) WeaponLists.emplace_back(l);
}

void WeaponController::awake() { collectLaunchers(); }

void WeaponController::start() {
    // An empty list here leaves each launcher the tags it was set up with.
    if (!TargetTags.empty()) setTargetTags(TargetTags);
    showCurrent();
}

void WeaponController::setTargetTags(const std::vector<std::string>& tags) {
    collectLaunchers();
    TargetTags = tags;
    for (auto& l : WeaponLists)
        if (WeaponLauncher* p = l.get()) p->TargetTags = tags;
}

WeaponLauncher* WeaponController::currentWeapon() const {
    // fireByIndex stores whatever index it is given, so this check is what makes one outside the
    // list fire nothing.
    if (currentIndex < 0 || currentIndex >= static_cast<int>(WeaponLists.size())) return nullptr;
    return WeaponLists[static_cast<std::size_t>(currentIndex)].get();
}

void WeaponController::showCurrent() {
    collectLaunchers();
    // The launcher components only: the objects they sit on may carry the vehicle's parts.
    for (std::size_t i = 0; i < WeaponLists.size(); ++i)
        if (WeaponLauncher* l = WeaponLists[i].get()) l->setEnabled(static_cast<int>(i) == currentIndex);
}

void WeaponController::fireCurrent() {
    collectLaunchers();
    if (WeaponLauncher* l = currentWeapon()) l->fire();
}

void WeaponController::fireByIndex(int index) {
    collectLaunchers();
    int previous = currentIndex;
    currentIndex = index;
    // An index without a launcher still becomes current, but showCurrent is skipped, so the
    // launcher enabled before stays enabled.
    if (currentIndex != previous && currentWeapon()) showCurrent();
    fireCurrent();
}

void WeaponController::switchWeapon() {
    collectLaunchers();
    ++currentIndex;
    // With three launchers, 2 goes to 3 and wraps to 0. An index left far past the end also lands
    // on 0, and so does an empty list. Empty entries are not skipped.
    if (currentIndex >= static_cast<int>(WeaponLists.size())) currentIndex = 0;
    showCurrent();
}

}  // namespace ts
