// TestWorld: a World for tests, with the fixed time step, an in-memory store, the log
// captured (not echoed) and helpers to build small fixtures in code.
#pragma once

#include "platform/core/World.h"

#include <string>

namespace ts::test {

class TestWorld : public World {
public:
    explicit TestWorld(float step = 1.f / 60.f) {
        time().fixedStep = step;
        log().setEcho(false);
    }
    template <class T> T* add(const std::string& name, GameObject* parent = nullptr) {
        return createObject(name, parent)->addComponent<T>();
    }
    // Runs frames until `seconds` of real (unscaled) time have passed.
    void runSeconds(float seconds) {
        int n = static_cast<int>(seconds / time().fixedStep + 0.5f);
        runFrames(n);
    }
    bool logged(const std::string& line) const { return log().contains(line); }
};

}  // namespace ts::test
