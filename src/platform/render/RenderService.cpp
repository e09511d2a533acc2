// RenderService: back-end switching and the render phase.
#include "platform/render/RenderService.h"

#include "platform/render/NullRenderer.h"

#include <cmath>

namespace ts {

// Keeps one back end and one reused frame, which the render phase fills from the world and then
// draws.
RenderService::RenderService(World& world) : world_(world), renderer_(std::make_unique<NullRenderer>()) {}

RenderService::~RenderService() = default;

void RenderService::setRenderer(std::unique_ptr<Renderer> renderer) {
    // A null argument becomes the null renderer, so renderer_ can be used without a check.
    renderer_ = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
    frame_.clear();
}

bool RenderService::setViewport(Vec2 pixels) {
    // NaN compares false with 0, so the <= tests alone would accept it.
    if (!std::isfinite(pixels.x) || !std::isfinite(pixels.y) || pixels.x <= 0 || pixels.y <= 0) return false;
    viewport_ = pixels;
    return true;
}

void RenderService::renderNow() {
    if (!renderer_->drawsFrames()) return;
    builder_.build(world_, viewport_, options_, frame_);
    renderer_->render(frame_);
}

void RenderService::phase(Phase p) {
    if (p == Phase::Render) renderNow();
}

}  // namespace ts
