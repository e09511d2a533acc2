// RenderService: rendering's share of the frame. In the render phase it gathers the frame
// for its back end and has it drawn - unless the back end is the null renderer (the default,
// for headless runs), which needs nothing gathered. The window installs the OpenGL back end,
// keeps the viewport size up to date and turns the gizmo lines on for its debug overlay.
// Public face of platform/render.
#pragma once

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/EffectEmitter.h"
#include "platform/render/Effects.h"
#include "platform/render/FrameBuilder.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"

#include <memory>

namespace ts {

class RenderService : public Service {
public:
    explicit RenderService(World& world);
    ~RenderService() override;

    // Installs a back end; none puts the null renderer back.
    void setRenderer(std::unique_ptr<Renderer> renderer);
    Renderer& renderer() const { return *renderer_; }

    // The drawable size in pixels; a size that is not positive and finite is refused.
    bool setViewport(Vec2 pixels);
    Vec2 viewport() const { return viewport_; }

    void setGizmosVisible(bool on) { options_.gizmos = on; }
    bool gizmosVisible() const { return options_.gizmos; }

    // The frame gathered last (empty while the null renderer is installed).
    const RenderFrame& lastFrame() const { return frame_; }
    RenderStats stats() const { return renderer_->stats(); }

    // Gathers and draws now, outside the frame loop.
    void renderNow();

    void phase(Phase p) override;
    void shutdown() override { frame_.clear(); }

private:
    World& world_;
    std::unique_ptr<Renderer> renderer_;
    FrameBuilder builder_;
    FrameBuilder::Options options_;
    RenderFrame frame_;
    Vec2 viewport_{1280, 720};
};

}  // namespace ts
