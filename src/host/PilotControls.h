// PilotControls: what both of the automated player's pilots (SteadyPilot, HumanPilot) use -
// the sticks and fire button let go, and the watch that backs a vehicle off what it pushes
// against.
#pragma once

#include "platform/core/Math.h"
#include "platform/input/ScriptedInput.h"

#include <cmath>

// Sticks centred ("Horizontal", "Vertical", "Mouse X", "Mouse Y"), "Fire1" released.
inline void releaseControls(ts::ScriptedInput& input) {
    input.setAxis("Horizontal", 0);
    input.setAxis("Vertical", 0);
    input.setAxis("Mouse X", 0);
    input.setAxis("Mouse Y", 0);
    input.releaseButton("Fire1");
}

// Pushing against something: looked at every 1.5 s, a vehicle driven with more than half its
// throttle that moved less than 0.3 over the ground since the last look backs off, turning,
// for the seconds its pilot gives.
class StuckWatch {
public:
    bool backingOff(double now) const { return now < reverseUntil_; }
    // One look, when one is due: `throttle` is what drove the vehicle since the last.
    void look(double now, const ts::Vec3& at, float throttle, double backOff) {
        if (now < nextLook_) return;
        if (nextLook_ > 0 && std::fabs(throttle) > 0.5f && ts::math::flatDistance(at, lastAt_) < 0.3f)
            reverseUntil_ = now + backOff;
        lastAt_ = at;
        nextLook_ = now + 1.5;
    }
    // No back-off under way, and the next look only starts the watch.
    void reset() {
        reverseUntil_ = 0;
        nextLook_ = 0;
    }

private:
    ts::Vec3 lastAt_{0, 0, 0};
    double nextLook_ = 0;
    double reverseUntil_ = 0;
};
