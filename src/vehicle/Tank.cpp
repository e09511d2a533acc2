// Tank: creation and start, the per-frame tilt damage and bite hand-off, driving, aiming,
// firing and the two ways of taking damage.
#include "vehicle/Tank.h"

#include "battle/BattleFlow.h"
#include "battle/GameController.h"
#include "enemies/EnemyNavMeshMovement.h"
#include "enemies/PlayerHits.h"
#include "platform/anim/AnimationController.h"
#include "platform/core/World.h"

#include <cmath>

using namespace ts;

namespace {

constexpr int kBodyChild = 2;      // the vehicle's animation controller sits on its third child
constexpr float kWalkBox = 0.03f;  // half edge of the box a Move step must leave to count as walking
constexpr int kBiteDamage = 40;
constexpr int kTiltDamage = 3;  // per frame while tilted
constexpr float kHitClearDelay = 0.2f;
constexpr float kGunGate = 3;  // degrees of turret error under which the gun follows a point

// Whether the battle lets the player be hurt now: once it runs, until it is won or over
// (with no battle, always). The enemy tanks fire only then too.
bool playerExposed(const World& w) {
    const BattleFlow* flow = BattleFlow::find(w);
    return !flow || flow->playerCanBeHurt();
}

// Per axis: weight * angle + (1 - weight) * start angle.
Vec3 weighted(const Vec3& weight, float angle, const Vec3& start) {
    return weight * angle + (Vec3(1) - weight) * start;
}

}  // namespace

TS_REGISTER(Tank, DamageBase) {
    // Both forms under the one name: a call with an index fires that weapon.
    ops("FireWeapon", static_cast<void (Tank::*)()>(&Tank::FireWeapon));
    ops("FireWeapon", static_cast<void (Tank::*)(int)>(&Tank::FireWeapon));
    ops("Firedisable", &Tank::Firedisable);
    ops("SwitchWeapon", &Tank::SwitchWeapon);
    ops("ApplyDamage", &Tank::ApplyDamage);
    ops("ApplyPlayerDamage", &Tank::ApplyPlayerDamage);
    ops("Hitfalse", &Tank::Hitfalse);
}

void Tank::describe(Fields& f) {
    DamageBase::describe(f);
    f("Turret", Turret);
    f("MainGun", MainGun);
    f("TurretBaseAxis", TurretBaseAxis);
    f("MainGunBaseAxis", MainGunBaseAxis);
    f("TurretSpeed", TurretSpeed);
    f("TankSpeed", TankSpeed);
    f("TurnSpeed", TurnSpeed);
    f("MaingunMinTurnX", MaingunMinTurnX);
    f("MaingunMaxTurnX", MaingunMaxTurnX);
    f("MaingunMinTurnY", MaingunMinTurnY);
    f("MaingunMaxTurnY", MaingunMaxTurnY);
    f("FlipRatio", FlipRatio);
    f.state("rotationX", rotationX);
    f.state("rotationY", rotationY);
    f.state("turrentEulerAngle", turrentEulerAngle);
    f.state("maingunEulerAngle", maingunEulerAngle);
    f.state("track", track);
    f.state("audioSource", audioSource);
    f.state("positionTemp", positionTemp);
    f.state("previoustransform", previoustransform);
    f("weapon", weapon);
    f("LatestHit", LatestHit);
    f("AimingAngle", AimingAngle);
}

// ---- life cycle

void Tank::awake() {
    GameObject& self = gameObject();
    track = self.getComponentInChildren<TrackAnimation>();
    audioSource = self.getComponent<AudioSource>();
    weapon = self.getComponentInChildren<WeaponController>();
}

void Tank::start() {
    if (Turret) turrentEulerAngle = Turret->transform().localEulerAngles();
    if (MainGun) maingunEulerAngle = MainGun->transform().localEulerAngles();
}

void Tank::update() {
    // Tilt wears the vehicle down as the game's time goes: a frame of a paused game costs nothing.
    if (tilted() && !armourHeld() && world().time().deltaTime > 0) {
        // The health report follows every loss of hit points, so that the battle sees a
        // death by tilt as it sees one by bites.
        int before = HP;
        applyDamage(kTiltDamage);
        if (HP != before) reportHealth();
    }
    // The bite flag is one for the whole class: only the player's vehicle takes it, so enemy
    // tanks in the same battle never soak up the bites meant for the player.
    if (EnemyNavMeshMovement::ApplyDamageToPlayer && gameObject().tag == "Player") {
        world().log().write("damage done");
        EnemyNavMeshMovement::ApplyDamageToPlayer = false;
        ApplyPlayerDamage(kBiteDamage);
    }
}

// ---- driving

bool Tank::tilted() const { return glm::dot(transform().up(), math::kUp) < FlipRatio; }

void Tank::Move(Vec2 moveVector) {
    if (tilted()) return;
    Transform& t = transform();
    float dt = world().time().deltaTime;
    positionTemp = t.position();
    // Positive steering turns towards the vehicle's right: clockwise seen from above.
    t.rotateLocal(math::kUp, moveVector.x * TurnSpeed * dt);
    Vec3 position = t.position() + t.forward() * (moveVector.y * TankSpeed * dt);
    t.setPosition(position);

    bool walking = false;
    for (int i = 0; i < 3; ++i)
        if (position[i] >= previoustransform[i] + kWalkBox || position[i] <= previoustransform[i] - kWalkBox)
            walking = true;
    setBody("Walk", walking);
    previoustransform = position;
    engineSound();
}

