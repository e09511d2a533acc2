// EnemyNavMeshMovement: the start step, the per-frame re-plan with the hold-or-chase choice,
// the bite (Damage) with what the player sees and hears of it at the biting enemy, the
// overlay's end (BloodOff), and the class-wide bite flag.
#include "enemies/EnemyNavMeshMovement.h"

#include "battle/BattleFlow.h"
#include "battle/GameController.h"
#include "platform/core/World.h"

#include "battle/BattlePanels.h"
#include "platform/anim/AnimationController.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Effects.h"

using namespace ts;

bool EnemyNavMeshMovement::ApplyDamageToPlayer = false;

TS_STATIC_RESET(EnemyNavMeshMovement) { EnemyNavMeshMovement::ApplyDamageToPlayer = false; }

TS_REGISTER(EnemyNavMeshMovement, ts::Component) {
    ops.listEnabled();  // the battle HUD reads the bites landed
    ops("Damage", &EnemyNavMeshMovement::Damage);
    ops("BloodOff", &EnemyNavMeshMovement::BloodOff);
}

void EnemyNavMeshMovement::start() {
    // Checked first, so that an enemy without its agent logs one error and then stays idle.
    auto* own = getComponent<NavAgent>();
    if (!own) throwEngineError("an enemy needs a NavAgent on its own object");
    Player = world().findWithTag("Player");
    // Without a player the enemy has no target: it never moves and never bites, and it does
    // not look again later.
    if (Player) own->setDestination(Player->transform().position());
    path.emplace();
    agent = own;
}

void EnemyNavMeshMovement::update() {
    // The agent and the controller kept from the last frame, asked for together (a prefetch
    // of a pointer that is no longer valid reads nothing).
    __builtin_prefetch(agent_);
    __builtin_prefetch(anim_);
    GameObject* player = Player.get();
    if (!player) return;  // no player at start, or the player is gone
    NavAgent& a = ownAgent();
    // Re-planned every frame, inside the bite range too; the results are not examined. The
    // crowd's re-plans run together (calculatePath then setPath, as one batch).
    const Vec3 target = player->transform().position();
    a.repath(target, *path);

    if (math::distance(target, transform().position()) <= kBiteRange) {
        a.setSpeed(0);
        setAnimBools(false, true);
        if (!damagebool) {
            damagebool = true;
            invoke("Damage", kBiteDelay);
        }
    } else {
        // A pending bite is not cancelled by leaving the range.
        a.setSpeed(static_cast<float>(speed));
        setAnimBools(true, false);
    }
}

NavAgent& EnemyNavMeshMovement::ownAgent() {
    World& w = world();
    if (agentSerial_ != w.structureSerial() || agentUid_ != agent.targetUid()) {
        NavAgent& a = *agent;  // an engine error when it is gone
        // One in another world could go with that world, which this serial does not follow.
        const bool here = &a.world() == &w;
        agentSerial_ = here ? w.structureSerial() : 0;
        agentUid_ = agent.targetUid();
        agent_ = &a;
    }
    return *agent_;
}

void EnemyNavMeshMovement::Damage() {
    // The player died while the bite was pending: it lands without any effect and, with the
    // per-frame step idle from now on, no further bite is scheduled.
    if (!Player) return;
    // Before the battle runs and once it is won or over a bite comes to nothing: no flag, no
    // overlay, no strike. The next one is scheduled as usual.
    if (const BattleFlow* flow = BattleFlow::find(world()); flow && !flow->playerCanBeHurt()) {
        damagebool = false;
        return;
    }
    if (inBiteRange()) {
        ApplyDamageToPlayer = true;
        showBite();
    }
    bloodOverlay().setActive(true);
    invoke("BloodOff", kOverlayTime);
    damagebool = false;
}

void EnemyNavMeshMovement::showBite() {
    World& w = world();
    lastBiteFrame_ = w.time().frameCount;
    const Transform& self = transform();
    // From the enemy's jaws to the vehicle's hull.
    Vec3 from = self.position() + Vec3(0, 1.1f, 0) + self.forward() * 0.9f;
    Vec3 to = Player->transform().position() + Vec3(0, 1.2f, 0);
    w.service<Effects>().spawnStrike(from, to);
    if (auto* voice = getComponent<AudioSource>()) voice->PlayOneShot("bite");
}

void EnemyNavMeshMovement::BloodOff() { bloodOverlay().setActive(false); }

bool EnemyNavMeshMovement::inBiteRange() const {
    return math::distance(Player->transform().position(), transform().position()) <= kBiteRange;
}

GameObject& EnemyNavMeshMovement::bloodOverlay() const {
    return *at(GameController::_instance->Panels, BattlePanels::Blood);
}

void EnemyNavMeshMovement::setAnimBools(bool walk, bool bite) {
    const std::uint64_t serial = world().structureSerial();
    if (serial != animSerial_) {
        // The first controller on the child, as a lookup by type finds it.
        GameObject* child = gameObject().childOrNull(kAnimatedChild);
        anim_ = child ? child->getComponent<AnimationController>() : nullptr;
        animSerial_ = serial;
    }
    if (!anim_) return;
    anim_->setBool("Walk", walk);
    anim_->setBool("Bite", bite);
}
