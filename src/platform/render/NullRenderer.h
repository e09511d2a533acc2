// NullRenderer: the headless back end. It draws nothing and asks for nothing to be gathered,
// so a headless frame pays nothing for rendering; its figures stay at zero.
#pragma once

#include "platform/render/Renderer.h"

namespace ts {

class NullRenderer final : public Renderer {
public:
    const char* name() const override { return "null"; }
    bool drawsFrames() const override { return false; }
    void render(const RenderFrame&) override {}
    RenderStats stats() const override { return {}; }
};

}  // namespace ts
