// HumanPilot: looking round, the late and wandering aim, the trigger on the reticle's colour,
// and driving by the sticks.
#include "host/HumanPilot.h"

#include "platform/core/World.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiService.h"
#include "vehicle/LineOfFire.h"
#include "vehicle/Tank.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ts;

namespace {

constexpr float kLookEvery = 0.3f;  // seconds between two looks round for whom to fight
constexpr float kBiteReach = 18;    // an enemy this near is biting, or about to
constexpr const char* kEnemyTag = "Enemy";
constexpr double kBackOff = 1.2;  // seconds of backing off what it is stuck on

// Where a person aims on an enemy: the middle of its body.
Vec3 middleOf(const GameObject& enemy) {
    if (const auto* c = enemy.getComponent<Collider>()) return enemy.transform().transformPoint(c->shape().center);
    return enemy.transform().position() + Vec3(0, 1, 0);
}

}  // namespace

HumanPilot::HumanPilot(World& world, ScriptedInput& input, std::uint64_t seed, HumanPilotOptions options)
    : world_(world), input_(input), opt_(options), rng_(seed ^ 0x9e3779b97f4a7c15ull) {}

void HumanPilot::neutral() {
    releaseControls(input_);
    firing_ = false;
}

// Looks round: the nearest enemy it can see on the screen, else the nearest on the radar.
// It keeps the one it fights unless another is clearly nearer.
void HumanPilot::choose(const GameObject& player, double now) {
    const Vec3 pos = player.transform().position();
    const Vec2 screen = world_.service<UiService>().screenSize();
    const View view = Camera::activeView(world_, screen.y > 0 ? screen.x / screen.y : 16.f / 9.f);
    GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::infinity();
    float currentScore = std::numeric_limits<float>::infinity();
    world_.forEachWithTag(kEnemyTag, [&](GameObject& enemy) {
        GameObject* e = &enemy;
        const Vec3 at = middleOf(*e);
        const float d = math::flatDistance(at, pos);
        const Vec3 p = view.worldToScreen(at, screen);
        const bool onScreen =
            p.z > 0 && p.x >= 0 && p.x <= screen.x && p.y >= 0 && p.y <= screen.y && d < opt_.lookRange;
        if (!onScreen && d > opt_.radarRange) return;
        // What bites comes first (the edge of the screen and the shaking camera tell where it
        // is), then what it sees straight on; a dot on the radar means turning round.
        const float score = d <= kBiteReach ? d - 40.f : d + (onScreen ? 0.f : 25.f);
        if (e == target_.get()) currentScore = score;
        if (score < bestScore) {
            bestScore = score;
            best = e;
        }
    });
    if (best && best != target_.get() && !(bestScore < 0.7f * currentScore)) best = target_.get();
    if (best != target_.get()) {
        target_ = best;
        acquiredAt_ = now;
        history_.clear();
    }
}

// Where it believes the target is: where it was `reaction` seconds ago.
bool HumanPilot::perceived(double now, Vec3& middle) const {
    const double at = now - opt_.reaction;
    if (history_.empty() || history_.front().at > at) return false;
    for (auto it = history_.rbegin(); it != history_.rend(); ++it)
        if (it->at <= at) {
            middle = it->middle;
            return true;
        }
    return false;
}

bool HumanPilot::fight(GameObject& player, double now) {
    auto* tank = static_cast<Tank*>(player.getComponent(Tank::staticType()));
    WeaponLauncher* launcher = tank && tank->weapon ? tank->weapon->currentWeapon() : nullptr;
    if (!tank || !launcher) return false;
    const float dt = world_.time().deltaTime;
    if (dt <= 0) {
        neutral();
        return true;
    }
    GameObject* target = follow(player, now);
    drift(dt);
    const LineOfFire line = LineOfFire::line(*launcher);
    Vec3 seen{0, 0, 0};
    const bool aiming = target && perceived(now, seen);
    // With nobody to fight, towards the middle of the field, where the enemies come from.
    const Vec3 goal = aiming ? seen : target ? middleOf(*target) : Vec3(0, 1, 0);
    const Vec2 aim = aiming ? aimAt(seen, line, *tank) : Vec2(0, 0);
    const Vec2 drive = driveTowards(player, *tank, goal, target != nullptr, now);
    pullTrigger(*launcher, now);

    input_.setAxis("Horizontal", drive.x);
    input_.setAxis("Vertical", drive.y);
    input_.setAxis("Mouse X", aim.x);
    input_.setAxis("Mouse Y", aim.y);
    if (firing_) input_.holdButton("Fire1");
    else input_.releaseButton("Fire1");
    return true;
}

