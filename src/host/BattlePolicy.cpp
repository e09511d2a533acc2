// BattlePolicy: the battle's screens by path, one decision a frame in the order a player
// looks - an outcome, the limit, an advert or a panel, START, the pause at the limit, then
// the fight.
#include "host/BattlePolicy.h"

#include "battle/GameController.h"
#include "common/Scenes.h"
#include "host/AutoplayRecord.h"
#include "host/AutoplayScreen.h"

#include "platform/adsdk/AdSdk.h"

using namespace ts;

namespace {

// The screens the player knows, by object path in the battle scene.
constexpr const char* kStart = "Canvas/StartPanel/Startbtn";
constexpr const char* kPauseButton = "Canvas/HUD/PauseButton";
constexpr const char* kPausePanel = "Canvas/PausePanel";
constexpr const char* kPauseMainMenu = "Canvas/PausePanel/MainMenu";
constexpr const char* kFailPanel = "Canvas/FailPanel";
constexpr const char* kRetry = "Canvas/FailPanel/Retry";
constexpr const char* kFailMainMenu = "Canvas/FailPanel/MainMenu";
constexpr const char* kCompletePanel = "Canvas/CompletePanel";
constexpr const char* kNext = "Canvas/CompletePanel/Next";
constexpr const char* kCompleteMainMenu = "Canvas/CompletePanel/MainMenu";
constexpr const char* kRevivePanel = "Canvas/RevivePanel";
constexpr const char* kWatchVideo = "Canvas/RevivePanel/WatchVideo";
constexpr const char* kSkipVideo = "Canvas/RevivePanel/SkipVideo";
constexpr const char* kReviveError = "Canvas/RevivePanel/VideoError";

constexpr const char* kEnemyTag = "Enemy";
constexpr const char* kPlayerTag = "Player";
constexpr float kCutOffGrace = 60;  // past the battle limit, before ending it from outside

}  // namespace

BattlePolicy::BattlePolicy(AutoplayScreen& screen, AutoplayRecord& record, const AutoplayOptions& options)
    : screen_(screen), record_(record), opt_(options), steady_(screen.input()) {}

BattlePolicy::~BattlePolicy() = default;

void BattlePolicy::enter() {
    screen_.neutral();
    started_ = false;
    revive_ = Revive::None;
    leaving_ = false;
    outcomeSeen_ = false;
    reviveVideoAsked_ = false;
    player_ = nullptr;
    enemies_.clear();
    human_.reset();
    steady_.reset();
    if (!record_.inBattle) throw DriveError("the battle scene opened without the menu launching a battle");
}

void BattlePolicy::decide(std::ostream& out) {
    double t = screen_.now();
    if (outcomeSeen_) {
        screen_.neutral();
        leaveAfterOutcome();
        return;
    }
    if (outcomeShown(out) || cutOffPastTheLimit(t) || onAPanel(t)) return;
    if (!started_) {
        startOnceItShows(t);
        return;
    }
    if (leaveAtTheLimit(t)) return;
    fight(t);
}

void BattlePolicy::afterFrame() { enemies_ = screen_.world().findAllWithTag(kEnemyTag); }

void BattlePolicy::backInTheMenu(std::ostream& out) {
    if (record_.inBattle && !outcomeSeen_)
        record_.finish(screen_, out, record_.battle.cuttingOff ? "cut off" : "left", 0);
}

void BattlePolicy::rewardSeen(int reward) {
    if (!reviveVideoAsked_) return;
    if (reward == 1) {
        ++record_.tally.revivesGranted;
        ++record_.battle.report.revivesTaken;
    }
    reviveVideoAsked_ = false;
}

// The completion or failure panel: the battle's outcome, credited as it shows.
bool BattlePolicy::outcomeShown(std::ostream& out) {
    bool failed = screen_.shown(kFailPanel), completed = screen_.shown(kCompletePanel);
    if (!failed && !completed) return false;
    screen_.neutral();
    GameController* gc = screen_.find<GameController>();
    if (!gc) throw DriveError("the Battlefield scene has no GameController");
    outcomeSeen_ = true;
    record_.finish(screen_, out, completed ? "won" : "lost", gc->Enemieskilled);
    return true;
}

