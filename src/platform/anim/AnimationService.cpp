// AnimationService: steps the registered controllers in the animation phase.
#include "platform/anim/AnimationService.h"

#include "platform/anim/AnimationController.h"

#include <algorithm>

namespace ts {

void AnimationService::add(AnimationController* c) {
    if (std::find(controllers_.begin(), controllers_.end(), c) == controllers_.end()) controllers_.push_back(c);
}

void AnimationService::remove(AnimationController* c) { std::erase(controllers_, c); }

void AnimationService::phase(Phase p) {
    if (p != Phase::Animation) return;
    float dt = world_.time().deltaTime;
    // A step may disable or destroy controllers; work on a copy of the list.
    std::vector<Ref<AnimationController>> now(controllers_.begin(), controllers_.end());
    for (auto& r : now)
        if (AnimationController* c = r.get(); c && c->isActiveAndEnabled()) c->step(dt);
}

}  // namespace ts
