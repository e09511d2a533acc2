// BattleFlow: the battle's one state machine, one per world - its phase (loading, ready,
// running, won, revive offered, video showing, declined, time up, completed, failed, leaving),
// whether it is paused, and the facts the phases carry (the goal met, a failure on its way, the
// offer of this scene load made, a video's outcome awaited). Only the battle controller moves
// it, and each move says whether the phase allows it; the enemies, the player's vehicle, the
// kits' hooks and GameManager ask it what may happen now. docs/architecture.md tables the moves.
#pragma once

#include "platform/core/World.h"

#include <cstdint>

enum class BattlePhase : std::uint8_t {
    None,     // no battle in this scene (the menu; a test's stand-in controller)
    Loading,  // set up: the loading step and the start panel, the game running
    Ready,    // time stopped, the start button up
    Running,
    Won,            // the goal met, the completion on its way
    ReviveOffered,  // the revive panel up (time stopped, or running on after a video failed)
    VideoShowing,   // the revive video asked for, its outcome awaited, the battle running behind
    Declined,       // the revive declined: the failure on its way
    TimeUp,         // time mode's countdown ran out: the failure on its way
    Completed,
    Failed,
    Leaving,  // a scene load asked for: a way out, or a granted revive's reload
};

const char* phaseName(BattlePhase p);

class BattleFlow : public ts::Service {
public:
    explicit BattleFlow(ts::World&) {}
    static BattleFlow& of(ts::World& world) { return world.service<BattleFlow>(); }
    // Nothing when the world has none yet (so no battle).
    static const BattleFlow* find(const ts::World& world) { return world.findService<BattleFlow>(); }

    BattlePhase phase() const { return phase_; }
    bool paused() const { return paused_; }
    bool goalMet() const { return goalMet_; }
    // The countdown ran out, or the revive was declined: the failure on its way.
    bool failurePending() const { return timedOut_ || phase_ == BattlePhase::Declined; }
    bool offerScheduled() const { return offerScheduled_; }
    bool videoAwaited() const { return videoAwaited_; }

    // ---- what may happen now (with no battle, everything the kits and enemies do alone)

    // Bites, shells and tilt cost the player's vehicle armour, and the enemy tanks fire: only
    // once the battle runs and until it is won or over.
    bool playerCanBeHurt() const;
    // A kill adds to the count: not once the outcome is credited or the scene is on its way out.
    bool killsCount() const;
    // The pause button's rule, which every pause input follows: a running (or won) battle
    // that is not paused yet.
    bool pausable() const;

    // ---- the moves; each is false, and changes nothing, where the phase does not allow it

    void begin();          // the set-up: a new battle in its loading step
    bool ready();          // the loading step's end: the start button
    bool start();          // the start button: running, or won if the goal came first
    bool meetGoal();       // the goal test: the completion on its way, an offer up ended
    bool timeUp();         // the countdown at 0: the failure on its way (once)
    bool scheduleOffer();  // the failure trigger: the offer of this scene load on its way (once)
    bool offer();          // the revive offer itself
    bool watchVideo();     // the revive video asked for
    bool videoFailed();    // its outcome: failed to play (true when the offer takes it back)
    bool videoAnswered();  // any outcome taken: none awaited any more
    bool revive();         // its outcome: granted, first before a failure due; never after the goal
    bool decline();        // the revive declined
    bool pause();
    bool resume();
    bool complete();
    bool fail();
    bool leave();  // a way out of the scene: the first one wins

    // A pause asked for from outside the battle's own step (GameManager.Pause, reached by the
    // Escape key). It is taken at the battle's step of a later frame, so the press that pauses
    // never also presses what the pause panel's keys press.
    void requestPause(std::int64_t frame);
    bool takePauseRequest(std::int64_t frame);

    // Every scene load ends the battle there was; the next set-up begins its own.
    void sceneLoaded() override;

private:
    bool live() const;  // a battle whose outcome is still to come
    void to(BattlePhase p) { phase_ = p; }
    void reset(BattlePhase p);

    BattlePhase phase_ = BattlePhase::None;
    bool paused_ = false;
    bool goalMet_ = false;
    bool timedOut_ = false;
    bool offerScheduled_ = false;
    bool videoAwaited_ = false;
    std::int64_t pauseRequest_ = -1;  // the frame of a pause asked for, -1 for none
};
