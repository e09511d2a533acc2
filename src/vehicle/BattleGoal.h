// BattleGoal: the battle's goal in words, on the start panel and on the HUD, read from the
// battle controller (the kill target, the countdown) and the stored mode flags as the battle
// itself reads them - "Destroy 3 enemies", "Destroy 3 enemies in 01:28" with the countdown as
// the HUD's clock shows it, "Free play" - and nothing when no mode is chosen. It writes only
// its own two texts (and shows the HUD's only while it has something to say).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

#include <string>

class BattleGoal : public ts::Component {
    TS_COMPONENT(BattleGoal)

    ts::Ref<ts::Text> StartText;       // on the start panel, under the scene's objective
    ts::Ref<ts::Text> HudText;         // on the HUD, beside the kill counter
    ts::Ref<ts::GameObject> HudPanel;  // the HUD text's backing: shown while there is a goal to tell

    void describe(ts::Fields& f) override;
    void lateUpdate() override;

    enum class Mode { None, Normal, Time, Free };
    // The two texts for a mode, its kill target and the seconds left on its clock.
    static std::string startWords(Mode mode, int target, float seconds);
    static std::string hudWords(Mode mode, int target);

private:
    // What the texts were last written for: they change only when it does.
    Mode mode_ = Mode::None;
    int target_ = -1;
    int wholeSeconds_ = -1;
};
