// BattleFlow: the moves between the battle's phases and what each phase lets happen.
#include "battle/BattleFlow.h"

using P = BattlePhase;

const char* phaseName(BattlePhase p) {
    switch (p) {
        case P::None: return "none";
        case P::Loading: return "loading";
        case P::Ready: return "ready";
        case P::Running: return "running";
        case P::Won: return "won";
        case P::ReviveOffered: return "revive offered";
        case P::VideoShowing: return "video showing";
        case P::Declined: return "declined";
        case P::TimeUp: return "time up";
        case P::Completed: return "completed";
        case P::Failed: return "failed";
        case P::Leaving: return "leaving";
    }
    return "?";
}

// Won, TimeUp and Declined still count as live, so complete() or fail() can follow them.
bool BattleFlow::live() const {
    return phase_ != P::None && phase_ != P::Completed && phase_ != P::Failed && phase_ != P::Leaving;
}

// TimeUp and Declined keep their phase when the goal is met, so goalMet_ has to be tested here as
// well as the phase.
bool BattleFlow::playerCanBeHurt() const {
    switch (phase_) {
        case P::None: return true;
        case P::Running:
        case P::ReviveOffered:
        case P::VideoShowing:
        case P::Declined:
        case P::TimeUp: return !goalMet_;
        default: return false;
    }
}

// Unlike live(), this also holds in None.
bool BattleFlow::killsCount() const { return phase_ != P::Completed && phase_ != P::Failed && phase_ != P::Leaving; }

bool BattleFlow::pausable() const { return (phase_ == P::Running || phase_ == P::Won) && !paused_; }

void BattleFlow::reset(BattlePhase p) {
    phase_ = p;
    paused_ = goalMet_ = timedOut_ = offerScheduled_ = videoAwaited_ = false;
    pauseRequest_ = -1;
}

void BattleFlow::begin() { reset(P::Loading); }

bool BattleFlow::ready() {
    if (phase_ != P::Loading) return false;
    to(P::Ready);
    return true;
}

bool BattleFlow::start() {
    if (phase_ != P::Ready) return false;
    // meetGoal() succeeds during Loading or Ready without changing the phase, so a goal met that
    // early takes effect here.
    to(goalMet_ ? P::Won : P::Running);
    return true;
}

bool BattleFlow::meetGoal() {
    if (goalMet_ || !live()) return false;
    goalMet_ = true;
    // The goal ends an offer that is up: a revive would only carry a won battle's kills into
    // a battle that is won again. A declined offer's failure stays on its way.
    if (phase_ == P::Running || phase_ == P::ReviveOffered || phase_ == P::VideoShowing) to(P::Won);
    return true;
}

// During an offer or a video this records the timeout but leaves the phase alone. Only Running
// moves to TimeUp.
bool BattleFlow::timeUp() {
    if (timedOut_ || goalMet_ || !live()) return false;
    timedOut_ = true;
    if (phase_ == P::Running) to(P::TimeUp);
    return true;
}

bool BattleFlow::scheduleOffer() {
    if (offerScheduled_ || goalMet_ || !live()) return false;
    offerScheduled_ = true;
    return true;
}

bool BattleFlow::offer() {
    if ((phase_ != P::Running && phase_ != P::TimeUp) || paused_ || goalMet_) return false;
    // Set here too, so an offer made without scheduleOffer() still blocks later scheduling until
    // reset().
    offerScheduled_ = true;
    to(P::ReviveOffered);
    return true;
}

bool BattleFlow::watchVideo() {
    // VideoShowing is accepted again, so a repeated request sets videoAwaited_ anew.
    if (phase_ != P::ReviveOffered && phase_ != P::VideoShowing) return false;
    videoAwaited_ = true;
    to(P::VideoShowing);
    return true;
}

bool BattleFlow::videoFailed() {
    if (!videoAwaited_) return false;
    // Cleared before the phase check: a failure arriving after decline() returns false, yet still
    // rules out a later revive().
    videoAwaited_ = false;
    if (phase_ != P::VideoShowing) return false;
    to(P::ReviveOffered);
    return true;
}

// Takes the pending answer without moving the phase; a second call returns false.
bool BattleFlow::videoAnswered() {
    bool was = videoAwaited_;
    videoAwaited_ = false;
    return was;
}

// Declined is accepted because decline() leaves videoAwaited_ set: watchVideo(), decline(),
// revive() still ends in Leaving. A met goal refuses the revive.
bool BattleFlow::revive() {
    if (!videoAwaited_ || goalMet_ || (phase_ != P::VideoShowing && phase_ != P::Declined)) return false;
    videoAwaited_ = false;
    to(P::Leaving);
    return true;
}

bool BattleFlow::decline() {
    if (phase_ != P::ReviveOffered && phase_ != P::VideoShowing) return false;
    to(P::Declined);
    return true;
}

bool BattleFlow::pause() {
    if (!pausable()) return false;
    paused_ = true;
    return true;
}

bool BattleFlow::resume() {
    if (!paused_) return false;
    paused_ = false;
    return true;
}

bool BattleFlow::complete() {
    if (!live()) return false;
    paused_ = false;
    to(P::Completed);
    return true;
}

bool BattleFlow::fail() {
    if (!live()) return false;
    paused_ = false;
    to(P::Failed);
    return true;
}

bool BattleFlow::leave() {
    if (phase_ == P::Leaving) return false;
    paused_ = false;
    to(P::Leaving);
    return true;
}

void BattleFlow::requestPause(std::int64_t frame) { pauseRequest_ = frame; }

// A request is taken only on a later frame than its own, and once: requestPause(10) gives false at
// frame 10, true at 11, then false, since -1 means none is waiting.
bool BattleFlow::takePauseRequest(std::int64_t frame) {
    if (pauseRequest_ < 0 || pauseRequest_ >= frame) return false;
    pauseRequest_ = -1;
    return true;
}

void BattleFlow::sceneLoaded() { reset(P::None); }
