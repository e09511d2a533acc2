// BattlePolicy: how the automated player goes through a battle - START once it shows; a
// revive offer taken when a video is likely (else every other one) and left when the video
// fails or keeps it waiting; the fight itself handed to a pilot (SteadyPilot, or HumanPilot
// when asked); free mode given up after its limit; leaving through the pause menu past the
// battle's limit, and ending the battle from outside when even that fails; and after an
// outcome on to the level choice, or every third time through the main menu.
#pragma once

#include "host/HumanPilot.h"
#include "host/SteadyPilot.h"

#include "platform/core/GameObject.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <vector>

class AutoplayRecord;
class AutoplayScreen;
struct AutoplayOptions;

class BattlePolicy {
public:
    BattlePolicy(AutoplayScreen& screen, AutoplayRecord& record, const AutoplayOptions& options);
    ~BattlePolicy();

    // This load of the battle scene (a granted revive reloads it); a DriveError when no
    // battle was launched.
    void enter();
    // One decision between two frames; an outcome's progress line goes to `out`.
    void decide(std::ostream& out);
    // After a frame: the enemies on the field, as the next decision and the trace see them.
    void afterFrame();
    // Back in the menu: a battle under way without an outcome was left through the pause
    // menu, or cut off.
    void backInTheMenu(std::ostream& out);
    // The store's reward value seen after the ad events: the revive video's outcome.
    void rewardSeen(int reward);

    const ts::GameObject* player() const { return player_.get(); }
    std::size_t enemiesSeen() const { return enemies_.size(); }

private:
    bool outcomeShown(std::ostream& out);
    bool cutOffPastTheLimit(double t);
    bool onAPanel(double t);
    void startOnceItShows(double t);
    bool leaveAtTheLimit(double t);
    void decideRevive(double t);
    void leaveAfterOutcome();
    ts::GameObject* findPlayer();
    void fight(double t);

    AutoplayScreen& screen_;
    AutoplayRecord& record_;
    const AutoplayOptions& opt_;
    int reviveOffers_ = 0;  // over the run: the player alternates when a video is unlikely

    // This load of the battle scene.
    bool started_ = false;
    enum class Revive { None, Watching, Skipped } revive_ = Revive::None;
    double watchAt_ = 0;
    bool leaving_ = false;
    bool outcomeSeen_ = false;
    bool reviveVideoAsked_ = false;

    // Fighting.
    ts::Ref<ts::GameObject> player_;
    // The enemies active after the last frame; nothing is removed before the next one ends.
    std::vector<ts::GameObject*> enemies_;
    SteadyPilot steady_;
    std::unique_ptr<HumanPilot> human_;  // with humanLike: this battle scene's pilot
};
