// Game time. `time` and `deltaTime` are scaled by `timeScale`; the unscaled clock is "real"
// time, which in the fixed-step mode (tests, scenarios, automated play) is simulated too and
// advances by the step each frame, so a seeded run repeats exactly. While the world is
// suspended (a full-screen advert over the app) both hold; only the device's clock runs on.
#pragma once

#include <cstdint>

namespace ts {

struct Time {
    double time = 0;              // game seconds since the program started
    float deltaTime = 0;          // game seconds of this frame (0 while timeScale is 0)
    float unscaledDeltaTime = 0;  // real seconds of this frame
    double realtime = 0;          // real seconds since the program started, less suspensions
    double deviceTime = 0;        // real seconds since the program started, suspensions included
    float deviceDeltaTime = 0;    // real seconds of this frame, suspended or not
    float timeScale = 1;
    std::int64_t frameCount = 0;
    float fixedStep = 1.f / 60.f;  // 0: measure the real clock (the window)
    float maximumDeltaTime = 1.f / 3.f;
    int targetFrameRate = -1;  // what the game asks for; -1 leaves it to the display
};

}  // namespace ts