// Looks round now and then, and notes where the one it fights is.
GameObject* HumanPilot::follow(const GameObject& player, double now) {
    if (now >= nextLook_) {
        choose(player, now);
        nextLook_ = now + kLookEvery * (0.8 + 0.4 * std::uniform_real_distribution<double>(0, 1)(rng_));
    }
    GameObject* target = target_.get();
    if (target && !target->activeInHierarchy()) return nullptr;
    if (target) {
        history_.push_back({now, middleOf(*target)});
        while (history_.size() > 2 && history_[1].at <= now - opt_.reaction - 0.1) history_.pop_front();
    }
    return target;
}

// The drift of the aim: pulled back towards nothing, pushed about at random.
void HumanPilot::drift(float dt) {
    const float k = dt / opt_.wanderTime;
    const float push = opt_.wander * std::sqrt(2 * k);
    wander_ += -wander_ * k + Vec2(gauss(), gauss()) * push;
}

// The aim stick: closing part of the error it sees between the gun's line and the target.
Vec2 HumanPilot::aimAt(const Vec3& seen, const LineOfFire& line, const Tank& tank) const {
    const Vec3 to = seen - line.origin;
    const float yawError = math::wrap180(math::yawOf(to) - math::yawOf(line.direction)) + wander_.x;
    const float pitchError = math::elevationOf(to) - math::elevationOf(line.direction) + 0.6f * wander_.y;
    const float full = 2 * tank.TurretSpeed;  // degrees a second at full stick
    return {std::clamp(opt_.aimRate * yawError / full, -1.f, 1.f),
            std::clamp(opt_.aimRate * pitchError / full, -1.f, 1.f)};
}

// The driving stick (x steer, y throttle): keeping the fight between its close and far range.
Vec2 HumanPilot::driveTowards(const GameObject& player, const Tank& tank, const Vec3& goal, bool fighting, double now) {
    const Transform& body = player.transform();
    const Vec3 pos = body.position();
    const float dist = math::flatDistance(goal, pos);
    // The hull follows when the turret cannot reach, or is near the end of its swing.
    const float hullError = math::wrap180(math::yawOf(goal - pos) - math::yawOf(body.forward()));
    float steer = 0;
    const float swing = std::max(std::fabs(tank.MaingunMinTurnY), std::fabs(tank.MaingunMaxTurnY));
    if (std::fabs(hullError) > 0.6f * swing || std::fabs(tank.stickYaw()) > 0.75f * swing)
        steer = std::clamp(hullError / 25.f, -1.f, 1.f);
    float throttle = 0;
    if (!fighting) throttle = dist > 15 ? 1.f : 0.f;
    else if (dist > opt_.farRange) throttle = 1;
    else if (dist < opt_.closeRange) throttle = -1;
    if (std::fabs(hullError) > 60 && throttle > 0) throttle = 0;  // turn first

    if (stuck_.backingOff(now)) return {1, -1};
    stuck_.look(now, pos, throttle, kBackOff);
    return {steer, throttle};
}

// The trigger: down a reaction after the reticle turns red, up a moment after it leaves.
void HumanPilot::pullTrigger(WeaponLauncher& launcher, double now) {
    const bool red = LineOfFire::trace(launcher).damaging;
    if (red) {
        if (redSince_ < 0) redSince_ = now;
        lastRed_ = now;
    } else {
        redSince_ = -1;
    }
    if (!firing_) firing_ = red && now - redSince_ >= 0.8 * opt_.reaction;
    else firing_ = now - lastRed_ < 0.25;
}
