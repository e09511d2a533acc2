// AnimationService: the animation phase of the frame. Enabled AnimationControllers register
// here and are stepped once per frame by the frame's game time (so they stand still while
// the game is paused), the motions of a crowd on the job system.
#pragma once

#include "platform/core/World.h"

#include <vector>

namespace ts {

class AnimationController;

class AnimationService : public Service {
public:
    explicit AnimationService(World& world) : world_(world) {}
    void phase(Phase p) override;
    void shutdown() override;

    // Constant time each (a crowd of 40,000 comes and goes in linear time): a controller
    // knows its place in the list; a removed one leaves a gap, closed in order at the next step.
    void add(AnimationController* c);
    void remove(AnimationController* c);
    std::size_t count() const { return controllers_.size() - gaps_; }

private:
    static constexpr std::size_t kGrain = 256;  // controllers per chunk of the job system's loop
    World& world_;
    std::vector<AnimationController*> controllers_;  // null: a gap left by a removed one
    std::size_t gaps_ = 0;
    std::vector<unsigned char> flashing_;  // per controller this frame: its flash needs applying
    bool shared_ = false;                  // some object has two controllers (kept for the world's life)
};

}  // namespace ts