// The game offered no way out in time: the battle is ended from outside.
bool BattlePolicy::cutOffPastTheLimit(double t) {
    if (t - record_.battle.launchedAt <= opt_.battleLimit + kCutOffGrace) return false;
    screen_.neutral();
    record_.battle.cuttingOff = true;
    screen_.world().time().timeScale = 1;
    if (!screen_.world().loadPending()) screen_.world().loadScene(Scenes::Menu.name);
    return true;
}

// An advert, the pause panel (the player pauses only to leave) or the revive offer.
bool BattlePolicy::onAPanel(double t) {
    if (screen_.advertOnScreen()) {
        screen_.neutral();
        return true;
    }
    if (screen_.shown(kPausePanel)) {
        screen_.neutral();
        screen_.click(kPauseMainMenu);
        return true;
    }
    if (screen_.shown(kRevivePanel)) {
        screen_.neutral();
        decideRevive(t);
        return true;
    }
    return false;
}

void BattlePolicy::startOnceItShows(double t) {
    screen_.neutral();
    if (screen_.shown(kStart) && screen_.click(kStart)) {
        started_ = true;
        if (record_.battle.firstStartAt < 0) record_.battle.firstStartAt = t;
    }
}

// Past the battle's limit (or free mode's, twice over once given up): to the pause menu.
bool BattlePolicy::leaveAtTheLimit(double t) {
    BattleUnderWay& b = record_.battle;
    if (b.report.mode == "free" && !b.gaveUp && t - b.firstStartAt > opt_.freeModeLimit) {
        b.gaveUp = true;
        b.gaveUpAt = t;
    }
    bool overLimit = t - b.launchedAt > opt_.battleLimit || (b.gaveUp && t - b.gaveUpAt > opt_.freeModeLimit);
    if (!overLimit || leaving_ || !screen_.shown(kPauseButton)) return false;
    screen_.neutral();
    if (screen_.click(kPauseButton)) leaving_ = true;
    return true;
}

void BattlePolicy::decideRevive(double t) {
    if (screen_.cooldown > 0) return;
    if (revive_ == Revive::None) {
        // A video is likely when the network fills; otherwise every other offer.
        auto* ads = screen_.world().findService<AdSdk>();
        bool likely = ads && ads->settings().rewarded == RewardedMode::Fill;
        bool take = opt_.extras && !record_.battle.gaveUp && (likely || reviveOffers_ % 2 == 0);
        if (screen_.click(take ? kWatchVideo : kSkipVideo)) {
            ++reviveOffers_;
            revive_ = take ? Revive::Watching : Revive::Skipped;
            watchAt_ = t;
            reviveVideoAsked_ = take;
        }
    } else if (revive_ == Revive::Watching) {
        if (screen_.shown(kReviveError) || t - watchAt_ > opt_.videoPatience)
            if (screen_.click(kSkipVideo)) revive_ = Revive::Skipped;
    }
}

// Mostly on to the level choice; every third outcome through the main menu.
void BattlePolicy::leaveAfterOutcome() {
    if (screen_.advertOnScreen()) return;
    bool won = screen_.shown(kCompletePanel);
    int n = won ? record_.tally.won : record_.tally.lost;
    const char* button = won ? (n % 3 == 0 ? kCompleteMainMenu : kNext) : (n % 3 == 0 ? kFailMainMenu : kRetry);
    screen_.click(button);
}

GameObject* BattlePolicy::findPlayer() {
    GameObject* p = player_.get();
    if (!p || !p->activeInHierarchy()) {
        p = screen_.world().findWithTag(kPlayerTag);
        player_ = p;
    }
    return p;
}

void BattlePolicy::fight(double t) {
    GameObject* p = findPlayer();
    float dt = p ? screen_.world().time().deltaTime : 0;
    if (!p || dt <= 0) {
        screen_.neutral();
        return;
    }
    if (opt_.humanLike) {
        World& world = screen_.world();
        if (!human_)
            human_ = std::make_unique<HumanPilot>(world, screen_.input(),
                                                  world.random().seed() * 31 + record_.reports.size());
        if (human_->fight(*p, t)) return;
    }
    steady_.fight(*p, enemies_, record_.battle.gaveUp, t, dt);
}
