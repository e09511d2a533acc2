// BattleGoal: the words of each mode's goal, rewritten when the goal or the clock's whole
// second changes.
#include "vehicle/BattleGoal.h"

#include "battle/GameController.h"
#include "common/StoredKeys.h"
#include "platform/core/World.h"

#include <cmath>
#include <cstdio>

using namespace ts;

// Each late update reads the stored flags, the kill target and the countdown, and reduces them to
// a mode, a target and a whole second. Only when one of the three differs from what was last
// written are the texts rebuilt and the panel's visibility checked. The wording sits in two static
// functions that depend on nothing but their arguments.
TS_REGISTER(BattleGoal, ts::Component) {}

void BattleGoal::describe(Fields& f) {
    f("StartText", StartText);
    f("HudText", HudText);
    f("HudPanel", HudPanel);
}

namespace {

std::string enemies(int target) { return std::to_string(target) + (target == 1 ? " enemy" : " enemies"); }

// As the battle's clock shows it: minutes and seconds, two digits each.
std::string clock(float seconds) {
    // Clamped at zero before flooring, so an overrun countdown reads 00:00; 88.9 becomes 88 and
    // prints 01:28.
    const int s = static_cast<int>(std::floor(std::max(0.f, seconds)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
    return buf;
}

}  // namespace

std::string BattleGoal::startWords(Mode mode, int target, float seconds) {
    switch (mode) {
        case Mode::Normal: return "Goal: destroy " + enemies(target);
        case Mode::Time: return "Goal: destroy " + enemies(target) + " in " + clock(seconds);
        case Mode::Free: return "Free play: no goal and no clock";
        case Mode::None: break;
    }
    return "";
}

std::string BattleGoal::hudWords(Mode mode, int target) {
    switch (mode) {
        case Mode::Normal: return "DESTROY " + std::to_string(target);
        case Mode::Time: return "DESTROY " + std::to_string(target) + " IN TIME";
        case Mode::Free: return "FREE PLAY";
        case Mode::None: break;
    }
    return "";
}

void BattleGoal::lateUpdate() {
    GameController* gc = GameController::_instance.get();
    if (!gc) return;
    // The flags as the start reads them; normal first, as it checks them in that order.
    SettingsStore& store = world().store();
    Mode mode = storedValue(store, keys::normal) == 1    ? Mode::Normal
                : storedValue(store, keys::timelap) == 1 ? Mode::Time
                : storedValue(store, keys::arc) == 1     ? Mode::Free
                                                         : Mode::None;
    const int target = gc->killTarget();
    // Held at 0 outside the timed mode, so a moving clock causes no rewrites there. It is never
    // negative, so the first pass always differs from the initial -1 and writes the texts.
    const int whole = mode == Mode::Time ? static_cast<int>(std::floor(std::max(0.f, gc->timevalue))) : 0;
    if (mode == mode_ && target == target_ && whole == wholeSeconds_) return;
    mode_ = mode;
    target_ = target;
    wholeSeconds_ = whole;
    // The unfloored time is passed on; clock() floors it the same way, so the words match the
    // second compared above.
    if (Text* t = StartText.get()) t->text = startWords(mode, target, gc->timevalue);
    if (Text* t = HudText.get()) t->text = hudWords(mode, target);
    if (GameObject* panel = HudPanel.get(); panel && panel->activeSelf() != (mode != Mode::None))
        panel->setActive(mode != Mode::None);
}