void Tank::MoveTo(GameObject& navigator) {
    if (tilted()) return;
    Transform& t = transform();
    float dt = world().time().deltaTime;
    Vec3 current = t.eulerAngles();
    Quat desired = math::euler(current.x, navigator.transform().eulerAngles().y, current.z);
    t.setRotation(math::lerp(t.rotation(), desired, TurnSpeed * 0.1f * dt));

    positionTemp = t.position();
    Vec3 position = positionTemp + t.forward() * (TankSpeed * dt);
    t.setPosition(position);
    setBody("Walk", math::sqrDistance(position, previoustransform) >= 1e-10f);
    previoustransform = position;
    if (track) track->moveTrack(Vec2(1, 0));
    engineSound();
}

void Tank::engineSound() {
    if (!audioSource) return;
    float moved = glm::length(transform().position() - positionTemp);
    audioSource->pitch = math::clamp(moved * 100, 1, 2);
    audioSource->spatialBlend = 1;
}

// ---- aiming

void Tank::Aim(Vec2 aimVector) {
    float step = TurretSpeed * world().time().deltaTime * 2;
    if (Turret) {
        rotationY = math::clamp(rotationY + aimVector.x * step, MaingunMinTurnY, MaingunMaxTurnY);
        Turret->transform().setLocalEulerAngles(weighted(TurretBaseAxis, rotationY, turrentEulerAngle));
    }
    if (MainGun) {
        rotationX = math::clamp(rotationX + aimVector.y * step, MaingunMinTurnX, MaingunMaxTurnX);
        // Subtracted: a negative turn about the local x axis raises the muzzle.
        MainGun->transform().setLocalEulerAngles(maingunEulerAngle - MainGunBaseAxis * rotationX);
    }
}

void Tank::Aim(const Vec3& target) {
    float factor = TurretSpeed * world().time().deltaTime * 0.1f;
    float turretError = 0;
    if (Turret) {
        Transform& tt = Turret->transform();
        Vec3 dir = tt.pointInParentSpace(target) - tt.localPosition();
        float yaw = math::eulerAngles(math::lookRotation(dir, math::kUp)).y;
        Quat desired = math::euler(weighted(TurretBaseAxis, yaw, turrentEulerAngle));
        tt.setLocalRotation(math::lerp(tt.localRotation(), desired, factor));
        turretError = math::angle(tt.localRotation(), desired);
    }
    float gunError = 0;
    if (turretError < kGunGate && MainGun) {
        Transform& gt = MainGun->transform();
        Vec3 q = gt.pointInParentSpace(target);
        Vec3 pivot = gt.localPosition();
        float h = glm::length(Vec2(q.x, q.z) - Vec2(pivot.x, pivot.z));
        // Straight above or below the pivot the gun keeps its start angles; atan(0 / 0)
        // would otherwise give NaN and wreck the gun's rotation.
        float a = h == 0 ? 0 : std::atan(h / q.y) * kRad2Deg;
        if (target.y < gt.position().y) a = -a;
        Quat desired = math::euler(MainGunBaseAxis * a + maingunEulerAngle);
        gt.setLocalRotation(math::lerp(gt.localRotation(), desired, factor));
        gunError = math::angle(gt.localRotation(), desired);
    }
    AimingAngle = turretError + gunError;
}

// ---- weapons and damage

void Tank::FireWeapon() {
    if (!weapon) return;
    weapon->fireCurrent();
    setBody("Fire", true);
}

void Tank::Firedisable() { setBody("Fire", false); }

// The AI driver's trigger. While the battle waits for the player to start it, the enemy
// tanks aim but hold their fire: the player's vehicle stands where the scene put it and
// cannot answer; once the battle is won they hold it too.
void Tank::fireWeapon() {
    if (!playerExposed(world())) return;
    FireWeapon();
}

void Tank::FireWeapon(int index) {
    if (weapon) weapon->fireByIndex(index);
}

void Tank::SwitchWeapon() {
    if (weapon) weapon->switchWeapon();
}

bool Tank::armourHeld() const { return gameObject().tag == "Player" && !playerExposed(world()); }

void Tank::ApplyDamage(DamagePack pack) {
    if (HP < 0 || armourHeld()) return;
    LatestHit = pack.Owner;
    world().log().write("Damage ");
    setBody("Hit", true);
    invoke("Hitfalse", kHitClearDelay);
    HP -= pack.Damage;
    if (ownedByPlayer(pack.Owner.get()) && gameObject().tag != "Player") world().service<PlayerHits>().noteHit(HP <= 0);
    reportHealth();
    if (HP <= 0) death();
}

void Tank::ApplyPlayerDamage(int damage) {
    if (HP < 0 || armourHeld()) return;
    world().log().write("Damage ");
    setBody("Hit", true);
    GameController::_instance->HitSound->Play();
    invoke("Hitfalse", kHitClearDelay);
    HP -= damage;
    reportHealth();
    if (HP <= 0) death();
}

void Tank::Hitfalse() { setBody("Hit", false); }

void Tank::reportHealth() {
    if (gameObject().tag != "Player") return;
    GameController& gc = *GameController::_instance;
    gc.UpdateHealth(static_cast<float>(HP) / static_cast<float>(gc.ThisPlayerHealth));
}

void Tank::setBody(const char* parameter, bool value) {
    AnimationController::setBoolOnChild(gameObject(), kBodyChild, parameter, value);
}
