// AnimationService: steps the registered controllers in the animation phase, the motions
// split over the job system (each controller writes only its own object's pose), the hit
// flashes (which tint whole subtrees) after them in registration order.
#include "platform/anim/AnimationService.h"

#include "platform/anim/AnimationController.h"
#include "platform/core/JobSystem.h"

#include <algorithm>

namespace ts {

void AnimationService::add(AnimationController* c) {
    if (c->serviceSlot_ != AnimationController::kNoSlot) return;
    c->serviceSlot_ = controllers_.size();
    controllers_.push_back(c);
    // Two controllers posing one object would write its pose at once: then step in order.
    for (const auto& other : c->gameObject().components())
        if (other.get() != c && dynamic_cast<AnimationController*>(other.get())) shared_ = true;
}

void AnimationService::remove(AnimationController* c) {
    if (c->serviceSlot_ == AnimationController::kNoSlot) return;
    controllers_[c->serviceSlot_] = nullptr;
    c->serviceSlot_ = AnimationController::kNoSlot;
    ++gaps_;
}

void AnimationService::shutdown() {
    for (AnimationController* c : controllers_)
        if (c) c->serviceSlot_ = AnimationController::kNoSlot;
    controllers_.clear();
    gaps_ = 0;
}

void AnimationService::phase(Phase p) {
    if (p != Phase::Animation) return;
    const float dt = world_.time().deltaTime;
    if (gaps_ > 0) {
        std::erase(controllers_, nullptr);
        for (std::size_t i = 0; i < controllers_.size(); ++i) controllers_[i]->serviceSlot_ = i;
        gaps_ = 0;
    }
    // A step calls no game code and changes no registration, so the list holds still.
    const std::size_t n = controllers_.size();
    flashing_.assign(n, 0);
    auto motions = [&](std::size_t b, std::size_t e, int) {
        for (std::size_t i = b; i < e; ++i) {
            AnimationController* c = controllers_[i];
            if (c->isActiveAndEnabled()) flashing_[i] = c->stepMotion(dt) ? 1 : 0;
        }
    };
    if (shared_) motions(0, n, 0);
    else JobSystem::instance().crowdFor(n, n, kGrain, motions);
    for (std::size_t i = 0; i < n; ++i)
        if (flashing_[i]) controllers_[i]->applyFlash();
}

}  // namespace ts
