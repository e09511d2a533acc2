// Renderer: the back-end interface. A back end draws a RenderFrame gathered from the scene
// and reports what it drew. Two exist: the null renderer (headless runs: draws nothing,
// so no frame is even gathered for it) and the OpenGL one (the window).
#pragma once

#include "platform/render/RenderFrame.h"

namespace ts {

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual const char* name() const = 0;
    // Whether frames should be gathered for this back end at all.
    virtual bool drawsFrames() const = 0;
    virtual void render(const RenderFrame& frame) = 0;
    virtual RenderStats stats() const = 0;
};

}  // namespace ts
